// An end signal while the settings dialog is open, in the whole program: the dialog is
// cancelled, and the program ends through its shutdown, with exit code 0 and the port left free.
// A dialog that stayed open would hold the program until someone closed it; the wait for the end
// leaves a loaded machine room.
#include "seams/dostest.h"
#include "support/dialog_script.h"
#include "support/program_run.h"
#include "support/pty.h"
#include "support/settings_fixture.h"
#include "support/tempdir.h"
#include "ui/commands.h"
#include "ui/dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

TEST(EndSignalInDialog, CancelsTheSettingsAndEndsTheProgramThroughItsShutdown)
{
    for (const int signo : { SIGTERM, SIGINT, SIGHUP }) {
        SCOPED_TRACE(strsignal(signo));
        testsupport::TempDir tmp { "pelmar-signal-dialog" };
        testsupport::PtyPair pty;
        const std::string profile = "[Pelmar]\nDevice = \"" + pty.slavePath()
            + "\"\nInitstring = \"\"\nDcbParameters = hex 01 00 00 00 00 00 00 00 00 00 00 00 08 "
              "00 00 00 10 00 00 00\n";
        testsupport::WriteFile(tmp.path() / "Pelmar.ini", profile);
        const std::string lock = "/run/lock/" + DosTestLockFileName(pty.slavePath().c_str());

        testsupport::ProgramRun program;
        program.endsItselfWithin = 10s;
        // Made once the window system runs, which its watch needs.
        std::optional<testsupport::DialogScript> script;
        program.atLoop = [&](HWND hwndFrame) {
            script.emplace([&](HWND dlg) {
                testsupport::Type(dlg, IDC_SPEED, "9600"); // a change the cancel must drop
                ::kill(::getpid(), signo);
            });
            WinPostMsg(WinWindowFromID(hwndFrame, FID_CLIENT), WM_COMMAND,
                MPFROMSHORT(IDM_SETTINGS), MPFROM2SHORT(CMDSRC_MENU, 0));
        };
        const int rc = program.run((tmp.path() / "pelmar").string());

        ASSERT_TRUE(script && script->ran());
        EXPECT_EQ(rc, 0);
        EXPECT_TRUE(program.fEndedItself) << "the program did not end";
        EXPECT_EQ(pty.line().ulRate, 19200u) << "the dialog was taken as OK";
        EXPECT_EQ(testsupport::ReadFile(tmp.path() / "Pelmar.ini"), profile);
        EXPECT_EQ(testsupport::ExclusiveFlag(pty.slavePath()), 0);
        EXPECT_FALSE(std::filesystem::exists(lock));
        EXPECT_TRUE(program.boxes.empty());
    }
}

// The same with the file dialog of Save Log As... open, which is Qt's own: it is closed, nothing
// is saved, and the program ends through its shutdown.
TEST(EndSignalInDialog, ClosesTheFileDialogAndEndsTheProgramThroughItsShutdown)
{
    for (const int signo : { SIGTERM, SIGHUP }) {
        SCOPED_TRACE(strsignal(signo));
        testsupport::TempDir tmp { "pelmar-signal-filedialog" };
        testsupport::PtyPair pty;
        testsupport::WriteFile(tmp.path() / "Pelmar.ini",
            "[Pelmar]\nDevice = \"" + pty.slavePath() + "\"\nInitstring = \"\"\n");

        testsupport::ProgramRun program;
        program.endsItselfWithin = 10s;
        bool fSent = false;
        bool fLeftOpen = false;
        std::chrono::steady_clock::time_point tSent;
        QTimer* look = nullptr;
        program.atLoop = [&](HWND hwndFrame) {
            look = new QTimer(QCoreApplication::instance());
            QObject::connect(look, &QTimer::timeout, [&] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (!dialog || !dialog->isVisible())
                    return;
                if (!fSent) {
                    fSent = true;
                    tSent = std::chrono::steady_clock::now();
                    ::kill(::getpid(), signo);
                } else if (std::chrono::steady_clock::now() - tSent > 5s) {
                    fLeftOpen = true; // so that the program can end all the same
                    dialog->reject();
                }
            });
            look->start(10);
            WinPostMsg(WinWindowFromID(hwndFrame, FID_CLIENT), WM_COMMAND, MPFROMSHORT(IDM_SAVELOG),
                MPFROM2SHORT(CMDSRC_MENU, 0));
        };
        const int rc = program.run((tmp.path() / "pelmar").string());

        EXPECT_TRUE(fSent) << "the file dialog never showed";
        EXPECT_FALSE(fLeftOpen) << "the file dialog stayed open";
        EXPECT_EQ(rc, 0);
        EXPECT_TRUE(program.fEndedItself) << "the program did not end";
        EXPECT_TRUE(program.boxes.empty());
        EXPECT_FALSE(std::filesystem::exists(tmp.path() / "pelmar.log"));
    }
}

} // namespace
