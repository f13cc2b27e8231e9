// The settings dialog shows every setting in its control and reads every control back, with
// the fall-backs of the mapping table and the speed list up to the driver's highest rate.
#include "platform/dos/dosdevice.h"
#include "platform/pm/pmwin.h"
#include "profile/profile.h"
#include "seams/dostest.h"
#include "seams/pmqt.h"
#include "serial/link.h"
#include "support/settings_fixture.h"
#include "ui/dialogs.h"
#include "ui/portlist.h"
#include "ui/settings.h"
#include "view/logbuffer.h"

#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QLineEdit>
#include <QToolTip>

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

// The tens digit groups the ids, as the cases below show: 120 to 123 are 5 to 8 data bits, 130 to
// 134 parity 0 to 4, 140 to 142 stop bits 0 to 2. 160 to 163 are the triggers 1, 4, 8 and 14, and
// 164 and 165 the loads 1 and 16. The 150s and 170s are independent check boxes. Checked() is
// asked about these ids only, so a button added to the dialog has to be added here to be noticed.
const std::vector<ULONG> kButtons = { 120, 121, 122, 123, 130, 131, 132, 133, 134, 140, 141, 142,
    150, 151, 152, 160, 161, 162, 163, 164, 165, 170, 171 };

// Reads a combo box's list through window messages, in list order. A list without entries gives an
// empty vector, which the speed tests rely on.
std::vector<std::string> ListOf(HWND hwndDlg, ULONG id)
{
    std::vector<std::string> items;
    const HWND combo = WinWindowFromID(hwndDlg, id);
    const ULONG n = ULONG(WinSendMsg(combo, LM_QUERYITEMCOUNT, 0, 0));
    for (ULONG i = 0; i < n; ++i) {
        char item[32];
        // The index and the buffer size travel together in the first parameter, so entries
        // compared through this helper have to fit in 32 bytes with their terminator.
        WinSendMsg(combo, LM_QUERYITEMTEXT, MPFROM2SHORT(USHORT(i), sizeof item), MPFROMP(item));
        items.push_back(item);
    }
    return items;
}

class Settings : public SettingsFixture { };

// One stored state and the complete set of buttons it must check; a button checked in excess fails
// the comparison just as a missing one does.
struct Shown {
    const char* name;
    std::function<void(AppData&)> set;
    std::set<ULONG> checked;
};

TEST_F(Settings, EverySettingIsShownInItsControl)
{
    const Shown cases[] = {
        { "the defaults", [](AppData&) {}, { 123, 130, 142, 150, 162, 165, 170 } },
        { "5 data bits, odd, 1 stop bit",
            [](AppData& a) {
                // The order is data bits, parity, stop bits, break byte: 5, 1, 0 has to check 120,
                // 131 and 140.
                a.LineControl = { 5, 1, 0, 0 };
            },
            { 120, 131, 140, 150, 162, 165, 170 } },
        { "6, even, 1.5",
            [](AppData& a) {
                a.LineControl = { 6, 2, 1, 0 };
            },
            { 121, 132, 141, 150, 162, 165, 170 } },
        { "7, mark",
            [](AppData& a) {
                a.LineControl = { 7, 3, 2, 0 };
            },
            { 122, 133, 142, 150, 162, 165, 170 } },
        { "space parity", [](AppData& a) { a.LineControl.bParity = 4; },
            { 123, 134, 142, 150, 162, 165, 170 } },
        { "values outside the ranges check nothing",
            [](AppData& a) {
                // Each value is one past the last its group has a button for (8, 4 and 2), so no
                // id from 120 to 142 is expected.
                a.LineControl = { 9, 5, 3, 0 };
            },
            { 150, 162, 165, 170 } },
        { "4 data bits is no button either", [](AppData& a) { a.LineControl.bDataBits = 4; },
            { 130, 142, 150, 162, 165, 170 } },
        { "every flag the other way",
            [](AppData& a) {
                // Three flow control flags come first, then trigger and load. With 0, 1, 1 box 150
                // goes off while 151 and 152 come on; the two ones after them give 160 and 164.
                a.DcbParameters = { 0, 1, 1, 1, 1 };
                a.PresentationParameters.fEcho = 0;
                a.PresentationParameters.fLfAfterCr = 1;
            },
            { 123, 130, 142, 151, 152, 160, 164, 171 } },
        { "trigger 4", [](AppData& a) { a.DcbParameters.ulRxTrigger = 4; },
            { 123, 130, 142, 150, 161, 165, 170 } },
        { "trigger 14", [](AppData& a) { a.DcbParameters.ulRxTrigger = 14; },
            { 123, 130, 142, 150, 163, 165, 170 } },
        { "another trigger and load show 14 and 16",
            [](AppData& a) {
                // Trigger 2 and load 7 have no button, yet 163 and 165 are checked. Unlike the
                // line format, these two groups show a fall-back already when the dialog opens.
                a.DcbParameters = { 1, 0, 0, 2, 7 };
            },
            { 123, 130, 142, 150, 163, 165, 170 } },
    };
    for (const Shown& c : cases) {
        SCOPED_TRACE(c.name);
        // Cancel leaves the record as the case set it, so the defaults are put back here before
        // each case; otherwise one case's values would show up in the next.
        app.LineControl = { 8, 0, 2, 0 };
        app.DcbParameters = { 1, 0, 0, 8, 16 };
        app.PresentationParameters.fEcho = 1;
        app.PresentationParameters.fLfAfterCr = 0;
        c.set(app);
        // Taken after the case has changed the record, so the comparison below shows that Cancel
        // leaves even values without a button as they were.
        const Snapshot before = Snap(app);
        ClearRequests();
        Run([&](HWND dlg) {
            EXPECT_EQ(Checked(dlg, kButtons), c.checked);
            PressEsc();
        });
        EXPECT_EQ(Snap(app), before);
        EXPECT_EQ(Requests(ASYNC_SETBREAKON), 0u) << "Cancel restarts nothing";
    }
}

TEST_F(Settings, TextsListsAndSpinButtonsShowTheirSettings)
{
    SetDevice("/dev/ttyUSB3");
    // The byte 0x81 lies outside ASCII and has to come back from the entry field as the same
    // single byte.
    SetInitString("XZzA1 \x81");
    ResizeLog(&app, 1234, 77);
    Run([&](HWND dlg) {
        EXPECT_EQ(WinQueryWindowPtr(dlg, QWL_USER), &app) << "ParmDlgProc keeps the record";
        EXPECT_EQ(Text(dlg, IDC_DEVICE), "/dev/ttyUSB3");
        // The COM names first, each as this machine's scan marks it; then the ports found.
        const std::vector<std::string> list = ListOf(dlg, IDC_DEVICE);
        // The expected marks come from the same scan the dialog's names are compared with, so the
        // test does not depend on which ports the machine has.
        const std::vector<PortEntry> names = ComNameEntries(8);
        ASSERT_GE(list.size(), 8u);
        for (size_t i = 0; i < 8; ++i) {
            EXPECT_EQ(list[i], names[i].strText);
            EXPECT_EQ(names[i].strPath, "COM" + std::to_string(i + 1));
            // An entry is either the bare name, such as COM3, or that name followed by a remark in
            // parentheses.
            EXPECT_TRUE(list[i] == names[i].strPath || list[i].starts_with(names[i].strPath + " ("))
                << list[i];
        }
        EXPECT_EQ(Text(dlg, IDC_INITSTRING), "XZzA1 \x81");
        EXPECT_EQ(Text(dlg, IDC_SPEED), "19200");
        EXPECT_EQ(Text(dlg, IDC_LINES), "1234");
        EXPECT_EQ(Text(dlg, IDC_WIDTH), "77");
        PressEsc();
    });
}

// The device field is as wide as the dialog: 40 characters of a network name show whole, and a
// longer name shows whole as the field's tooltip.
TEST_F(Settings, TheDeviceFieldShowsFortyCharactersAndALongerNameAsItsTooltip)
{
    const std::string fits = "rfc2217://station-in-the-cellar.lan:30217"; // 41 characters
    const std::string longer = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A5069RR4-if00-port0";
    SetDevice(fits);
    Run([&](HWND dlg) {
        auto* combo = qobject_cast<QComboBox*>(PmWidgetOfWindow(WinWindowFromID(dlg, IDC_DEVICE)));
        ASSERT_NE(combo, nullptr);
        QLineEdit* field = combo->lineEdit();
        const QRect room = field->contentsRect();
        // Measured in the field's own font, so the result follows the style and font of the
        // machine running the test.
        const int needed = field->fontMetrics().horizontalAdvance(QString::fromStdString(fits));
        std::printf("device field: %d pixels of room, %d needed for %zu characters\n", room.width(),
            needed, fits.size());
        // Four pixels of the contents rectangle are held back, so a text that only just fills it
        // does not count as fitting.
        EXPECT_LE(needed, room.width() - 4) << "shown whole";
        const QRect init = PmWidgetOfWindow(WinWindowFromID(dlg, IDC_INITSTRING))->geometry();
        EXPECT_EQ(combo->geometry().right(), init.right()) << "to the dialog's right margin";

        // A tooltip asked for over the field.
        const auto tipOver = [&]() {
            // A tip left from an earlier call would be mistaken for this one's answer. The help
            // event is then sent directly, which spares the wait for a hovering mouse.
            QToolTip::hideText();
            QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), combo->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(field, &help);
            return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
        };
        EXPECT_EQ(tipOver(), "") << "a name that fits needs none";
        // The text changes while the dialog is open, so the tip has to follow the field's present
        // text and not the one it was opened with.
        WinSetWindowText(WinWindowFromID(dlg, IDC_DEVICE), longer.c_str());
        EXPECT_EQ(tipOver(), longer);
        QToolTip::hideText();
        PressEsc();
    });
}

// The clicks to make before OK, and the changes they must cause to a snapshot taken just before
// the dialog opens.
struct ReadBack {
    const char* name;
    std::vector<ULONG> clicks;
    std::function<void(Snapshot&)> expect;
};

TEST_F(Settings, EveryControlIsReadBackIntoItsSetting)
{
    // The cases build on each other, because OK stores its result and nothing resets the record.
    // The flags flipped by the first case therefore stay flipped in the later ones, whose lambdas
    // name only what changes.
    const ReadBack cases[] = {
        { "5 data bits, no parity, 1 stop bit, trigger 1, load 1, every flag flipped",
            { 120, 130, 140, 150, 151, 152, 160, 164, 170, 171 },
            [](Snapshot& s) {
                s.data = 5, s.parity = 0, s.stop = 0, s.cts = 0, s.rts = 1, s.ext = 1;
                s.rx = 1, s.tx = 1, s.echo = 0, s.lf = 1;
            } },
        { "6, odd, 1.5, trigger 4, load 16", { 121, 131, 141, 161, 165 },
            [](Snapshot& s) { s.data = 6, s.parity = 1, s.stop = 1, s.rx = 4, s.tx = 16; } },
        { "7, even, 2, trigger 8", { 122, 132, 142, 162 },
            [](Snapshot& s) { s.data = 7, s.parity = 2, s.stop = 2, s.rx = 8; } },
        { "8, mark, trigger 14", { 123, 133, 163 },
            [](Snapshot& s) { s.data = 8, s.parity = 3, s.rx = 14; } },
        { "space", { 134 }, [](Snapshot& s) { s.parity = 4; } },
    };
    for (const ReadBack& c : cases) {
        SCOPED_TRACE(c.name);
        Snapshot want = Snap(app);
        c.expect(want);
        EXPECT_EQ(Run([&](HWND dlg) {
            for (ULONG id : c.clicks)
                Click(dlg, id);
            PressEnter();
        }),
            TRUE);
        EXPECT_EQ(Snap(app), want);
        // A pseudo-terminal takes 8 data bits without parity only: the line refused each format,
        // so none of them was saved.
        EXPECT_FALSE(ProfileWritten());
    }
}

TEST_F(Settings, AGroupWithoutACheckedButtonFallsBack)
{
    // Stored values no button stands for check nothing (trigger and load show 14 and 16).
    app.LineControl = { 9, 7, 5, 3 };
    app.DcbParameters = { 1, 0, 0, 2, 7 };
    Snapshot want = Snap(app);
    // Each group falls back to its last button: 8 data bits, parity 4 (space, not none), stop
    // value 2, trigger 14 and load 16.
    want.data = 8, want.parity = 4, want.stop = 2, want.rx = 14, want.tx = 16;
    Run([](HWND) { PressEnter(); });
    EXPECT_EQ(Snap(app), want) << "the break byte is never touched";

    // No button of any group checked at all.
    app.LineControl = { 5, 1, 0, 3 };
    app.DcbParameters = { 1, 0, 0, 1, 1 };
    Run([](HWND dlg) {
        // The five buttons that the values above check. They are cleared by message, since
        // clicking a checked radio button does not clear it.
        for (ULONG id : { 120, 131, 140, 160, 164 })
            WinSendDlgItemMsg(dlg, id, BM_SETCHECK, MPFROMSHORT(0), 0);
        // Confirms the starting point before OK: with a button still checked, the test would not
        // reach the fall-back.
        EXPECT_EQ(Checked(dlg,
                      { 120, 121, 122, 123, 130, 131, 132, 133, 134, 140, 141, 142, 160, 161, 162,
                          163, 164, 165 }),
            std::set<ULONG> {});
        PressEnter();
    });
    EXPECT_EQ(Snap(app), want);
}

// The count is how many entries of the full speed list must appear, taken from its start.
struct Speeds {
    const char* name;
    std::function<void(AppData&)> driver;
    size_t count;
};

TEST_F(Settings, TheSpeedListEndsAtTheDriversHighestRate)
{
    const std::vector<std::string> all
        = { "1200", "2400", "4800", "9600", "19200", "28800", "38400", "57600", "115200" };
    // The limit is inclusive: 57600 leaves eight entries and 1200 leaves one, while 1199 leaves
    // none. 0xFFFFFFFF would be -1 as a signed number and empty the list. The case that stops the
    // link stands last, because Cancel does not start it again for a following one.
    const Speeds cases[] = {
        { "a pseudo-terminal answers 115200", [](AppData&) {}, 9 },
        { "57600", [](AppData&) { DosTestSetReportedMaxRate(57600); }, 8 },
        { "just 1200", [](AppData&) { DosTestSetReportedMaxRate(1200); }, 1 },
        { "below 1200", [](AppData&) { DosTestSetReportedMaxRate(1199); }, 0 },
        { "compared unsigned", [](AppData&) { DosTestSetReportedMaxRate(0xFFFFFFFF); }, 9 },
        { "no device open", [](AppData& a) { StopLink(&a); }, 0 },
    };
    for (const Speeds& c : cases) {
        SCOPED_TRACE(c.name);
        c.driver(app);
        Run([&](HWND dlg) {
            EXPECT_EQ(ListOf(dlg, IDC_SPEED),
                std::vector<std::string>(all.begin(), all.begin() + long(c.count)));
            EXPECT_EQ(Text(dlg, IDC_SPEED), "19200") << "the current rate is shown all the same";
            PressEsc();
        });
        DosTestSetReportedMaxRate(0);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Settings, AFailedRateQueryIsReportedBeforeTheDialogWhichListsNoSpeed)
{
    // The injected error number 31 reappears as Sys0031 in the message text expected below.
    DosTestFailIoctl(IOCTL_ASYNC, ASYNC_EXTGETBAUDRATE, 31);
    Run([&](HWND dlg) {
        // Checked first thing inside the callback, which shows that the box had come and gone
        // before the dialog was up.
        EXPECT_EQ(Texts(), std::vector<std::string> { "Sys0031: Get Extended Baud Rate failed\n" });
        EXPECT_TRUE(ListOf(dlg, IDC_SPEED).empty());
        EXPECT_EQ(Text(dlg, IDC_SPEED), "19200");
        PressEsc();
    });
}

// The init string after Esc's break: on for a profile that never had the key, shown in its check
// box, and kept under a key of its own as soon as OK takes it, whatever the link does.
TEST_F(Settings, TheInitStringAfterEscIsOnUnlessTurnedOffAndKeptInItsOwnKey)
{
    // Loads the profile from disk into a fresh zeroed record, so the flag returned comes from
    // LoadProfile and not from the running app's state. The strings loaded with it belong to this
    // record and are freed here.
    const auto loaded = [&] {
        AppData a {};
        a.hab = hab;
        a.pszProgram = program.c_str();
        a.pszAppName = "Pelmar";
        EXPECT_EQ(LoadProfile(&a), 0u);
        const ULONG f = a.fInitAfterBreak;
        for (PSZ psz : { a.pszDevice, a.pszInitString, a.pszHistory, a.pszWindow, a.pszFont })
            FreeString(psz);
        return f;
    };
    EXPECT_EQ(loaded(), 1u) << "a profile without the key";
    app.fInitAfterBreak = 1;
    // Off comes first and on second, since each round's click toggles what the previous OK stored.
    for (const ULONG fWant : { 0u, 1u }) {
        SCOPED_TRACE(fWant ? "turned on again" : "turned off");
        EXPECT_EQ(Run([&](HWND dlg) {
            // Before the click the box still shows the opposite of the wanted value: one id
            // checked when turning off, none when turning on.
            EXPECT_EQ(Checked(dlg, { IDC_INITAFTERBREAK }).size(), size_t(fWant ? 0 : 1));
            Click(dlg, IDC_INITAFTERBREAK);
            PressEnter();
        }),
            TRUE);
        EXPECT_EQ(app.fInitAfterBreak, fWant);
        // The running record and the file are checked separately, so a flag changed in memory but
        // not written would be caught here.
        EXPECT_EQ(loaded(), fWant);
    }
}

} // namespace
