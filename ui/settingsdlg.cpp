// The settings dialog's template: 46 controls in tab order, 221 x 240 dialog units.
#include "platform/pm/pmwin.h"
#include "ui/dialogs.h"

namespace {

constexpr ULONG RGB_BLUE = 0x0000FF;

// These lists are handed over without a count, so the empty entry has to stay last in each of them
// to mark the end.
constexpr DLGPARAMRES COLOURS[] = {
    { PP_FOREGROUNDCOLOR, 0xC8C800, nullptr },
    { PP_BACKGROUNDCOLOR, 0x003296, nullptr },
    { PP_HILITEFOREGROUNDCOLOR, 0xFF0000, nullptr },
    { PP_HILITEBACKGROUNDCOLOR, 0x000000, nullptr },
    {},
};
// A parameter holds either a number, as the colour does, or a text, as the font does; the number
// is then 0.
constexpr DLGPARAMRES TITLE_LOOK[] = {
    { PP_FOREGROUNDCOLOR, 0xFFFF00, nullptr },
    { PP_FONTNAMESIZE, 0, "12.Helvetica Bold" },
    {},
};
constexpr DLGPARAMRES FIELD_LOOK[] = { { PP_FOREGROUNDCOLOR, RGB_BLUE, nullptr }, {} };
constexpr DLGPARAMRES SPIN_LOOK[] = {
    { PP_FOREGROUNDCOLOR, RGB_BLUE, nullptr },
    { PP_BACKGROUNDCOLOR, 0x00C8C8, nullptr },
    {},
};

// Part of every style below. A control that leaves it out, as the two boxes around the count
// buttons do, keeps its place in the order but is not drawn.
constexpr ULONG VISIBLE = WS_VISIBLE;
constexpr ULONG TEXT_CENTRE = VISIBLE | SS_TEXT | DT_CENTER | DT_VCENTER;
constexpr ULONG TEXT_RIGHT = VISIBLE | SS_TEXT | DT_RIGHT | DT_VCENTER;
constexpr ULONG TEXT_LEFT = VISIBLE | SS_TEXT | DT_LEFT | DT_VCENTER;
constexpr ULONG COMBO = VISIBLE | CBS_DROPDOWN | WS_TABSTOP;
constexpr ULONG GROUPBOX = VISIBLE | SS_GROUPBOX;
// WS_GROUP is left out on purpose: checking an automatic radio button clears the others of its
// group, and a group runs from one control with WS_GROUP to the next. The box in front of each set
// starts the group; with the style in here, each button would be a group of its own and several
// could be checked at once.
constexpr ULONG RADIO = VISIBLE | BS_AUTORADIOBUTTON | WS_TABSTOP;
constexpr ULONG CHECK = VISIBLE | BS_AUTOCHECKBOX | WS_TABSTOP;
// Each spin button stands alone, so WS_GROUP is part of the style here, unlike in RADIO and CHECK.
constexpr ULONG SPIN = VISIBLE | SPBS_NUMERICONLY | SPBS_JUSTRIGHT | SPBS_MASTER | SPBS_FASTSPIN
    | WS_GROUP | WS_TABSTOP;
constexpr ULONG PUSH = VISIBLE | BS_PUSHBUTTON | WS_TABSTOP;

// The arrangement, in dialog units from the bottom-left corner: the title; three rows of
// labels and fields; the data format boxes side by side; the flow control box across the
// whole width; echo and line ending beside the log size; OK and Cancel at the bottom left.
constexpr SHORT LABEL_X = 6;
constexpr SHORT LABEL_CX = 56;
// The device and init string fields are 149 wide and so end at 66 + 149 = 215, the right edge that
// the stop bits box, the flow control box and the spin buttons share.
constexpr SHORT FIELD_X = 66;
constexpr SHORT ROW_CY = 13;
// Three boxes with gaps of 4 fill the width from 6 to 215: 6 + 67 + 4 = 77 for parity, 77 + 67 + 4
// = 148 for stop bits. A change of one number moves the other two.
constexpr SHORT BOX_CX = 67;
constexpr SHORT DATABITS_X = 6;
constexpr SHORT PARITY_X = 77;
constexpr SHORT STOPBITS_X = 148;
constexpr SHORT BOX_Y = 116;
constexpr SHORT BOX_CY = 61;
constexpr SHORT BUTTON_CX = 52; // a radio button in a box
constexpr SHORT RADIO_CY = 10;
// Row 0 is the top one, since y grows upwards. The step equals RADIO_CY, so the rows touch without
// overlapping. Parity needs five: row 4 is at 158 - 40 = 118, just above the box's lower edge at
// 116, so a sixth would not fit.
constexpr SHORT RadioY(int row)
{
    return SHORT(158 - 10 * row);
}
constexpr SHORT FLOW_Y = 52;
constexpr SHORT FLOW_CY = 61;
// Rows 0 to 2 hold the check boxes, row 3 the receive and row 4 the transmit counts. Row 4 is at
// 94 - 40 = 54, two units above the lower edge of the box, which is full with that.
constexpr SHORT FlowRowY(int row)
{
    return SHORT(94 - 10 * row);
}
constexpr SHORT COUNT_X = 126; // the first trigger or load count button
constexpr SHORT COUNT_STEP = 22;
constexpr SHORT COUNT_CX = 21;
// Columns 0 to 3 give 126, 148, 170 and 192. The last button ends at 192 + 21 = 213, inside the
// flow control box, which ends at 215; the labels of both rows end at 124, before the first
// button.
constexpr SHORT CountX(int column)
{
    return SHORT(COUNT_X + COUNT_STEP * column);
}
constexpr SHORT SIZE_LABEL_X = 104;
constexpr SHORT SIZE_LABEL_CX = 66;
constexpr SHORT SPIN_X = 172;
constexpr SHORT SPIN_CX = 43;
// Row 0 is at 36 and its top at 49, under the flow control box at 52; row 1 is at 21, above the OK
// button, whose top is at 18.
constexpr SHORT SizeRowY(int row)
{
    return SHORT(36 - 15 * row);
}

// The order is the tab order and also forms the radio groups, so a control with WS_GROUP put among
// a set's buttons would split it. The two count sets start with boxes that are not visible and
// serve only as group starts; without them both sets would be one group. A combo box's height
// includes its drop-down list, so its y lies far below its row: the device's 113 + 110 = 223 is
// the top of the row at 210. Data bits ids are 115 plus the number of bits, 123 for 8.
constexpr DLGITEMRES ITEMS[] = {
    { WC_STATIC, IDC_TITLE, "Pelmar Communications Parameters", TEXT_CENTRE | WS_GROUP, 6, 226, 209,
        11, TITLE_LOOK },
    { WC_STATIC, IDC_NONE, "Device Name", TEXT_RIGHT | WS_GROUP, LABEL_X, 210, LABEL_CX, ROW_CY },
    { WC_COMBOBOX, IDC_DEVICE, "", COMBO, FIELD_X, 113, 149, 110, FIELD_LOOK },
    { WC_STATIC, IDC_NONE, "Init String", TEXT_RIGHT, LABEL_X, 195, LABEL_CX, ROW_CY },
    { WC_ENTRYFIELD, IDC_INITSTRING, "",
        VISIBLE | ES_AUTOSCROLL | ES_MARGIN | WS_GROUP | WS_TABSTOP, FIELD_X, 195, 149, ROW_CY,
        FIELD_LOOK },
    { WC_STATIC, IDC_NONE, "Speed", TEXT_RIGHT, LABEL_X, 180, LABEL_CX, ROW_CY },
    { WC_COMBOBOX, IDC_SPEED, "", COMBO | WS_GROUP, FIELD_X, 78, 60, 115, FIELD_LOOK },
    { WC_STATIC, IDC_NONE, "Data Bits", GROUPBOX | WS_GROUP, DATABITS_X, BOX_Y, BOX_CX, BOX_CY },
    { WC_BUTTON, 123, "8", RADIO, DATABITS_X + 8, RadioY(0), BUTTON_CX, RADIO_CY },
    { WC_BUTTON, 122, "7", RADIO, DATABITS_X + 8, RadioY(1), BUTTON_CX, RADIO_CY },
    { WC_BUTTON, 121, "6", RADIO, DATABITS_X + 8, RadioY(2), BUTTON_CX, RADIO_CY },
    { WC_BUTTON, 120, "5", RADIO, DATABITS_X + 8, RadioY(3), BUTTON_CX, RADIO_CY },
    { WC_STATIC, IDC_NONE, "Parity", GROUPBOX | WS_GROUP, PARITY_X, BOX_Y, BOX_CX, BOX_CY },
    { WC_BUTTON, 130, "None", RADIO, PARITY_X + 8, RadioY(0), BUTTON_CX, RADIO_CY },
    { WC_BUTTON, 131, "Odd", RADIO, PARITY_X + 8, RadioY(1), BUTTON_CX, RADIO_CY },
    { WC_BUTTON, 132, "Even", RADIO, PARITY_X + 8, RadioY(2), BUTTON_CX, RADIO_CY },
    { WC_BUTTON, 133, "Mark", RADIO, PARITY_X + 8, RadioY(3), BUTTON_CX, RADIO_CY },
    { WC_BUTTON, 134, "Space", RADIO, PARITY_X + 8, RadioY(4), BUTTON_CX, RADIO_CY },
    { WC_STATIC, IDC_NONE, "Stop Bits", GROUPBOX | WS_GROUP, STOPBITS_X, BOX_Y, BOX_CX, BOX_CY },
    { WC_BUTTON, 140, "1", RADIO, STOPBITS_X + 8, RadioY(0), BUTTON_CX, RADIO_CY },
    { WC_BUTTON, 141, "1.5", RADIO, STOPBITS_X + 8, RadioY(1), BUTTON_CX, RADIO_CY },
    { WC_BUTTON, 142, "2", RADIO, STOPBITS_X + 8, RadioY(2), BUTTON_CX, RADIO_CY },
    { WC_BUTTON, IDC_CTS, "Output CTS handshake", CHECK | WS_GROUP, 12, FlowRowY(0), 150,
        RADIO_CY },
    { WC_BUTTON, IDC_RTS, "Input RTS handshake", CHECK | WS_GROUP, 12, FlowRowY(1), 150, RADIO_CY },
    { WC_BUTTON, IDC_EXTBUFFERING, "Extended Hardware Buffering", CHECK, 12, FlowRowY(2), 150,
        RADIO_CY },
    { WC_BUTTON, IDC_ECHO, "Keyboard Echo", CHECK, LABEL_X, SizeRowY(0), 90, ROW_CY },
    { WC_BUTTON, IDC_LFAFTERCR, "LF after CR", CHECK, LABEL_X, SizeRowY(1), 90, ROW_CY },
    { WC_STATIC, IDC_NONE, "Log buffer: Lines", TEXT_LEFT | WS_GROUP, SIZE_LABEL_X, SizeRowY(0),
        SIZE_LABEL_CX, ROW_CY },
    { WC_STATIC, IDC_NONE, "Line Width", TEXT_LEFT | WS_GROUP | WS_TABSTOP, SIZE_LABEL_X,
        SizeRowY(1), SIZE_LABEL_CX, ROW_CY },
    { WC_SPINBUTTON, IDC_WIDTH, "", SPIN, SPIN_X, SizeRowY(1), SPIN_CX, ROW_CY, SPIN_LOOK },
    { WC_BUTTON, DID_OK, "OK", PUSH | BS_DEFAULT, LABEL_X, 4, 44, 14 },
    { WC_BUTTON, DID_CANCEL, "Cancel", PUSH, 54, 4, 44, 14 },
    { WC_STATIC, IDC_NONE, "Receive Buffer Trigger Count", TEXT_LEFT | WS_GROUP, 12, FlowRowY(3),
        112, RADIO_CY },
    { WC_STATIC, IDC_NONE, "Transmit Buffer Load Count", TEXT_LEFT | WS_GROUP, 12, FlowRowY(4), 112,
        RADIO_CY },
    { WC_SPINBUTTON, IDC_LINES, "", SPIN, SPIN_X, SizeRowY(0), SPIN_CX, ROW_CY, SPIN_LOOK },
    { WC_STATIC, IDC_NONE, "", SS_GROUPBOX | WS_GROUP, CountX(0), FlowRowY(4), 2 * COUNT_STEP,
        RADIO_CY },
    { WC_BUTTON, IDC_TXLOAD_1, "1", RADIO, CountX(0), FlowRowY(4), COUNT_CX, RADIO_CY },
    { WC_BUTTON, 165, "16", RADIO, CountX(1), FlowRowY(4), COUNT_CX, RADIO_CY },
    { WC_STATIC, IDC_NONE, "", SS_GROUPBOX | WS_GROUP, CountX(0), FlowRowY(3), 4 * COUNT_STEP,
        RADIO_CY },
    { WC_BUTTON, IDC_RXTRIGGER_1, "1", RADIO, CountX(0), FlowRowY(3), COUNT_CX, RADIO_CY },
    { WC_BUTTON, 161, "4", RADIO, CountX(1), FlowRowY(3), COUNT_CX, RADIO_CY },
    { WC_BUTTON, 162, "8", RADIO, CountX(2), FlowRowY(3), COUNT_CX, RADIO_CY },
    { WC_BUTTON, 163, "14", RADIO, CountX(3), FlowRowY(3), COUNT_CX, RADIO_CY },
    { WC_STATIC, IDC_NONE, "data flow control", GROUPBOX | WS_TABSTOP, 6, FLOW_Y, 209, FLOW_CY },
    // Beside OK and Cancel, after the original 44 controls so that their order stays.
    { WC_BUTTON, IDC_KEEPHISTORY, "Keep command history", CHECK | WS_GROUP, SIZE_LABEL_X, 4, 111,
        14 },
    // Beside the speed: whether the init string also follows the break that Esc sends.
    { WC_BUTTON, IDC_INITAFTERBREAK, "Init String after Esc", CHECK | WS_GROUP, 132, 180, 83,
        ROW_CY },
};

// The template takes its count from the array itself, so this only catches a control added or lost
// by mistake; a wanted change has to alter the number here too.
static_assert(sizeof ITEMS / sizeof ITEMS[0] == 46);

} // namespace

// A dialog border, a title bar and a system menu; created hidden. The title bar says what the
// dialog is, as a window manager's task list and window switcher show it.
const DLGTEMPLATERES SETTINGS_DIALOG
    = { IDD_SETTINGS, "Pelmar Communications Parameters", FS_DLGBORDER, FCF_TITLEBAR | FCF_SYSMENU,
          221, 240, COLOURS, ITEMS, sizeof ITEMS / sizeof ITEMS[0] };
