// What a terminal program on the X server shows, seen from outside as the user sees it: the X
// server's damage reports on the whole screen, and after each one the pixels of the text
// columns being looked for. Works for any program, with no help from it; a run shows one program
// at a time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

struct _XDisplay;

class ScreenWatch {
public:
    explicit ScreenWatch(const std::string& display);
    ~ScreenWatch();
    ScreenWatch(const ScreenWatch&) = delete;
    ScreenWatch& operator=(const ScreenWatch&) = delete;

    // Whether the server offers damage reports.
    bool ok() const { return m_events != nullptr; }

    // Waits until the screen has not changed for quiet since the call; false when that takes
    // over timeout.
    bool waitQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout);

    // The whole screen now, for calibrate.
    std::vector<uint32_t> grab();
    // Finds the text columns from a line of cCols characters that fill their cells (such as '#')
    // drawn between before and now. False when no such line is seen.
    bool calibrate(const std::vector<uint32_t>& before, int cCols);
    // The first column's middle and the cell's width, in pixels, as calibrate found them.
    double firstColumn() const { return m_x0; }
    double cellWidth() const { return m_cellWidth; }

    // Takes what the columns show now as their empty look; a column is then seen as drawn when
    // its middle differs from that.
    void takeBaselines(const std::vector<int>& columns);
    // Looks for characters in these columns, in this order, one after the other, from now on;
    // a column seen drawn before the one before it marks that one as missed.
    void watch(const std::vector<int>& columns);
    // Waits until every column watched so far is seen or missed, or the time-out; returns each
    // one's time (nothing: missed or not seen) and stops watching.
    std::vector<std::optional<Clock::time_point>> collect(std::chrono::milliseconds timeout);

private:
    void run();
    bool drawn(int column);
    void look(Clock::time_point t);
    std::vector<uint32_t> strip(_XDisplay* display, int column);

    _XDisplay* m_events = nullptr; // the watcher thread's connection
    _XDisplay* m_grabs = nullptr; // the caller's
    int m_damageEvent = 0;
    unsigned long m_damage = 0;
    int m_width = 0;
    int m_height = 0;
    int m_stopFd = -1;
    std::thread m_thread;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    Clock::time_point m_lastDamage;
    double m_x0 = 0; // middle of the first column's cell
    double m_cellWidth = 0;
    std::vector<int> m_baselineColumns;
    std::vector<std::vector<uint32_t>> m_baselines;
    std::vector<int> m_watched;
    std::vector<std::optional<Clock::time_point>> m_seen;
    size_t m_next = 0; // first watched column not yet seen
};
