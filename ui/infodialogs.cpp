// The About and Help dialogs: templates only, run with the default dialog procedure, where
// "Ok" (DID_CANCEL) ends them.
#include "platform/pm/pmwin.h"
#include "ui/dialogs.h"

namespace {

// Colours are written as 0xRRGGBB: yellow is full red and full green without blue.
constexpr ULONG RGB_YELLOW = 0xFFFF00;
// The background behind both dialogs, at half strength of blue (0x7F of 0xFF), against which the
// light text stands out.
constexpr ULONG RGB_DARKBLUE = 0x00007F;
// Serves twice: for the program's name in both dialogs and as the highlight's text colour.
constexpr ULONG RGB_RED = 0xFF0000;
// The highlight's background, paired with red text.
constexpr ULONG RGB_BLACK = 0x000000;

// Shared by both templates, so a change here alters About and Help alike.
constexpr ULONG DIALOG_STYLE = FS_DLGBORDER;
// The title bar lets the dialog be moved, and the system menu gives a second way to close it
// beside the button.
constexpr ULONG DIALOG_FRAME = FCF_TITLEBAR | FCF_SYSMENU;
// For the right-hand column of Help and the name in About. DT_VCENTER centres the text in the
// height of its control, so key and description line up when both have the same height and y.
constexpr ULONG TEXT_LEFT = WS_VISIBLE | SS_TEXT | DT_LEFT | DT_VCENTER;
constexpr ULONG TEXT_CENTRE = WS_VISIBLE | SS_TEXT | DT_CENTER | DT_VCENTER;
// Sets the key names flush against the gap between the columns, whatever their length.
constexpr ULONG TEXT_RIGHT = WS_VISIBLE | SS_TEXT | DT_RIGHT | DT_VCENTER;
// BS_DEFAULT makes Enter press the button. It is the only tab stop in either dialog, as the texts
// have no WS_TABSTOP.
constexpr ULONG OK_BUTTON = WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON | BS_DEFAULT;

// Both dialogs, inherited by their controls.
constexpr DLGPARAMRES COLOURS[] = {
    { PP_FOREGROUNDCOLOR, RGB_YELLOW, nullptr },
    { PP_BACKGROUNDCOLOR, RGB_DARKBLUE, nullptr },
    { PP_HILITEFOREGROUNDCOLOR, RGB_RED, nullptr },
    { PP_HILITEBACKGROUNDCOLOR, RGB_BLACK, nullptr },
    {},
};

// Replaces the inherited yellow and sets a larger font; the background still comes from COLOURS.
// The empty entry ends the list, as in each list here.
constexpr DLGPARAMRES ABOUT_NAME[] = {
    { PP_FOREGROUNDCOLOR, RGB_RED, nullptr },
    { PP_FONTNAMESIZE, 0, "14.Helvetica Bold" },
    {},
};
// The four lists from here on change the text colour of single lines in About; the dialog's
// background shows behind them unchanged.
constexpr DLGPARAMRES OLIVE[] = { { PP_FOREGROUNDCOLOR, 0xC8C800, nullptr }, {} };
constexpr DLGPARAMRES CYAN[] = { { PP_FOREGROUNDCOLOR, 0x00C8C8, nullptr }, {} };
constexpr DLGPARAMRES TEAL[] = { { PP_FOREGROUNDCOLOR, 0x009696, nullptr }, {} };
// The darkest of the three blue-green shades, which step down from 0xC8 over 0x96 to 0x7F towards
// the bottom of the dialog.
constexpr DLGPARAMRES DARK_TEAL[] = { { PP_FOREGROUNDCOLOR, 0x007F7F, nullptr }, {} };

// 166 x 116 dialog units, top to bottom.
constexpr DLGITEMRES ABOUT_ITEMS[] = {
    { WC_STATIC, 1, "#1", WS_VISIBLE | SS_ICON, 8, 88, 20, 20 },
    { WC_STATIC, IDC_NONE, "Pelmar", TEXT_LEFT, 34, 91, 124, 14, ABOUT_NAME },
    { WC_STATIC, IDC_NONE, "Terminal Emulator", TEXT_CENTRE, 4, 73, 158, 10, OLIVE },
    { WC_STATIC, IDC_NONE, "for Uhlenbrock Intellibox", TEXT_CENTRE, 4, 63, 158, 10, OLIVE },
    { WC_STATIC, IDC_NONE, "by Marlowin", TEXT_CENTRE, 4, 49, 158, 10, CYAN },
    { WC_STATIC, IDC_NONE, "Questions and ideas are welcome", TEXT_CENTRE, 4, 39, 158, 10, TEAL },
    { WC_STATIC, IDC_NONE, "After an idea of the Tuesday club", TEXT_CENTRE, 4, 29, 158, 10,
        DARK_TEAL },
    { WC_BUTTON, DID_CANCEL, "Ok", OK_BUTTON, 63, 7, 40, 14 },
};

// The same red as in About but at 18 points instead of 14, for which its control is 17 units high
// instead of 14.
constexpr DLGPARAMRES HELP_NAME[] = {
    { PP_FOREGROUNDCOLOR, RGB_RED, nullptr },
    { PP_FONTNAMESIZE, 0, "18.Helvetica Bold" },
    {},
};

// 159 x 295 dialog units: the name, then one row per key, the key's name right-aligned on the
// left and what it does on the right; the keys added since the first list follow F3, the command
// keys, the stop and find last.
constexpr SHORT KEY_X = 4;
// The key column ends at 4 + 48 = 52, which leaves 6 units before the descriptions at 58. A longer
// key name than "Shift+Insert" has to fit into these 48.
constexpr SHORT KEY_CX = 48;
constexpr SHORT WHAT_X = 58;
// Ends at 58 + 97 = 155, so the right margin is 4 units of the 159, the same as KEY_X on the left.
constexpr SHORT WHAT_CX = 97;
// One unit less than the step in RowY, so neighbouring rows do not touch.
constexpr SHORT ROW_CY = 10;
// The y of a row's lower edge, counted from the bottom of the dialog: row 0 is at 261, the last
// row, 21, at 261 - 231 = 30. The button reaches up to 8 + 14 = 22, so a row 22, at 19, would run
// into it. Another row therefore needs a taller dialog, with 261 and the name's y raised by 11 for
// each row added.
constexpr SHORT RowY(int row)
{
    return SHORT(261 - 11 * row);
}

// Each row is a pair of entries, key and description, that must be given the same row number to
// stand side by side. In the first six rows the description's id is the key's plus 6, as 301 and
// 307; many later entries need no id and have IDC_NONE. The button carries DID_CANCEL, so pressing
// it and pressing Esc end the dialog in the same way.
constexpr DLGITEMRES HELP_ITEMS[] = {
    { WC_STATIC, IDC_NONE, "Pelmar", TEXT_CENTRE, 4, 274, 151, 17, HELP_NAME },
    { WC_STATIC, 301, "PgUp", TEXT_RIGHT, KEY_X, RowY(0), KEY_CX, ROW_CY },
    { WC_STATIC, 307, "Show previous page", TEXT_LEFT, WHAT_X, RowY(0), WHAT_CX, ROW_CY },
    { WC_STATIC, 302, "PgDn", TEXT_RIGHT, KEY_X, RowY(1), KEY_CX, ROW_CY },
    { WC_STATIC, 308, "Show next page", TEXT_LEFT, WHAT_X, RowY(1), WHAT_CX, ROW_CY },
    { WC_STATIC, 303, "Up", TEXT_RIGHT, KEY_X, RowY(2), KEY_CX, ROW_CY },
    { WC_STATIC, 309, "Scroll one line up", TEXT_LEFT, WHAT_X, RowY(2), WHAT_CX, ROW_CY },
    { WC_STATIC, 304, "Down", TEXT_RIGHT, KEY_X, RowY(3), KEY_CX, ROW_CY },
    { WC_STATIC, 310, "Scroll one line down", TEXT_LEFT, WHAT_X, RowY(3), WHAT_CX, ROW_CY },
    { WC_STATIC, 305, "Left", TEXT_RIGHT, KEY_X, RowY(4), KEY_CX, ROW_CY },
    { WC_STATIC, 311, "Scroll 1 column left", TEXT_LEFT, WHAT_X, RowY(4), WHAT_CX, ROW_CY },
    { WC_STATIC, 306, "Right", TEXT_RIGHT, KEY_X, RowY(5), KEY_CX, ROW_CY },
    { WC_STATIC, 312, "Scroll 1 column right", TEXT_LEFT, WHAT_X, RowY(5), WHAT_CX, ROW_CY },
    { WC_STATIC, 316, "Escape", TEXT_RIGHT, KEY_X, RowY(6), KEY_CX, ROW_CY },
    { WC_STATIC, 317, "Generate RS232 break", TEXT_LEFT, WHAT_X, RowY(6), WHAT_CX, ROW_CY },
    { WC_STATIC, 314, "-----", TEXT_RIGHT, KEY_X, RowY(7), KEY_CX, ROW_CY },
    { WC_STATIC, 315, "---------------------", TEXT_LEFT, WHAT_X, RowY(7), WHAT_CX, ROW_CY },
    { WC_STATIC, IDC_NONE, "F3", TEXT_RIGHT, KEY_X, RowY(8), KEY_CX, ROW_CY },
    { WC_STATIC, 313, "Terminate program", TEXT_LEFT, WHAT_X, RowY(8), WHAT_CX, ROW_CY },
    { WC_STATIC, IDC_NONE, "F2", TEXT_RIGHT, KEY_X, RowY(9), KEY_CX, ROW_CY },
    { WC_STATIC, IDC_NONE, "Recall older command", TEXT_LEFT, WHAT_X, RowY(9), WHAT_CX, ROW_CY },
    { WC_STATIC, IDC_NONE, "Shift+F2", TEXT_RIGHT, KEY_X, RowY(10), KEY_CX, ROW_CY },
    { WC_STATIC, IDC_NONE, "Recall newer command", TEXT_LEFT, WHAT_X, RowY(10), WHAT_CX, ROW_CY },
    { WC_STATIC, IDC_NONE, "Home", TEXT_RIGHT, KEY_X, RowY(11), KEY_CX, ROW_CY },
    { WC_STATIC, IDC_NONE, "Show oldest text", TEXT_LEFT, WHAT_X, RowY(11), WHAT_CX, ROW_CY },
    { WC_STATIC, IDC_NONE, "End", TEXT_RIGHT, KEY_X, RowY(12), KEY_CX, ROW_CY },
    { WC_STATIC, IDC_NONE, "Show newest text", TEXT_LEFT, WHAT_X, RowY(12), WHAT_CX, ROW_CY },
    { WC_STATIC, IDC_NONE, "Ctrl+wheel", TEXT_RIGHT, KEY_X, RowY(13), KEY_CX, ROW_CY },
    { WC_STATIC, IDC_NONE, "Larger or smaller text", TEXT_LEFT, WHAT_X, RowY(13), WHAT_CX, ROW_CY },
    { WC_STATIC, IDC_NONE, "Ctrl+Insert", TEXT_RIGHT, KEY_X, RowY(14), KEY_CX, ROW_CY },
    { WC_STATIC, IDC_NONE, "Copy selection", TEXT_LEFT, WHAT_X, RowY(14), WHAT_CX, ROW_CY },
    { WC_STATIC, IDC_NONE, "Shift+Insert", TEXT_RIGHT, KEY_X, RowY(15), KEY_CX, ROW_CY },
    { WC_STATIC, IDC_NONE, "Paste clipboard", TEXT_LEFT, WHAT_X, RowY(15), WHAT_CX, ROW_CY },
    { WC_STATIC, IDC_NONE, "Middle click", TEXT_RIGHT, KEY_X, RowY(16), KEY_CX, ROW_CY },
    { WC_STATIC, IDC_NONE, "Paste X selection", TEXT_LEFT, WHAT_X, RowY(16), WHAT_CX, ROW_CY },
    { WC_STATIC, IDC_NONE, "Shift+F10", TEXT_RIGHT, KEY_X, RowY(17), KEY_CX, ROW_CY },
    { WC_STATIC, IDC_NONE, "Open context menu", TEXT_LEFT, WHAT_X, RowY(17), WHAT_CX, ROW_CY },
    { WC_STATIC, IDC_NONE, "Menu", TEXT_RIGHT, KEY_X, RowY(18), KEY_CX, ROW_CY },
    { WC_STATIC, IDC_NONE, "Open context menu", TEXT_LEFT, WHAT_X, RowY(18), WHAT_CX, ROW_CY },
    // The command keys, the emergency stop and find, below the keys of old.
    { WC_STATIC, IDC_NONE, "F5 - F12", TEXT_RIGHT, KEY_X, RowY(19), KEY_CX, ROW_CY },
    { WC_STATIC, IDC_NONE, "Send the key's command", TEXT_LEFT, WHAT_X, RowY(19), WHAT_CX, ROW_CY },
    { WC_STATIC, IDC_NONE, "Pause", TEXT_RIGHT, KEY_X, RowY(20), KEY_CX, ROW_CY },
    { WC_STATIC, IDC_NONE, "Stop all (power off)", TEXT_LEFT, WHAT_X, RowY(20), WHAT_CX, ROW_CY },
    { WC_STATIC, IDC_NONE, "Ctrl+Shift+F", TEXT_RIGHT, KEY_X, RowY(21), KEY_CX, ROW_CY },
    { WC_STATIC, IDC_NONE, "Find in the log", TEXT_LEFT, WHAT_X, RowY(21), WHAT_CX, ROW_CY },
    { WC_BUTTON, DID_CANCEL, "Ok", OK_BUTTON, 60, 8, 40, 14 },
};

} // namespace

// The item count comes from the array, but the size does not: the icon, the highest item, ends at
// 88 + 20 = 108 of the 116 units.
const DLGTEMPLATERES ABOUT_DIALOG = { IDD_ABOUT, "About Pelmar", DIALOG_STYLE, DIALOG_FRAME, 166,
    116, COLOURS, ABOUT_ITEMS, sizeof ABOUT_ITEMS / sizeof ABOUT_ITEMS[0] };

// The name's control ends at 274 + 17 = 291, which leaves 4 units below the top edge at 295; the
// height has to grow with the rows.
const DLGTEMPLATERES HELP_DIALOG = { IDD_HELP, "Help for Pelmar", DIALOG_STYLE, DIALOG_FRAME, 159,
    295, COLOURS, HELP_ITEMS, sizeof HELP_ITEMS / sizeof HELP_ITEMS[0] };
