// What OK and Cancel do: the settings written back, the log resized only when its size changed,
// the link restarted and the profile saved only when that worked; and the terminal that keeps
// receiving while the dialog is open.
#include "platform/dos/dosdevice.h"
#include "platform/pm/pmdlgtemplate.h"
#include "platform/pm/pmwin.h"
#include "profile/profile.h"
#include "seams/dostest.h"
#include "serial/link.h"
#include "support/settings_fixture.h"
#include "ui/dialogs.h"
#include "ui/settings.h"
#include "view/logbuffer.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <filesystem>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

class Settings : public SettingsFixture { };

TEST_F(Settings, OkWithoutChangesRewritesEverySettingRestartsTheLinkAndSaves)
{
    const Snapshot before = Snap(app);
    const PSZ* const apszLines = LockLog()->apszLines;
    const HFILE hfOld = app.hCom;
    ClearRequests();
    EXPECT_EQ(Run([](HWND) { PressEnter(); }), TRUE);
    EXPECT_EQ(Snap(app), before);
    EXPECT_EQ(LockLog()->apszLines, apszLines) << "the log is left alone";
    EXPECT_TRUE(client.only(UM_RESIZED).empty());
    EXPECT_NE(app.hCom, hfOld) << "the device was opened again";
    EXPECT_EQ(Requests(ASYNC_SETLINECTRL), 1u);
    EXPECT_EQ(Requests(ASYNC_SETBREAKON), 1u);
    EXPECT_EQ(Saved(), before);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Settings, CancelAfterChangesChangesNothing)
{
    const Snapshot before = Snap(app);
    const PSZ pszOldDevice = app.pszDevice;
    const HFILE hfOld = app.hCom;
    ClearRequests();
    EXPECT_EQ(Run([](HWND dlg) {
        Type(dlg, IDC_DEVICE, "COM4");
        Type(dlg, IDC_INITSTRING, "other");
        Type(dlg, IDC_SPEED, "9600");
        Type(dlg, IDC_LINES, "2000");
        Type(dlg, IDC_WIDTH, "80");
        for (ULONG id : { 120, 131, 140, 151, 160, 164, 171 })
            Click(dlg, id);
        PressEsc();
    }),
        TRUE);
    EXPECT_EQ(Snap(app), before);
    EXPECT_EQ(app.pszDevice, pszOldDevice);
    EXPECT_EQ(app.hCom, hfOld) << "no restart";
    EXPECT_EQ(Requests(ASYNC_SETBREAKON), 0u);
    EXPECT_TRUE(client.only(UM_RESIZED).empty());
    EXPECT_FALSE(ProfileWritten());
}

struct LogSize {
    const char* name;
    const char* lines; // typed, or set as text when it is no number
    const char* width;
    ULONG ulLines;
    ULONG ulWidth;
    bool resized;
};

TEST_F(Settings, TheLogIsResizedOnlyWhenItsSizeChanged)
{
    const LogSize cases[] = {
        { "the width alone, with the current line count", "500", "80", 500, 80, true },
        { "the same size again", "500", "80", 500, 80, false },
        { "the lines alone", "2000", "80", 2000, 80, true },
        { "numbers below the limits give the lower limits", "50", "3", 100, 30, true },
        { "text that is no number keeps the last value", "many", "wide", 100, 30, false },
        { "the upper limits", "9999", "999", 9999, 999, true },
    };
    for (const LogSize& c : cases) {
        SCOPED_TRACE(c.name);
        client.clear();
        Run([&](HWND dlg) {
            // Digits are typed; other text cannot be typed, so it is set as the program would.
            for (auto [id, text] : { std::pair { IDC_LINES, c.lines }, { IDC_WIDTH, c.width } }) {
                if (text[0] >= '0' && text[0] <= '9')
                    Type(dlg, id, text);
                else
                    WinSetDlgItemText(dlg, id, text);
            }
            PressEnter();
        });
        EXPECT_EQ(Snap(app).lines, c.ulLines);
        EXPECT_EQ(Snap(app).width, c.ulWidth);
        EXPECT_EQ(client.only(UM_RESIZED).size(), c.resized ? 1u : 0u);
    }
}

TEST_F(Settings, ARateNotInTheListIsShownAndKept)
{
    for (ULONG ulRate : { 31250u, 230400u }) {
        SCOPED_TRACE(ulRate);
        app.LineSpeed.ulBitRate = ulRate;
        Run([&](HWND dlg) {
            EXPECT_EQ(Text(dlg, IDC_SPEED), std::to_string(ulRate));
            PressEnter();
        });
        EXPECT_EQ(Snap(app).rate, ulRate);
        EXPECT_EQ(pty.line().ulRate, ulRate) << "the line runs at it";
        EXPECT_EQ(Saved().rate, ulRate);
    }
}

TEST_F(Settings, ATypedSpeedAndLineFormatReachTheLine)
{
    Run([](HWND dlg) {
        Type(dlg, IDC_SPEED, "9600");
        Click(dlg, IDC_STOPBITS_1);
        PressEnter();
    });
    EXPECT_EQ(Snap(app).rate, 9600u);
    const PtyLine line = pty.line();
    EXPECT_EQ(line.ulRate, 9600u);
    EXPECT_FALSE(line.fTwoStopBits);
}

TEST_F(Settings, ADeviceNameTypedIsTakenWholeAndUnchanged)
{
    // Longer than the 259 characters a cut would leave, through a link to a second terminal.
    PtyPair other;
    std::filesystem::path deep = dir.path();
    while (deep.string().size() < 300)
        deep /= "a-folder-with-a-long-name";
    std::filesystem::create_directories(deep);
    const std::string name = (deep / "ttyIntellibox").string();
    std::filesystem::create_symlink(other.slavePath(), name);
    ASSERT_GT(name.size(), 300u);

    Run([&](HWND dlg) {
        Type(dlg, IDC_DEVICE, name.c_str());
        PressEnter();
    });
    EXPECT_EQ(app.pszDevice, name);
    EXPECT_TRUE(boxes.empty()) << "the link came up on the other terminal";
    EXPECT_EQ(other.line().ulRate, 19200u);
    // Read back, the profile service still cuts a string to 259 characters; the file holds it
    // whole.
    EXPECT_NE(ReadFile(dir.path() / "Pelmar.ini").find(name), std::string::npos);
}

TEST_F(Settings, AFailedLinkStartKeepsTheSettingsButWritesNoProfile)
{
    Snapshot want = Snap(app);
    want.device = "ttyPelmarMissing";
    want.parity = 1;
    Run([](HWND dlg) {
        Type(dlg, IDC_DEVICE, "ttyPelmarMissing");
        Click(dlg, IDC_PARITY_NONE + 1);
        PressEnter();
    });
    EXPECT_EQ(Snap(app), want);
    EXPECT_EQ(Texts(),
        std::vector<std::string> {
            "Couldn't open 'ttyPelmarMissing'\nNo such device: is the adapter plugged in?" });
    EXPECT_FALSE(ProfileWritten());
}

// OK refuses a speed or an init string that cannot work: a box says what is wrong, and the
// dialog stays open with the field selected, ready to be typed over. The init string field
// takes no more than one command line.
TEST_F(Settings, OkRefusesASpeedOrAnInitStringThatCannotWork)
{
    const std::string refusedSpeed
        = "' is not a bit rate\nEnter a whole number of bits per second from 1 to 4000000.";
    const std::string tooLong = "The init string is too long for one command line\nIt may have "
                                "125 characters with LF after CR, 126 without; it has 126.";
    struct Case {
        const char* name;
        ULONG id; // the field typed into
        std::string typed;
        bool fCheckLf; // LF after CR clicked on after typing
        std::string kept; // what the field holds
        std::string box; // empty: OK is taken
    };
    const std::string init127(127, 'i');
    const Case cases[] = {
        { "letters", IDC_SPEED, "abc", false, "abc", "The speed 'abc" + refusedSpeed },
        { "nothing", IDC_SPEED, "", false, "", "The speed '" + refusedSpeed },
        { "zero", IDC_SPEED, "0", false, "0", "The speed '0" + refusedSpeed },
        { "negative", IDC_SPEED, "-5", false, "-5", "The speed '-5" + refusedSpeed },
        { "too fast", IDC_SPEED, "4000001", false, "4000001", "The speed '4000001" + refusedSpeed },
        { "a rate off the list", IDC_SPEED, "31250", false, "31250", "" },
        { "127 characters of init string", IDC_INITSTRING, init127, false, init127.substr(0, 126),
            "" },
        { "126 characters, then LF after CR", IDC_INITSTRING, init127.substr(0, 126), true,
            init127.substr(0, 126), tooLong },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveProfile(&app);
        const std::string profile = ReadFile(dir.path() / "Pelmar.ini");
        boxes.clear();
        bool fStayed = false;
        bool fSelected = false;
        std::string kept;
        Run([&](HWND dlg) {
            if (c.id == IDC_SPEED)
                WinSetDlgItemText(dlg, c.id, c.typed.c_str()); // as typed, blanks and signs too
            else
                Type(dlg, c.id, c.typed.c_str());
            if (c.fCheckLf)
                Click(dlg, IDC_LFAFTERCR);
            kept = Text(dlg, c.id);
            PressEnter();
            PumpFor(std::chrono::milliseconds(50));
            if (boxes.empty())
                return;
            fStayed = true;
            QWidget* field = ControlWidget(dlg, c.id);
            QWidget* focus = QApplication::focusWidget();
            auto* edit = field ? qobject_cast<QLineEdit*>(field) : nullptr;
            if (field && !edit)
                edit = field->findChild<QLineEdit*>(); // a combo box's entry field
            fSelected = focus && edit && (focus == field || field->isAncestorOf(focus))
                && edit->selectedText() == edit->text();
            PressEsc();
        });
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(Texts(),
            c.box.empty() ? std::vector<std::string> {} : std::vector<std::string> { c.box });
        EXPECT_EQ(fStayed, !c.box.empty());
        if (!c.box.empty()) {
            EXPECT_TRUE(fSelected) << "the field has the focus, its text selected";
            EXPECT_EQ(ReadFile(dir.path() / "Pelmar.ini"), profile);
        }
    }
}

// A device that cannot carry the line: the link start says why, the settings stay for this run
// so that they can be corrected, and the profile on disk keeps the last settings that worked.
// The pty comes first: once given up, its number may go to another program's new pty.
TEST_F(Settings, ADeviceThatIsNoSerialPortIsUsedButNotSaved)
{
    const std::string file = (dir.path() / "a-file").string();
    WriteFile(file, "");
    const std::string null = NullDevice(dir.path());
    struct Case {
        const char* name;
        std::string device;
        LINECONTROL line;
        std::string box;
    };
    const Case cases[] = {
        { "a data format the device refuses", pty.slavePath(), { 7, 2, 2, 0 },
            "Error 87 setting Databits, Parity, Stopbits\nThe device refused this data format (a "
            "pseudo-terminal takes only 8 data bits without parity): choose another under "
            "Settings" },
        { "a directory", dir.path().string(), { 8, 0, 2, 0 },
            "Couldn't open '" + dir.path().string()
                + "'\nIt is a directory, not a serial device: choose a device under Settings" },
        { "/dev/null", null, { 8, 0, 2, 0 },
            "Error 22 obtaining flow control parameters (DCB)\n'" + null
                + "' is not a serial port: choose a serial device under Settings" },
        { "a regular file", file, { 8, 0, 2, 0 },
            "'" + file
                + "' is not a serial device\nThe settings are used until Pelmar ends but "
                  "not saved." },
    };
    SaveProfile(&app);
    const std::string profile = ReadFile(dir.path() / "Pelmar.ini");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        app.LineControl = c.line;
        Run([&](HWND dlg) {
            Type(dlg, IDC_DEVICE, c.device.c_str());
            PressEnter();
        });
        EXPECT_EQ(app.pszDevice, c.device) << "kept for this run";
        EXPECT_EQ(Texts(), std::vector<std::string> { c.box });
        EXPECT_EQ(ReadFile(dir.path() / "Pelmar.ini"), profile) << "the profile was changed";
    }
}

TEST_F(Settings, TheTerminalKeepsReceivingWhileTheDialogIsOpen)
{
    // Polled by the dialog's own loop: nothing here dispatches a message.
    QTimer poll;
    const auto received = [&] { return QueryLogCursor().ulRow >= 3; };
    bool fDrawnWhileOpen = false;
    Run([&](HWND dlg) {
        client.clear();
        pty.send("first\r\nsecond\r\nthird\r\n");
        QObject::connect(&poll, &QTimer::timeout, [&, dlg] {
            if (!received() || client.only(UM_DRAWLINES).empty())
                return;
            fDrawnWhileOpen = WinIsWindowVisible(dlg) != FALSE;
            poll.stop();
            PressEsc();
        });
        poll.start(1);
    });
    EXPECT_TRUE(fDrawnWhileOpen) << "the view was told of the lines while the dialog was open";
    std::vector<std::string> rows;
    for (ULONG row = 0; row < 3; ++row) {
        char line[128];
        QueryLogText(&app, row, 0, line, sizeof line);
        rows.push_back(line);
    }
    EXPECT_EQ(rows, (std::vector<std::string> { "first", "second", "third" }));
}

TEST_F(Settings, ADialogThatCannotBeLoadedChangesNothing)
{
    static constexpr DLGITEMRES broken[] = { { "NoSuchClass", 1, "", WS_VISIBLE, 0, 0, 1, 1 } };
    static constexpr DLGTEMPLATERES kBroken
        = { IDD_SETTINGS, "", FS_DLGBORDER, 0, 10, 10, nullptr, broken, 1 };
    PmAddDialog(&kBroken);
    const Snapshot before = Snap(app);
    ClearRequests();
    EXPECT_EQ(SettingsDialog(&app), 0u);
    EXPECT_EQ(Snap(app), before);
    EXPECT_EQ(Requests(ASYNC_EXTGETBAUDRATE), 0u);
}

} // namespace
