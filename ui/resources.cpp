/*
 * Describes the program's menu, context menu, accelerator keys and icon as constant tables and
 * hands them to the PM layer, together with four dialogs declared elsewhere. Each table of entries
 * is wrapped in a small descriptor that adds its id and size, and RegisterResources passes on the
 * descriptors' addresses. Menu items and accelerators carry the same IDM_ numbers, so a key and a
 * menu item can stand for one command. Nothing here handles a command.
 */
#include "ui/resources.h"

#include "platform/pm/pmres.h"
#include "platform/pm/pmwin.h"
#include "ui/commands.h"
#include "ui/contextmenu.h"
#include "ui/dialogs.h"

namespace {

// Shared by the main menu, the accelerator table and the icon, which are registered by kind; the
// context menu needs its own id because it is a menu too.
constexpr ULONG ID_RESOURCES = 1;
constexpr ULONG CODEPAGE = 437;

// The tilde stands before an item's mnemonic letter, so "A~bout" answers to B; letters must stay
// distinct within a menu.
constexpr MENUITEMRES MENU_ITEMS[] = {
    { IDM_SETTINGS, "~Settings" },
    { IDM_ABOUT, "A~bout" },
    { IDM_HELP, "~Help" },
};

// The view's context menu; a null text is a separator.
constexpr MENUITEMRES CONTEXT_MENU_ITEMS[] = {
    { IDM_COPY, "~Copy" },
    { IDM_PASTE, "~Paste" },
    { IDM_SELECTALL, "Select ~All" },
    { IDM_FIND, "F~ind..." },
    { 0, nullptr },
    { IDM_CLEARLOG, "C~lear Log" },
    { IDM_SAVELOG, "~Save Log As..." },
    { IDM_RECORD, "~Record to File..." },
    { 0, nullptr },
    { IDM_LARGER, "Lar~ger text" },
    { IDM_SMALLER, "S~maller text" },
    { IDM_NORMALSIZE, "~Normal size" },
    { 0, nullptr },
    { IDM_STATUSLINE, "S~tatus Line" },
    { IDM_TIMESTAMPS, "S~how Time Stamps" },
    { IDM_DISCONNECT, "~Disconnect" },
    { IDM_CONNECT, "Conn~ect" },
    { 0, nullptr },
    { IDM_COMMANDKEYS, "Command ~Keys..." },
    { IDM_SENDFILE, "Send ~File..." },
    { IDM_STOPALL, "St~op All (power off)" },
};

// F1 gives the same IDM_HELP as the menu's Help. The control character of F is 0x46 & 0x1F = 0x06.
constexpr ACCELRES ACCELERATORS[] = {
    { AF_VIRTUALKEY, VK_F1, IDM_HELP },
    { AF_VIRTUALKEY, VK_F3, IDM_EXIT },
    // Ctrl+Shift+F: X gives the control character, other input methods the letter. Ctrl+F
    // without Shift stays the byte 0x06 it types.
    { AF_CHAR | AF_CONTROL | AF_SHIFT, 0x06, IDM_FIND },
    { AF_CHAR | AF_CONTROL | AF_SHIFT, 'F', IDM_FIND },
    { AF_CHAR | AF_CONTROL | AF_SHIFT, 'f', IDM_FIND },
};

// The standard 16 colours; the icon indexes them by one hexadecimal digit per pixel.
constexpr ULONG ICON_PALETTE[16]
    = { 0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0, 0x808080,
          0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF };

// A red locomotive on a track, blanks transparent.
constexpr PCSZ ICON_ROWS[32] = {
    "                                ",
    "                                ",
    "                     8  8       ",
    "                   8   8  8     ",
    "                     88  8      ",
    "  444444444           0000      ",
    "  4CCCCCCC4           0EE0      ",
    "  4C99999C4           0EE0      ",
    "  4C9FF99C4           0EE0      ",
    "  4C9FF99C4         00000000    ",
    "  4C99999C4        0CCCCCCCC0   ",
    "  4CCCCCCC4000000000CCCCCCCC0   ",
    "  4CCCCCCCCCCCCCCCCCCCCCCCCCC0  ",
    "  4CCCCCCCCEEEEEEEEEEEEEECCCC0  ",
    "  4CCCCCCCCCCCCCCCCCCCCCCCCCCC0 ",
    "  4CCCCCCCCCCCCCCCCCCCCCCCCCCC0E",
    "  4CCCCCCCCCCCCCCCCCCCCCCCCCCC0E",
    "  444444444444444444444444444440",
    "  000000000000000000000000000000",
    "    077770    077770  077770  0 ",
    "   07777770  07777770077777700  ",
    "   07700770  07700770077007700  ",
    "   07700770  07700770077007700  ",
    "   07777770  07777770077777700  ",
    "    077770    077770  077770    ",
    "     0000      0000    0000     ",
    "88888888888888888888888888888888",
    "66  66  66  66  66  66  66  66  ",
    "66  66  66  66  66  66  66  66  ",
    "                                ",
    "                                ",
    "                                ",
};

constexpr MENURES MENU = { ID_RESOURCES, MENU_ITEMS, sizeof MENU_ITEMS / sizeof MENU_ITEMS[0] };
// The count takes in separators: 17 commands and 4 separators make 21.
constexpr MENURES CONTEXT_MENU = { ID_CONTEXT_MENU, CONTEXT_MENU_ITEMS,
    sizeof CONTEXT_MENU_ITEMS / sizeof CONTEXT_MENU_ITEMS[0] };
constexpr ACCELTABLERES ACCELTABLE
    = { ID_RESOURCES, CODEPAGE, ACCELERATORS, sizeof ACCELERATORS / sizeof ACCELERATORS[0] };
// A pixel's digit indexes the palette: 'C' is entry 12, 0xFF0000, red. The rows are plain strings,
// so the compiler does not check their length against the width given here.
constexpr ICONRES ICON = { ID_RESOURCES, 32, 32, ICON_PALETTE, ICON_ROWS };

} // namespace

// The descriptors and the tables they point to have static storage, so the addresses passed stay
// valid while the program runs.
void RegisterResources()
{
    PmAddMenu(&MENU);
    PmAddMenu(&CONTEXT_MENU);
    PmAddAccelTable(&ACCELTABLE);
    PmAddIcon(&ICON);
    PmAddDialog(&SETTINGS_DIALOG);
    PmAddDialog(&ABOUT_DIALOG);
    PmAddDialog(&HELP_DIALOG);
    PmAddDialog(&COMMANDKEYS_DIALOG);
}
