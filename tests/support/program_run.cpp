/*
 * Runs the program on the calling thread with two hooks in place, one answering message boxes and
 * one acting at the first idle moment of the message loop. That idle call runs the check, then
 * either posts a close or starts a backstop thread that posts it only once the limit has passed.
 * The hook and the thread use run's locals by reference, so the thread is joined and the hooks are
 * cleared before run returns.
 */
#include "support/program_run.h"

#include "app/pelmar.h"
#include "platform/pm/pmwin.h"
#include "seams/pmtest.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace testsupport {

int ProgramRun::run(const std::string& program, std::vector<std::string> args)
{
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    fReachedLoop = false;
    fEndedItself = false;
    std::mutex mutex;
    std::condition_variable ended;
    bool fEnded = false;
    bool fClosed = false;
    std::thread backstop;
    PmSetMessageBoxHook([this](HWND, PCSZ pszText, PCSZ, ULONG, ULONG) {
        const HWND hwndFrame = PmQueryMainFrame();
        boxes.push_back({ pszText, hwndFrame != 0 && WinIsWindowVisible(hwndFrame) != FALSE });
        return MBID_OK;
    });
    PmSetIdleHook([&, this] {
        if (fReachedLoop)
            return;
        // Set before atLoop runs, so that an idle moment in a loop nested inside the check does
        // not start it again.
        fReachedLoop = true;
        const HWND hwndFrame = PmQueryMainFrame();
        if (atLoop)
            atLoop(hwndFrame);
        if (endsItselfWithin.count() == 0) {
            WinPostMsg(hwndFrame, WM_CLOSE, 0, 0);
            return;
        }
        // WinPostMsg is safe from any thread, also once the window system has ended.
        backstop = std::thread([&, hwndFrame] {
            std::unique_lock lock(mutex);
            if (!ended.wait_for(lock, endsItselfWithin, [&] { return fEnded; })) {
                fClosed = true;
                WinPostMsg(hwndFrame, WM_CLOSE, 0, 0);
            }
        });
    });
    const int rc = RunPelmar(int(args.size()), argv.data());
    {
        std::lock_guard lock(mutex);
        fEnded = true;
    }
    ended.notify_all();
    // A backstop exists only if the program was left to end itself. After the join fClosed can be
    // read without the lock.
    if (backstop.joinable()) {
        backstop.join();
        fEndedItself = !fClosed;
    }
    PmSetMessageBoxHook({});
    PmSetIdleHook({});
    return rc;
}

std::vector<std::string> ProgramRun::texts() const
{
    std::vector<std::string> result;
    for (const Box& box : boxes)
        result.push_back(box.text);
    return result;
}

} // namespace testsupport
