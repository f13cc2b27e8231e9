// How the program hands its resources to the window system: menus, accelerator tables and icons
// (dialog templates follow the same pattern). Call before the window that loads them is created;
// the data must live until WinTerminate. A resource of the same kind and id replaces the old one.
#pragma once

#include "platform/os2def.h"

struct MENUITEMRES {
    USHORT id; // command id posted as WM_COMMAND
    PCSZ pszText; // "~" marks the mnemonic letter that follows it
};

struct MENURES {
    ULONG idResource;
    const MENUITEMRES* pItems;
    ULONG cItems;
};

struct ACCELRES {
    USHORT fs; // AF_* flags
    USHORT key; // virtual-key code with AF_VIRTUALKEY, else the character
    USHORT cmd; // command id sent as WM_COMMAND
};

struct ACCELTABLERES {
    ULONG idResource;
    ULONG codepage;
    const ACCELRES* pEntries;
    ULONG cEntries;
};

// An icon as rows of characters, one per pixel: '0'..'9' and 'A'..'F' index the 16-colour
// palette, ' ' is transparent.
struct ICONRES {
    ULONG idResource;
    ULONG cx;
    ULONG cy;
    const ULONG* pPalette; // 16 entries, 0xRRGGBB
    const PCSZ* ppszRows; // cy rows of cx characters, top row first
};

// FALSE for nullptr. Any thread.
// Locking: takes the resource table's lock.
BOOL PmAddMenu(const MENURES* pMenu);
BOOL PmAddAccelTable(const ACCELTABLERES* pTable);
BOOL PmAddIcon(const ICONRES* pIcon);

// The icon handed over under this id, or nullptr. Any thread.
// Locking: takes the resource table's lock.
const ICONRES* PmQueryIcon(ULONG idResource);

// One pixel of the icon as 0xAARRGGBB: opaque in its palette colour, or 0 (transparent) for a
// blank, a character that is no palette index, or a place outside the picture.
ULONG PmQueryIconPixel(const ICONRES* pIcon, ULONG x, ULONG y);
