// Dialog templates: how the program hands its dialogs to the window system, as data beside its
// menus and icons (pmres.h). Positions and sizes are in dialog units, which WinLoadDlg converts
// through the dialog's font: a horizontal unit is a quarter of its average character width, a
// vertical unit an eighth of its character height.
#pragma once

#include "platform/os2def.h"

// One presentation parameter of a template: a colour (0xRRGGBB) for the colour parameters, a
// font name ("12.Helvetica Bold") for PP_FONTNAMESIZE. Lists of them end with an entry of id 0.
struct DLGPARAMRES {
    ULONG id;
    ULONG ulColor;
    PCSZ pszFont;
};

// One control: its class (WC_STATIC, WC_BUTTON, ...), id, text, style (WS_* and the class's own
// styles; WS_VISIBLE for a control that is to be seen) and its rectangle, x and y counted from
// the dialog's bottom-left corner. pParams may be nullptr. A static icon names its icon resource
// in its text ("#1").
// The fields come in the order a control's line in a dialog template gives them, which the
// resources' initialisers follow; the padding this costs is a few bytes per control.
// NOLINTNEXTLINE(clang-analyzer-optin.performance.Padding)
struct DLGITEMRES {
    PCSZ pszClass;
    USHORT id;
    PCSZ pszText;
    ULONG flStyle;
    SHORT x;
    SHORT y;
    SHORT cx;
    SHORT cy;
    const DLGPARAMRES* pParams = nullptr;
};

// A dialog: its resource id, title, style (FS_DLGBORDER; WS_VISIBLE shows it as soon as it is
// loaded), frame creation flags (FCF_TITLEBAR, FCF_SYSMENU), the size of its inside, its own
// presentation parameters (inherited by its controls) and its controls in tab order.
struct DLGTEMPLATERES {
    ULONG idResource;
    PCSZ pszTitle;
    ULONG flStyle;
    ULONG flCreateFlags;
    SHORT cx;
    SHORT cy;
    const DLGPARAMRES* pParams;
    const DLGITEMRES* pItems;
    ULONG cItems;
};

// Hands a dialog template over. Call before the dialog is loaded; the data must live until
// WinTerminate. A template with the same id replaces the old one. FALSE for nullptr.
// Locking: takes the resource table's lock.
BOOL PmAddDialog(const DLGTEMPLATERES* pTemplate);
