/*
 * Times when chosen text columns change on an X screen. A watcher thread sleeps until the server
 * reports damage or the stop descriptor is written, stamps each report and passes it to look,
 * which compares the awaited columns with their baselines. The caller works over a second
 * connection, in this order: grab and calibrate for the cell geometry, takeBaselines, watch, then
 * collect. m_mutex guards the lists and times both threads use, and m_changed wakes waiters after
 * each look.
 */
#include "bench/flood/screenwatch.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// Gives one value per pixel, row after row, or an empty vector when the server refuses the image;
// callers notice that by comparing sizes.
std::vector<uint32_t> Pixels(Display* display, int x, int y, int width, int height)
{
    std::vector<uint32_t> pixels;
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, unsigned(width),
        unsigned(height), AllPlanes, ZPixmap);
    if (!image)
        return pixels;
    pixels.resize(size_t(width) * size_t(height));
    for (int row = 0; row < height; ++row) {
        // Rows are copied one at a time because bytes_per_line may include padding; other pixel
        // sizes go through the slower XGetPixel.
        if (image->bits_per_pixel == 32) {
            std::memcpy(&pixels[size_t(row) * size_t(width)],
                image->data + ptrdiff_t(row) * image->bytes_per_line, size_t(width) * 4);
            continue;
        }
        for (int col = 0; col < width; ++col)
            pixels[size_t(row) * size_t(width) + size_t(col)]
                = uint32_t(XGetPixel(image, col, row));
    }
    XDestroyImage(image);
    return pixels;
}

} // namespace

ScreenWatch::ScreenWatch(const std::string& display)
{
    m_events = XOpenDisplay(display.c_str());
    m_grabs = XOpenDisplay(display.c_str());
    int error = 0;
    // A null m_events is what ok() reports as failure; no thread starts then, and the destructor
    // still closes m_grabs.
    if (!m_events || !m_grabs || !XDamageQueryExtension(m_events, &m_damageEvent, &error)) {
        if (m_events)
            XCloseDisplay(m_events);
        m_events = nullptr;
        return;
    }
    m_width = DisplayWidth(m_events, DefaultScreen(m_events));
    m_height = DisplayHeight(m_events, DefaultScreen(m_events));
    // NonEmpty reports only the change from no damage to some, so run must empty the region before
    // another event can come.
    m_damage = XDamageCreate(m_events, DefaultRootWindow(m_events), XDamageReportNonEmpty);
    XFlush(m_events);
    m_lastDamage = Clock::now();
    m_stopFd = eventfd(0, EFD_CLOEXEC);
    m_thread = std::thread([this] { run(); });
}

ScreenWatch::~ScreenWatch()
{
    if (m_thread.joinable()) {
        const uint64_t one = 1;
        if (::write(m_stopFd, &one, sizeof one) == sizeof one)
            m_thread.join();
        else
            m_thread.detach();
    }
    if (m_stopFd >= 0)
        close(m_stopFd);
    if (m_events) {
        XDamageDestroy(m_events, m_damage);
        XCloseDisplay(m_events);
    }
    if (m_grabs)
        XCloseDisplay(m_grabs);
}

void ScreenWatch::run()
{
    for (;;) {
        // Xlib's own queue is drained before poll: events already read from the socket would not
        // make it readable again.
        while (XPending(m_events)) {
            XEvent event;
            XNextEvent(m_events, &event);
            if (event.type != m_damageEvent + XDamageNotify)
                continue;
            // Stamped before the pixels are fetched, so that the fetch does not count as latency.
            const auto t = Clock::now();
            // Emptied before looking, so that drawing during the look raises a new event instead
            // of being lost.
            XDamageSubtract(m_events, m_damage, None, None);
            look(t);
        }
        pollfd pfds[2] = { { ConnectionNumber(m_events), POLLIN, 0 }, { m_stopFd, POLLIN, 0 } };
        if (poll(pfds, 2, -1) < 0 || pfds[1].revents)
            return;
    }
}

// With cells of 9 pixels and m_x0 at 4.5, column 2 starts at 4.5 + 18 - 1.5 = 21 and covers pixels
// 21 to 23 of the cell 18 to 26. The strip is as high as the screen, since the text's row is not
// known. Empty when it would leave the screen sideways.
std::vector<uint32_t> ScreenWatch::strip(Display* display, int column)
{
    // The middle third of the cell: a neighbour's glyph never reaches it.
    const int width = std::max(1, int(m_cellWidth / 3));
    const int x = int(std::lround(m_x0 + column * m_cellWidth - width / 2.0));
    if (x < 0 || x + width > m_width)
        return {};
    return Pixels(display, x, 0, width, m_height);
}

bool ScreenWatch::drawn(int column)
{
    const auto it = std::find(m_baselineColumns.begin(), m_baselineColumns.end(), column);
    if (it == m_baselineColumns.end())
        return false;
    const std::vector<uint32_t>& baseline = m_baselines[size_t(it - m_baselineColumns.begin())];
    const std::vector<uint32_t> now = strip(m_events, column);
    // Sizes differ when one of the two grabs failed; that counts as not drawn.
    if (now.size() != baseline.size())
        return false;
    size_t cDiffer = 0;
    for (size_t i = 0; i < now.size(); ++i)
        cDiffer += now[i] != baseline[i];
    return cDiffer >= 2;
}

void ScreenWatch::look(Clock::time_point t)
{
    std::lock_guard lock(m_mutex);
    m_lastDamage = t;
    // The next column, or one of the two after it should the next never have been shown.
    for (size_t i = m_next; i < m_watched.size() && i < m_next + 3; ++i) {
        if (!drawn(m_watched[i]))
            continue;
        m_seen[i] = t;
        m_next = i + 1;
        break;
    }
    // Notified even when no column was seen, because waitQuiet depends on m_lastDamage alone.
    m_changed.notify_all();
}

bool ScreenWatch::waitQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout)
{
    // Counted from the call at the earliest: what was asked for just before has not been drawn.
    const auto since = Clock::now();
    const auto deadline = since + timeout;
    std::unique_lock lock(m_mutex);
    for (;;) {
        const auto now = Clock::now();
        const auto last = std::max(since, m_lastDamage);
        if (now - last >= quiet)
            return true;
        if (now >= deadline)
            return false;
        // Sleeps until the quiet would be complete or the deadline; damage in between moves last,
        // and the loop works out the new end.
        m_changed.wait_until(lock, std::min(deadline, last + quiet));
    }
}

std::vector<uint32_t> ScreenWatch::grab()
{
    return Pixels(m_grabs, 0, 0, m_width, m_height);
}

bool ScreenWatch::calibrate(const std::vector<uint32_t>& before, int cCols)
{
    const std::vector<uint32_t> after = grab();
    if (after.size() != before.size() || after.empty())
        return false;
    // The pixel row where the changes span the farthest: one through the line's glyphs.
    int bestFirst = 0;
    int bestLast = -1;
    for (int y = 0; y < m_height; ++y) {
        int first = -1;
        int last = -1;
        for (int x = 0; x < m_width; ++x) {
            const size_t i = size_t(y) * size_t(m_width) + size_t(x);
            if (after[i] == before[i])
                continue;
            if (first < 0)
                first = x;
            last = x;
        }
        // Starting from a span of -1, even a single changed pixel is accepted; of equally wide
        // rows the topmost stays.
        if (first >= 0 && last - first > bestLast - bestFirst) {
            bestFirst = first;
            bestLast = last;
        }
    }
    // Changes from pixel 2 to 641 with 64 columns give 640 / 64 = 10 pixels a cell and a first
    // middle at 7. Without changes the width is 0 and is refused below.
    const double cellWidth = double(bestLast - bestFirst + 1) / cCols;
    if (cellWidth < 3)
        return false;
    std::lock_guard lock(m_mutex);
    m_cellWidth = cellWidth;
    m_x0 = bestFirst + cellWidth / 2;
    return true;
}

void ScreenWatch::takeBaselines(const std::vector<int>& columns)
{
    // Fetched before locking, so the watcher is not held up; a failed strip is kept as an empty
    // entry to stay in step with its column.
    std::vector<std::vector<uint32_t>> baselines;
    for (const int column : columns)
        baselines.push_back(strip(m_grabs, column));
    std::lock_guard lock(m_mutex);
    m_baselineColumns = columns;
    m_baselines = std::move(baselines);
}

void ScreenWatch::watch(const std::vector<int>& columns)
{
    std::lock_guard lock(m_mutex);
    // Appends, so columns can be added while earlier ones are still awaited; m_next stays valid.
    m_watched.insert(m_watched.end(), columns.begin(), columns.end());
    m_seen.resize(m_watched.size());
}

std::vector<std::optional<Clock::time_point>> ScreenWatch::collect(
    std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    // Returns at once when nothing is watched; after a time-out, the entries not seen are simply
    // empty.
    m_changed.wait_for(lock, timeout, [this] { return m_next >= m_watched.size(); });
    std::vector<std::optional<Clock::time_point>> seen = std::move(m_seen);
    m_watched.clear();
    m_seen.clear();
    m_next = 0;
    return seen;
}
