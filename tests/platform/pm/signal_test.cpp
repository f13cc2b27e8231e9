// The window system's part in ending the program from outside: SIGTERM, SIGINT and SIGHUP
// arrive as WM_QUIT in the queue, a box open at that moment is closed as if cancelled, and
// SIGPIPE no longer ends the process.
#include "platform/dos/dosdevice.h"
#include "platform/pm/pmfiledlg.h"
#include "platform/pm/pmwin.h"
#include "seams/pmtest.h"
#include "support/pm_fixture.h"
#include "support/tempdir.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const int END_SIGNALS[] = { SIGTERM, SIGINT, SIGHUP };

using SignalHandler = void (*)(int);

// The action a signal has now.
SignalHandler Handler(int signo)
{
    struct sigaction action { };
    sigaction(signo, nullptr, &action);
    return action.sa_handler;
}

class EndSignals : public testsupport::PmFixture {
protected:
    void SetUp() override
    {
        // Whatever this test inherited (a background job starts with SIGINT ignored).
        for (const int signo : END_SIGNALS)
            std::signal(signo, SIG_DFL);
        PmFixture::SetUp();
    }

    // Dispatches what arrives until WM_QUIT comes out of the queue.
    bool QuitArrives()
    {
        bool fQuit = false;
        return testsupport::WaitUntil([&] {
            QMSG qmsg;
            while (!fQuit && WinPeekMsg(hab, &qmsg, 0, 0, 0, PM_REMOVE)) {
                if (qmsg.hwnd == 0 && qmsg.msg == WM_QUIT)
                    fQuit = true;
                else
                    WinDispatchMsg(hab, &qmsg);
            }
            return fQuit;
        });
    }
};

} // namespace

class EndSignal : public EndSignals, public ::testing::WithParamInterface<int> { };

TEST_P(EndSignal, ArrivesAsQuit)
{
    ASSERT_EQ(::kill(::getpid(), GetParam()), 0);
    EXPECT_TRUE(QuitArrives());
}

INSTANTIATE_TEST_SUITE_P(Signals, EndSignal, ::testing::ValuesIn(END_SIGNALS),
    [](const ::testing::TestParamInfo<int>& info) {
        return std::string(sigabbrev_np(info.param));
    });

// A box that is open when the signal comes is closed as if cancelled, a box asked for after it
// returns at once, and WM_QUIT is still there for the program's loop. The signal goes out only
// once the box is really on the screen; a box that stayed is closed by the test after 20 s.
class EndSignalWithABoxOpen : public EndSignals, public ::testing::WithParamInterface<int> { };

TEST_P(EndSignalWithABoxOpen, ClosesTheBoxAndLeavesTheQuitQueued)
{
    using namespace std::chrono_literals;
    PmSetMessageBoxHook({}); // the real box
    bool fSent = false;
    bool fLeftOpen = false;
    QTimer look;
    const auto tStart = std::chrono::steady_clock::now();
    QObject::connect(&look, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible())
                continue;
            if (!fSent) {
                fSent = true;
                ::kill(::getpid(), GetParam());
            } else if (std::chrono::steady_clock::now() - tStart > 20s) {
                fLeftOpen = true;
                box->accept();
            }
        }
    });
    look.start(5);
    const ULONG ulResult = WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "text", "Caption", 0, MB_OK);
    look.stop();
    ASSERT_TRUE(fSent) << "the box never showed";
    EXPECT_FALSE(fLeftOpen) << "the box stayed open";
    EXPECT_EQ(ulResult, ULONG(MBID_CANCEL));
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "later", "Caption", 0, MB_OK),
        ULONG(MBID_CANCEL));
    EXPECT_TRUE(QuitArrives());
}

INSTANTIATE_TEST_SUITE_P(Signals, EndSignalWithABoxOpen, ::testing::ValuesIn(END_SIGNALS),
    [](const ::testing::TestParamInfo<int>& info) {
        return std::string(sigabbrev_np(info.param));
    });

// The file dialog, which is Qt's and runs a loop of its own, is closed too, and one asked for
// afterwards returns at once; WM_QUIT stays queued. A dialog that stayed is closed after 20 s.
class EndSignalWithAFileDialogOpen : public EndSignals,
                                     public ::testing::WithParamInterface<int> { };

TEST_P(EndSignalWithAFileDialogOpen, ClosesItAndReturnsAtOnce)
{
    using namespace std::chrono_literals;
    bool fSent = false;
    bool fLeftOpen = false;
    QTimer look;
    const auto tStart = std::chrono::steady_clock::now();
    QObject::connect(&look, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (!dialog || !dialog->isVisible())
                continue;
            if (!fSent) {
                fSent = true;
                ::kill(::getpid(), GetParam());
            } else if (std::chrono::steady_clock::now() - tStart > 20s) {
                fLeftOpen = true;
                dialog->reject();
            }
        }
    });
    look.start(5);
    FILEDLG fild {};
    fild.cbSize = sizeof fild;
    fild.fl = FDS_SAVEAS_DIALOG;
    std::strcpy(fild.szFullFile, "/tmp/pelmar.log");
    EXPECT_TRUE(WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, &fild));
    ASSERT_TRUE(fSent) << "the dialog never showed";
    EXPECT_FALSE(fLeftOpen) << "the file dialog stayed open";
    EXPECT_EQ(fild.lReturn, LONG(DID_CANCEL));

    // One shown all the same is closed by the watch at once now.
    fLeftOpen = false;
    fild.lReturn = DID_OK;
    EXPECT_TRUE(WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, &fild));
    look.stop();
    EXPECT_EQ(fild.lReturn, LONG(DID_CANCEL));
    EXPECT_FALSE(fLeftOpen) << "a later dialog was shown";
    EXPECT_TRUE(QuitArrives());
}

INSTANTIATE_TEST_SUITE_P(Signals, EndSignalWithAFileDialogOpen, ::testing::ValuesIn(END_SIGNALS),
    [](const ::testing::TestParamInfo<int>& info) {
        return std::string(sigabbrev_np(info.param));
    });

TEST_F(EndSignals, APipeWithoutReaderFailsTheWriteInsteadOfEndingTheProcess)
{
    testsupport::TempDir tmp { "pelmar-pipe" };
    const std::string fifo = (tmp.path() / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int fdReader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fdReader, 0);
    HFILE hf = 0;
    ULONG ulAction = 0;
    ASSERT_EQ(DosOpen(fifo.c_str(), &hf, &ulAction, 0, FILE_NORMAL,
                  OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                  OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, nullptr),
        NO_ERROR);
    ULONG cb = 0;
    EXPECT_EQ(DosWrite(hf, "V\r", 2, &cb), NO_ERROR);
    ::close(fdReader);
    EXPECT_EQ(DosWrite(hf, "V\r", 2, &cb), ERROR_BROKEN_PIPE);
    EXPECT_EQ(cb, 0u);
    DosClose(hf);
}

// The window system takes the three signals only for its own lifetime, and leaves alone one
// that the program was started with ignored (nohup).
TEST(EndSignalsOutsideTheWindowSystem, AreLeftAsTheyWereFound)
{
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGHUP, SIG_IGN);
    const HAB hab = WinInitialize(0);
    ASSERT_NE(hab, 0u);
    EXPECT_NE(Handler(SIGTERM), SIG_DFL);
    EXPECT_EQ(Handler(SIGHUP), SIG_IGN);
    EXPECT_EQ(Handler(SIGPIPE), SIG_IGN);
    WinTerminate(hab);
    EXPECT_EQ(Handler(SIGTERM), SIG_DFL);
    EXPECT_EQ(Handler(SIGHUP), SIG_IGN);
    std::signal(SIGHUP, SIG_DFL);
}
