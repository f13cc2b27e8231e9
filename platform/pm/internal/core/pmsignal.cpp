// SIGTERM, SIGINT and SIGHUP through a self-pipe: the handler only writes the signal's number
// into the pipe, and a socket notifier on the window thread turns it into WM_QUIT, which
// WinGetMsg hands to the program's loop like the one that F3 or the close button posts. Boxes
// and dialogs open at that moment are ended as if cancelled, so that the loop is reached.
#include "platform/pm/internal/core/pmsignal.h"

#include "platform/dos/dosdevice.h"
#include "platform/internal/dossys.h"
#include "platform/pm/internal/controls/pmdialogwindow.h"
#include "platform/pm/internal/core/pmloop.h"
#include "platform/pm/internal/core/pmtable.h"
#include "platform/pm/pmwin.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <set>
#include <vector>

namespace pm {

namespace {

constexpr int END_SIGNALS[] = { SIGTERM, SIGINT, SIGHUP };

// Made once and kept for the life of the process, so that a handler that runs while the watch
// is being taken down never writes into a descriptor that has been closed and reused.
std::atomic<int> g_fdRead { -1 };
std::atomic<int> g_fdWrite { -1 };
// Signals received since the watch began; from the second on the process ends at once.
std::atomic<int> g_cSignals { 0 };
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only use lock-free atomics");

// The program is to end (a signal asked for it, and WM_QUIT is queued): every box and dialog
// that runs a nested loop on the window thread, Qt's file dialog included, is ended as if
// cancelled, so that the loop that WM_QUIT ends is reached.
void EndNestedLoops()
{
    Layer* layer = State();
    if (!layer)
        return;
    MarkEnding();
    std::vector<HWND> running;
    for (auto& [hwnd, w] : layer->windows)
        if (const DialogData* data = DialogOf(hwnd); data && data->run)
            running.push_back(hwnd);
    for (HWND hwnd : running) {
        // The dialog's own cancel first, as Esc gives it; one that does not end on it is ended.
        WinSendMsg(hwnd, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
        if (const DialogData* data = DialogOf(hwnd);
            data && data->run && data->run->result == DID_ERROR)
            WinDismissDlg(hwnd, DID_CANCEL);
    }
    // Qt's own dialogs (message boxes, the file dialog) run their own loops: they are rejected.
    // The layer's dialogs have ended above through their procedures.
    std::set<QWidget*> layerDialogs;
    for (auto& [hwnd, w] : layer->windows)
        if (DialogOf(hwnd))
            layerDialogs.insert(WidgetOf(hwnd));
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget);
            dialog && dialog->isVisible() && !layerDialogs.count(dialog))
            dialog->reject();
}

// What the signal's default action does, with the ports given up first, as the shutdown would.
// Async-signal-safe.
void EndAtOnce(int signo)
{
    DosReleaseDeviceLocks();
    dossys::DefaultSignal(signo);
    dossys::RaiseSignal(signo); // blocked while the handler runs: the process ends on its return
}

void OnEndSignal(int signo)
{
    const int errnoSaved = errno;
    if (g_cSignals.fetch_add(1) > 0) {
        EndAtOnce(signo);
    } else {
        const unsigned char b = static_cast<unsigned char>(signo);
        dossys::Write(g_fdWrite.load(), &b, 1);
    }
    errno = errnoSaved;
}

// Lives as a child of the application object, so that it goes with it in WinTerminate.
class SignalWatch : public QObject {
public:
    explicit SignalWatch(QObject* parent)
        : QObject(parent)
    {
        g_cSignals = 0;
        Drain();
        auto* notifier = new QSocketNotifier(g_fdRead.load(), QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [] { Quit(); });
        for (const int signo : END_SIGNALS) {
            struct sigaction old { };
            if (dossys::Sigaction(signo, nullptr, &old) != 0)
                continue;
            // nohup, or a shell's background job without job control, asked for it to be ignored.
            if (!(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN)
                continue;
            if (dossys::CatchSignal(signo, OnEndSignal, &old) == 0)
                m_caught.push_back({ signo, old });
        }
    }

    ~SignalWatch() override
    {
        for (const Caught& caught : m_caught)
            dossys::Sigaction(caught.signo, &caught.old, nullptr);
        Drain();
    }

    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

private:
    struct Caught {
        int signo;
        struct sigaction old;
    };

    // The number of the last signal written into the pipe, or 0.
    static int Drain()
    {
        int signo = 0;
        unsigned char ab[16];
        for (long cb; (cb = dossys::Read(g_fdRead.load(), ab, sizeof ab)) > 0;)
            signo = ab[cb - 1];
        return signo;
    }

    static void Quit()
    {
        const int signo = Drain();
        // Without a queue there is no loop that could end, so the signal does what it would
        // have done without the handler.
        if (signo == 0)
            return;
        if (!WinPostMsg(0, WM_QUIT, 0, 0))
            EndAtOnce(signo);
        // A box or dialog open now would hold back the loop that WM_QUIT ends.
        EndNestedLoops();
    }

    std::vector<Caught> m_caught;
};

} // namespace

void EndProgram()
{
    if (WinPostMsg(0, WM_QUIT, 0, 0))
        EndNestedLoops();
}

void WatchEndSignals()
{
    dossys::IgnoreSignal(SIGPIPE);
    if (g_fdRead.load() < 0) {
        int fds[2];
        if (dossys::Pipe(fds) != 0)
            return; // the signals keep their default actions
        g_fdRead = fds[0];
        g_fdWrite = fds[1];
    }
    new SignalWatch(QCoreApplication::instance());
}

} // namespace pm
