// The whole program on a real X server with real key presses and clicks (xdotool), its device
// a pseudo-terminal whose master plays the station: a typed line goes out and is echoed on the
// screen, Esc sends a break, F1 opens Help, the menu opens Settings, whose changes reach the line
// and the profile, and F3 ends the program through its normal shutdown.
#include "screen_check.h"

#include "support/dialog_script.h"
#include "support/pm_fixture.h"
#include "support/process.h"
#include "support/program_run.h"
#include "support/pty.h"
#include "support/tempdir.h"
#include "support/xserver.h"
#include "ui/clientwnd.h"
#include "ui/dialogs.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

using namespace testsupport;
using namespace std::chrono_literals;

namespace {

class ProgramKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.running()) << server.why();
        station.watchBreaks();
        // A pseudo-terminal has no UART FIFO: extended hardware buffering off.
        WriteFile(Profile(),
            "[Pelmar]\nDevice = \"" + station.slavePath()
                + "\"\nDcbParameters = hex 01 00 00 00 00 00 00 00 00 00 00 00 08 00 00 00 10 00 "
                  "00 00\n");
        program.endsItselfWithin = 30s;
    }

    std::filesystem::path Profile() const { return tmp.path() / "Pelmar.ini"; }

    // Runs the program; atLoop runs once the link is up and the init string has gone out.
    int Run(const std::function<void(HWND hwndFrame, HWND hwndView)>& atLoop)
    {
        program.atLoop = [&](HWND hwndFrame) {
            const HWND hwndView = WinWindowFromID(hwndFrame, FID_CLIENT);
            EXPECT_EQ(station.waitForBreaks(1, 5s), 1);
            EXPECT_EQ(Received(6), "XZzA1\r");
            ASSERT_TRUE(HasKeyboard(hwndView)) << "the view never had the keyboard";
            atLoop(hwndFrame, hwndView);
            // Left to the program's own loop, not to a pump here, which would take its quit.
            fF3Typed = XDoToolAlone({ "key", "F3" });
        };
        return program.run((tmp.path() / "pelmar").string());
    }

    // Runs xdotool and waits for it without dispatching: the keys it types wait for the
    // program's own message loop.
    static bool XDoToolAlone(std::vector<std::string> args)
    {
        args.insert(args.begin(), "xdotool");
        int status = 0;
        const pid_t pid = Spawn(args, {}, false);
        return pid > 0 && WaitForExit(pid, &status, 10s) && WIFEXITED(status)
            && WEXITSTATUS(status) == 0;
    }

    // What the station receives while the program goes on, until count bytes have come.
    std::string Received(size_t count)
    {
        std::string got;
        PumpUntil([&] {
            got += station.receive(count - got.size(), 0ms);
            return got.size() >= count;
        });
        return got;
    }

    static bool HasKeyboard(HWND hwnd)
    {
        return PumpUntil([&] { return PmWidgetOfWindow(hwnd)->hasFocus(); });
    }

    // Clicks the menu bar's item as the user would.
    static bool ClickMenu(HWND hwndFrame, const QString& text)
    {
        const auto* bar = PmWidgetOfWindow(hwndFrame)->findChild<QMenuBar*>();
        for (QAction* action : bar ? bar->actions() : QList<QAction*> {})
            if (action->text() == text) {
                const QPoint at = bar->mapToGlobal(bar->actionGeometry(action).center());
                return XDoTool(
                    { "mousemove", std::to_string(at.x()), std::to_string(at.y()), "click", "1" });
            }
        return false;
    }

    XServer server;
    TempDir tmp { "pelmar-keys" };
    PtyPair station;
    ProgramRun program;
    bool fF3Typed = false;
};

// The id of the dialog's control that has the keyboard, 0 for none.
ULONG FocusId(HWND hwndDlg)
{
    const HWND focus = PmHwndOfWidget(QApplication::focusWidget());
    for (ULONG id = 1; focus && id < 200; ++id)
        if (WinWindowFromID(hwndDlg, id) == focus)
            return id;
    return 0;
}

// Tabs to control id, which must come within a round of the dialog's tab stops.
bool TabTo(HWND hwndDlg, ULONG id)
{
    for (int i = 0; i < 40 && FocusId(hwndDlg) != id; ++i)
        if (!XDoTool({ "key", "Tab" }))
            return false;
    return FocusId(hwndDlg) == id;
}

std::string ProfileLine(const std::string& profile, const std::string& key)
{
    const size_t at = profile.find("\n" + key + " = ");
    return at == std::string::npos ? ""
                                   : profile.substr(at + 1, profile.find('\n', at + 1) - at - 1);
}

TEST_F(ProgramKeys, ALineGoesOutAndIsEchoedEscBreaksF1HelpsAndF3Ends)
{
    std::string line, helpTitle, reinit;
    bool fEchoShown = false, fBreakShown = false, fHelpClosed = false;
    int cBreaks = 0;
    EXPECT_EQ(Run([&](HWND, HWND hwndView) {
        XDoTool({ "type", "--delay", "20", "V" });
        XDoTool({ "key", "Return" });
        line = Received(2);
        fEchoShown = PumpUntil([&] { return ScreenShowsRows(hwndView, 0, { "XZzA1", "V" }); });

        // The break keeps the window thread for about 1.8 s; the mark is painted after it, and
        // the init string follows the break as at the link's start.
        XDoTool({ "key", "Escape" });
        cBreaks = station.waitForBreaks(2, 5s);
        reinit = Received(6);
        fBreakShown = PumpUntil([&] {
            return ScreenShowsRows(hwndView, 0, { "XZzA1", "V", "[break]XZzA1" });
        });

        const DialogScript help([&](HWND dlg) {
            char ach[64] = "";
            WinQueryWindowText(dlg, sizeof ach, ach);
            helpTitle = ach;
            XDoTool({ "key", "Return" });
        });
        XDoTool({ "key", "F1" });
        fHelpClosed = help.ran() && QApplication::activeModalWidget() == nullptr;
        EXPECT_TRUE(HasKeyboard(hwndView)) << "the keyboard is back with the view";
    }),
        0);
    EXPECT_TRUE(program.fEndedItself) << "F3 did not end the program";
    EXPECT_TRUE(fF3Typed);
    EXPECT_TRUE(program.boxes.empty()) << program.boxes.front().text;
    EXPECT_EQ(line, "V\r");
    EXPECT_TRUE(fEchoShown) << "the echo did not appear on the screen";
    EXPECT_EQ(cBreaks, 2) << "Esc sent no break";
    EXPECT_EQ(reinit, "XZzA1\r") << "no init string after Esc's break";
    EXPECT_TRUE(fBreakShown) << "the break mark did not appear on the screen";
    EXPECT_EQ(helpTitle, "Help for Pelmar");
    EXPECT_TRUE(fHelpClosed) << "Enter did not close Help";
    EXPECT_EQ(station.receive(1, 100ms), "") << "nothing else went out";
}

TEST_F(ProgramKeys, SettingsFromTheMenuReachTheLineAndTheProfileAndEscChangesNothing)
{
    PtyLine lineAfterOk {}, lineAfterEsc {};
    int cBreaksAfterOk = 0, cBreaksAfterEsc = 0;
    std::string initAfterOk, profileAfterOk, profileAfterEsc;
    EXPECT_EQ(Run([&](HWND hwndFrame, HWND) {
        {
            const DialogScript settings([&](HWND dlg) {
                ASSERT_TRUE(TabTo(dlg, IDC_SPEED));
                ASSERT_TRUE(XDoTool({ "key", "ctrl+a" }));
                ASSERT_TRUE(XDoTool({ "type", "--delay", "20", "9600" }));
                // Two stop bits are checked; the arrows move to 1 and check it.
                ASSERT_TRUE(TabTo(dlg, IDC_STOPBITS_1 + 2));
                ASSERT_TRUE(XDoTool({ "key", "Up", "Up" }));
                ASSERT_TRUE(XDoTool({ "key", "Return" }));
            });
            ASSERT_TRUE(ClickMenu(hwndFrame, "&Settings"));
            ASSERT_TRUE(settings.ran());
        }
        cBreaksAfterOk = station.waitForBreaks(2, 5s);
        initAfterOk = Received(6);
        lineAfterOk = station.line();
        profileAfterOk = ReadFile(Profile());
        {
            const DialogScript settings([&](HWND dlg) {
                ASSERT_TRUE(TabTo(dlg, IDC_SPEED));
                ASSERT_TRUE(XDoTool({ "key", "ctrl+a" }));
                ASSERT_TRUE(XDoTool({ "type", "--delay", "20", "1200" }));
                ASSERT_TRUE(TabTo(dlg, IDC_STOPBITS_1));
                ASSERT_TRUE(XDoTool({ "key", "Down", "Escape" }));
            });
            ASSERT_TRUE(ClickMenu(hwndFrame, "&Settings"));
            ASSERT_TRUE(settings.ran());
        }
        // A restart would have sent its break before the dialog's command returned.
        cBreaksAfterEsc = station.waitForBreaks(3, 300ms);
        lineAfterEsc = station.line();
        profileAfterEsc = ReadFile(Profile());
    }),
        0);
    EXPECT_TRUE(program.fEndedItself) << "F3 did not end the program";
    EXPECT_TRUE(program.boxes.empty()) << program.boxes.front().text;

    EXPECT_EQ(cBreaksAfterOk, 2) << "OK restarts the link with a break";
    EXPECT_EQ(initAfterOk, "XZzA1\r") << "and the init string";
    EXPECT_EQ(lineAfterOk.ulRate, 9600u);
    EXPECT_FALSE(lineAfterOk.fTwoStopBits);
    EXPECT_EQ(ProfileLine(profileAfterOk, "LineSpeed"), "LineSpeed = hex 80 25 00 00 00");
    EXPECT_EQ(ProfileLine(profileAfterOk, "LineControl"), "LineControl = hex 08 00 00 00");

    EXPECT_EQ(cBreaksAfterEsc, 2) << "Esc restarted the link";
    EXPECT_EQ(lineAfterEsc.ulRate, 9600u);
    EXPECT_FALSE(lineAfterEsc.fTwoStopBits);
    EXPECT_EQ(profileAfterEsc, profileAfterOk);
    EXPECT_EQ(station.receive(1, 100ms), "") << "nothing else went out";
}

// Keys and an accelerator typed while a break runs are handled after it in the order they came:
// Alt+S opens the settings, and what is typed behind it goes into the dialog, as it would
// without the break, not to the command line under it.
TEST_F(ProgramKeys, KeysAndAnAcceleratorTypedDuringABreakAreHandledInTheirOrder)
{
    std::string device, line;
    int cBreaks = 0;
    EXPECT_EQ(Run([&](HWND, HWND) {
        const DialogScript settings([&](HWND dlg) {
            PumpUntil([&] {
                char ach[256] = "";
                WinQueryDlgItemText(dlg, IDC_DEVICE, sizeof ach, ach);
                device = ach;
                return device.size() >= 3 && device.substr(device.size() - 3) == "xyz";
            });
            line = CommandLine();
            XDoTool({ "key", "Escape" });
        });
        // Typed while the window thread holds the break.
        std::thread user([] {
            std::this_thread::sleep_for(600ms);
            XDoToolAlone({ "key", "alt+s" });
            XDoToolAlone({ "type", "--delay", "20", "xyz" });
        });
        XDoTool({ "key", "Escape" });
        EXPECT_TRUE(PumpUntil([&] { return settings.ran(); }, 10s));
        user.join();
        cBreaks = station.waitForBreaks(2, 5s);
    }),
        0);
    EXPECT_EQ(cBreaks, 2) << "Esc sent no break";
    EXPECT_EQ(device, station.slavePath() + "xyz")
        << "the keys behind Alt+S did not reach the dialog";
    EXPECT_EQ(line, "") << "they went to the command line";
}

} // namespace
