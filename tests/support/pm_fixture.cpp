/*
 * Starts and ends the window system around each test, pumps its messages and records what a window
 * receives. PumpUntil drains the queue through PumpFor between looks at its predicate. A recorder
 * window finds its MessageLog in a map that is filled at WM_CREATE and cleared at WM_DESTROY,
 * while the log keeps a list of its windows to destroy.
 */
#include "support/pm_fixture.h"

#include <map>

#include "seams/pmtest.h"
#include "support/wait.h"

namespace testsupport {

namespace {
HAB PumpHab()
{
    return WinQueryAnchorBlock(HWND_DESKTOP);
}
} // namespace

void PmFixture::SetUp()
{
    hab = WinInitialize(0);
    ASSERT_NE(hab, 0u) << "window system did not start";
    hmq = WinCreateMsgQueue(hab, 0);
    ASSERT_NE(hmq, 0u);
    PmSetMessageBoxHook([this](HWND, PCSZ pszText, PCSZ pszCaption, ULONG, ULONG flStyle) {
        boxes.push_back(Box { pszText ? pszText : "", pszCaption ? pszCaption : "", flStyle });
        return MBID_OK;
    });
    PmSetAlarmHook([this](HWND, ULONG rgfType) { alarms.push_back(rgfType); });
}

void PmFixture::TearDown()
{
    // The hooks capture this fixture, so they must not outlast it. The idle hook is not set in
    // SetUp, but a test may have installed one.
    PmSetMessageBoxHook({});
    PmSetAlarmHook({});
    PmSetIdleHook({});
    // GoogleTest calls TearDown even when an ASSERT ended SetUp early, so either handle may still
    // be 0.
    if (hmq)
        WinDestroyMsgQueue(hmq);
    if (hab)
        WinTerminate(hab);
}

bool PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout)
{
    return WaitUntil(pred, timeout, [] { PumpFor(std::chrono::milliseconds(0)); });
}

void PumpFor(std::chrono::milliseconds duration)
{
    const auto deadline = std::chrono::steady_clock::now() + duration;
    QMSG qmsg;
    // The body runs at least once, so a duration of 0 still drains the queue, as PumpUntil needs.
    // A WM_QUIT is removed without being dispatched and does not end the pumping.
    do {
        while (WinPeekMsg(PumpHab(), &qmsg, 0, 0, 0, PM_REMOVE)) {
            if (qmsg.msg != WM_QUIT)
                WinDispatchMsg(PumpHab(), &qmsg);
        }
    } while (std::chrono::steady_clock::now() < deadline);
}

MessageLog::~MessageLog()
{
    // Destroying a window brings WM_DESTROY to RecorderProc, which adds it to this log, so m_mutex
    // must not be held here.
    for (HWND hwnd : m_windows)
        if (WinIsWindow(PumpHab(), hwnd))
            WinDestroyWindow(hwnd);
}

void MessageLog::add(const RecordedMsg& m)
{
    std::lock_guard lock(m_mutex);
    m_msgs.push_back(m);
}

std::vector<RecordedMsg> MessageLog::all() const
{
    std::lock_guard lock(m_mutex);
    return m_msgs;
}

std::vector<RecordedMsg> MessageLog::only(ULONG msg) const
{
    std::lock_guard lock(m_mutex);
    std::vector<RecordedMsg> r;
    for (const auto& m : m_msgs)
        if (m.msg == msg)
            r.push_back(m);
    return r;
}

void MessageLog::clear()
{
    std::lock_guard lock(m_mutex);
    m_msgs.clear();
}

namespace {

constexpr PCSZ kRecorderClass = "PmTestRecorder";

// The recorder keeps its log outside the window words, so that a test may put into window
// word 0 what the program keeps there (the view's record, for instance).
std::map<HWND, MessageLog*>& RecorderLogs()
{
    static std::map<HWND, MessageLog*> logs;
    return logs;
}

MRESULT RecorderProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_CREATE) {
        // mp1 carries the pLog given to WinCreateWindow. Messages that come before this entry
        // exists are not recorded.
        RecorderLogs()[hwnd] = static_cast<MessageLog*>(PVOIDFROMMP(mp1));
        return 0;
    }
    const auto it = RecorderLogs().find(hwnd);
    if (it != RecorderLogs().end())
        it->second->add(RecordedMsg { hwnd, msg, mp1, mp2 });
    // Erased only after the message was added, so WM_DESTROY is in the log, and a later window
    // with the same handle cannot reach an old log.
    if (msg == WM_DESTROY && it != RecorderLogs().end())
        RecorderLogs().erase(it);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

} // namespace

HWND CreateRecorderWindow(MessageLog* pLog, HWND hwndParent, ULONG id)
{
    if (!WinRegisterClass(PumpHab(), kRecorderClass, RecorderProc, 0, sizeof(PVOID)))
        return 0;
    HWND hwnd = WinCreateWindow(
        hwndParent, kRecorderClass, "", 0, 0, 0, 100, 100, hwndParent, HWND_TOP, id, pLog, nullptr);
    if (hwnd)
        pLog->m_windows.push_back(hwnd);
    return hwnd;
}

} // namespace testsupport
