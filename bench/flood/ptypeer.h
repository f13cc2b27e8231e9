// The command station's end of a serial line: the master side of a pseudo-terminal, written as
// fast as the pty takes it or paced like a real line.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

class PtyPeer {
public:
    // A new pair. In packet mode the master also reports the slave's flushes (TIOCPKT), which is
    // how the end of the program's break is seen: a pty carries no real break.
    explicit PtyPeer(bool fPacketMode);
    ~PtyPeer();
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    bool ok() const { return m_master >= 0; }
    const std::string& slavePath() const { return m_slavePath; }

    // Opens the slave in raw mode (as a terminal program sets its port), for a program that
    // reads it as its standard input. Returns the descriptor or -1.
    int openRawSlave() const;

    // Reads and discards whatever the slave's side writes, on a thread of its own, and notes the
    // flushes (packet mode only).
    void startListening();
    // Waits until the slave has flushed its output and then its input: the end of a break.
    bool waitForBreakEnd(std::chrono::milliseconds timeout);

    // Writes all of text as fast as the pty takes it. Returns the time just before the first
    // byte was written; false in *pOk when a write failed.
    Clock::time_point writeAll(std::string_view text, bool* pOk);
    // Writes text in writes of cbWrite bytes, each when a line of bytesPerSecond would have
    // delivered it (late writes catch up, one write at a time). Returns the start. With marks
    // (ascending offsets into text), onMark(i) runs just before the write that carries marks[i].
    Clock::time_point writePaced(std::string_view text, size_t cbWrite, double bytesPerSecond,
        bool* pOk, const std::vector<size_t>* pMarks = nullptr,
        const std::function<void(size_t)>& onMark = {});

private:
    void listen();

    int m_master = -1;
    bool m_packetMode = false;
    int m_stopFd = -1;
    std::string m_slavePath;
    std::thread m_listener;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_outputFlushed = false;
    int m_breaksEnded = 0;
};
