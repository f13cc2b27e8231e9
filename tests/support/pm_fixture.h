// The window system for tests: started before each test and ended after it, with helpers that
// dispatch messages for a bounded time and a window that records what it receives.
#pragma once

#include "platform/pm/pmwin.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

struct RecordedMsg {
    HWND hwnd;
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
};

// Starts the window system and the queue in SetUp and ends them in TearDown; message-box and
// alarm hooks are reset so that a box never blocks a test (they answer MBID_OK and are counted).
class PmFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    HAB hab = 0;
    HMQ hmq = 0;

    // What the hooks saw: one entry per message box, and the alarms rung.
    struct Box {
        std::string text;
        std::string caption;
        ULONG flStyle;
    };
    std::vector<Box> boxes;
    std::vector<ULONG> alarms;
};

// Dispatches queued messages (WinPeekMsg + WinDispatchMsg) until pred is true or the time-out
// passes; returns the last value of pred. Window thread only.
bool PumpUntil(
    const std::function<bool()>& pred, std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Dispatches whatever arrives during the given time.
void PumpFor(std::chrono::milliseconds duration);

// A window of a class of its own whose procedure appends every message it receives (after
// WM_CREATE) to the log, then passes it to WinDefWindowProc. A log destroys the recorder windows
// still writing to it when it goes, so a test may leave them to it.
class MessageLog {
public:
    MessageLog() = default;
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;
    ~MessageLog();
    void add(const RecordedMsg& m);
    std::vector<RecordedMsg> all() const;
    std::vector<RecordedMsg> only(ULONG msg) const;
    void clear();

private:
    friend HWND CreateRecorderWindow(MessageLog*, HWND, ULONG);
    mutable std::mutex m_mutex;
    std::vector<RecordedMsg> m_msgs;
    std::vector<HWND> m_windows;
};
HWND CreateRecorderWindow(MessageLog* pLog, HWND hwndParent = HWND_DESKTOP, ULONG id = 0);

} // namespace testsupport
