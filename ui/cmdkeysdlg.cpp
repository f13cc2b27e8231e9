// The command keys dialog's template: a title, a row for each of F5 to F12 with the key's name
// and its line, and OK, Cancel and Defaults at the bottom; 221 x 170 dialog units.
#include "platform/pm/pmwin.h"
#include "ui/dialogs.h"

namespace {

// The settings dialog's colours, so that the two read as one program's.
constexpr DLGPARAMRES COLOURS[] = {
    { PP_FOREGROUNDCOLOR, 0xC8C800, nullptr },
    { PP_BACKGROUNDCOLOR, 0x003296, nullptr },
    { PP_HILITEFOREGROUNDCOLOR, 0xFF0000, nullptr },
    { PP_HILITEBACKGROUNDCOLOR, 0x000000, nullptr },
    {},
};
// The font is a string, so its number stays 0. The empty entry ends the list, which is handed over
// without a count.
constexpr DLGPARAMRES TITLE_LOOK[] = {
    { PP_FOREGROUNDCOLOR, 0xFFFF00, nullptr },
    { PP_FONTNAMESIZE, 0, "12.Helvetica Bold" },
    {},
};
// Overrides the text colour alone; what is not named here comes from the dialog's own list.
constexpr DLGPARAMRES FIELD_LOOK[] = { { PP_FOREGROUNDCOLOR, 0x0000FF, nullptr }, {} };

constexpr ULONG TEXT_CENTRE = WS_VISIBLE | SS_TEXT | DT_CENTER | DT_VCENTER;
constexpr ULONG TEXT_RIGHT = WS_VISIBLE | SS_TEXT | DT_RIGHT | DT_VCENTER;
// ES_AUTOSCROLL lets a line run on past the visible width. Each field starts a group of its own
// and is a tab stop, so Tab goes from line to line.
constexpr ULONG FIELD = WS_VISIBLE | ES_AUTOSCROLL | ES_MARGIN | WS_GROUP | WS_TABSTOP;
// Has no WS_GROUP: only OK adds it, which makes the three buttons one group for the arrow keys.
constexpr ULONG PUSH = WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP;

// Across a row, the label ends at 6 + 24 = 30, and the field runs from 36 to 36 + 179 = 215,
// leaving the same margin of 6 on the right of the 221 units.
constexpr SHORT LABEL_X = 6;
constexpr SHORT LABEL_CX = 24;
constexpr SHORT FIELD_X = 36;
constexpr SHORT FIELD_CX = 179;
constexpr SHORT ROW_CY = 13;
// Dialog units count from the bottom edge, so later rows have smaller values: row 0 (F5) is at
// 136, row 7 (F12) at 136 - 105 = 31. The step of 15 leaves 2 units between fields 13 high.
constexpr SHORT RowY(int row)
{
    return SHORT(136 - 15 * row);
}

// The field ids must run on from IDC_KEYLINE_F5 without a gap and in key order, because the
// dialog's code reaches the field of key i as IDC_KEYLINE_F5 + i. The order of the entries is also
// the order in which Tab visits them.
constexpr DLGITEMRES ITEMS[] = {
    { WC_STATIC, IDC_NONE, "Pelmar Command Keys", TEXT_CENTRE | WS_GROUP, 6, 154, 209, 11,
        TITLE_LOOK },
    { WC_STATIC, IDC_NONE, "F5", TEXT_RIGHT | WS_GROUP, LABEL_X, RowY(0), LABEL_CX, ROW_CY },
    { WC_ENTRYFIELD, IDC_KEYLINE_F5, "", FIELD, FIELD_X, RowY(0), FIELD_CX, ROW_CY, FIELD_LOOK },
    { WC_STATIC, IDC_NONE, "F6", TEXT_RIGHT | WS_GROUP, LABEL_X, RowY(1), LABEL_CX, ROW_CY },
    { WC_ENTRYFIELD, IDC_KEYLINE_F5 + 1, "", FIELD, FIELD_X, RowY(1), FIELD_CX, ROW_CY,
        FIELD_LOOK },
    { WC_STATIC, IDC_NONE, "F7", TEXT_RIGHT | WS_GROUP, LABEL_X, RowY(2), LABEL_CX, ROW_CY },
    { WC_ENTRYFIELD, IDC_KEYLINE_F5 + 2, "", FIELD, FIELD_X, RowY(2), FIELD_CX, ROW_CY,
        FIELD_LOOK },
    { WC_STATIC, IDC_NONE, "F8", TEXT_RIGHT | WS_GROUP, LABEL_X, RowY(3), LABEL_CX, ROW_CY },
    { WC_ENTRYFIELD, IDC_KEYLINE_F5 + 3, "", FIELD, FIELD_X, RowY(3), FIELD_CX, ROW_CY,
        FIELD_LOOK },
    { WC_STATIC, IDC_NONE, "F9", TEXT_RIGHT | WS_GROUP, LABEL_X, RowY(4), LABEL_CX, ROW_CY },
    { WC_ENTRYFIELD, IDC_KEYLINE_F5 + 4, "", FIELD, FIELD_X, RowY(4), FIELD_CX, ROW_CY,
        FIELD_LOOK },
    { WC_STATIC, IDC_NONE, "F10", TEXT_RIGHT | WS_GROUP, LABEL_X, RowY(5), LABEL_CX, ROW_CY },
    { WC_ENTRYFIELD, IDC_KEYLINE_F5 + 5, "", FIELD, FIELD_X, RowY(5), FIELD_CX, ROW_CY,
        FIELD_LOOK },
    { WC_STATIC, IDC_NONE, "F11", TEXT_RIGHT | WS_GROUP, LABEL_X, RowY(6), LABEL_CX, ROW_CY },
    { WC_ENTRYFIELD, IDC_KEYLINE_F5 + 6, "", FIELD, FIELD_X, RowY(6), FIELD_CX, ROW_CY,
        FIELD_LOOK },
    { WC_STATIC, IDC_NONE, "F12", TEXT_RIGHT | WS_GROUP, LABEL_X, RowY(7), LABEL_CX, ROW_CY },
    { WC_ENTRYFIELD, IDC_KEYLINE_F5 + 7, "", FIELD, FIELD_X, RowY(7), FIELD_CX, ROW_CY,
        FIELD_LOOK },
    { WC_STATIC, IDC_NONE, "Each line goes out as if typed and Enter pressed.",
        TEXT_CENTRE | WS_GROUP, 6, 22, 209, 10 },
    { WC_BUTTON, DID_OK, "OK", PUSH | BS_DEFAULT | WS_GROUP, LABEL_X, 4, 44, 14 },
    { WC_BUTTON, DID_CANCEL, "Cancel", PUSH, 54, 4, 44, 14 },
    { WC_BUTTON, IDC_KEYDEFAULTS, "Defaults", PUSH, 171, 4, 44, 14 },
};

} // namespace

// The count is taken from the array, so a row added to ITEMS is included by itself; the height of
// 170 and the positions are not adjusted with it.
const DLGTEMPLATERES COMMANDKEYS_DIALOG = { IDD_COMMANDKEYS, "Pelmar Command Keys", FS_DLGBORDER,
    FCF_TITLEBAR | FCF_SYSMENU, 221, 170, COLOURS, ITEMS, sizeof ITEMS / sizeof ITEMS[0] };
