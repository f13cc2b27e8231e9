// What the window layer's probe reports about the program it runs in (PMPROBE_FD): text that
// reached the screen, and the screen catching up with input. Read from a pipe as it comes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

class ProbeReports {
public:
    ProbeReports();
    ~ProbeReports();
    ProbeReports(const ProbeReports&) = delete;
    ProbeReports& operator=(const ProbeReports&) = delete;

    bool ok() const { return m_read >= 0; }
    // The descriptor the program writes to; the caller passes it on to the program.
    int writeEnd() const { return m_write; }
    // Closes this process's copy of the write end, once the program has its own, and starts
    // reading.
    void start();

    // Waits for the first report after since of text on the screen that holds text; returns
    // its time, or nothing after the time-out.
    std::optional<Clock::time_point> waitText(
        std::string_view text, Clock::time_point since, std::chrono::milliseconds timeout);
    // Waits for the first answer to input after since.
    std::optional<Clock::time_point> waitAnswer(
        Clock::time_point since, std::chrono::milliseconds timeout);

private:
    struct Report {
        Clock::time_point t;
        std::string text;
    };
    void read();
    void take(std::string_view line);

    int m_read = -1;
    int m_write = -1;
    std::thread m_reader;
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<Report> m_texts;
    std::vector<Clock::time_point> m_answers;
};
