/*
 * Measures how promptly the calling thread dispatches messages. The constructor makes a zero-sized
 * window there and starts a second thread, which posts to it, sleeps in short steps until Proc
 * sets s_answered, and keeps the longest round trip. The thread has to end before the window is
 * destroyed, which is why the destructor calls stop() first.
 */
#include "support/answerwatch.h"

#include <algorithm>
#include <chrono>

namespace testsupport {

namespace {

constexpr ULONG UM_ANSWER = WM_USER + 77;

} // namespace

AnswerWatch::AnswerWatch(HAB hab)
{
    using namespace std::chrono_literals;
    WinRegisterClass(hab, "TestAnswerWatch", Proc, 0, 0);
    m_hwnd = WinCreateWindow(
        HWND_DESKTOP, "TestAnswerWatch", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 0, nullptr, nullptr);
    m_thread = std::thread([this] {
        while (!m_stop) {
            const auto posted = std::chrono::steady_clock::now();
            // Cleared before the post: afterwards, it could wipe out a quick answer and leave the
            // loop waiting.
            s_answered = false;
            WinPostMsg(m_hwnd, UM_ANSWER, 0, 0);
            while (!s_answered && !m_stop)
                std::this_thread::sleep_for(200us);
            const auto took = std::chrono::steady_clock::now() - posted;
            m_longest = std::max<long>(m_longest, long(took / 1ms));
            std::this_thread::sleep_for(5ms);
        }
    });
}

AnswerWatch::~AnswerWatch()
{
    stop();
    WinDestroyWindow(m_hwnd);
}

void AnswerWatch::stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

MRESULT AnswerWatch::Proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == UM_ANSWER)
        s_answered = true;
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

} // namespace testsupport
