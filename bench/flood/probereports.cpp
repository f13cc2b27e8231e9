/*
 * Owns a pipe on which a program reports events as lines of text, each with a time. A reader
 * thread cuts the stream into lines and appends the parsed ones to two lists, and the wait methods
 * search these under the same mutex. The caller gives writeEnd() to the program first, then calls
 * start(), then waits.
 */
#include "bench/flood/probereports.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <unistd.h>

ProbeReports::ProbeReports()
{
    int fds[2];
    // O_CLOEXEC keeps both ends out of unrelated children; a stray copy of the write end would
    // hold off the end of file that stops the reader.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    m_read = fds[0];
    m_write = fds[1];
}

ProbeReports::~ProbeReports()
{
    // Still open only if start() never ran, and then there is no reader to join.
    if (m_write >= 0)
        close(m_write);
    // The reader ends when every writer has gone (the program has ended).
    if (m_reader.joinable())
        m_reader.join();
    if (m_read >= 0)
        close(m_read);
}

void ProbeReports::start()
{
    // While this process held a write end, read would never return 0 and the destructor's join
    // would hang.
    close(m_write);
    m_write = -1;
    m_reader = std::thread([this] { read(); });
}

void ProbeReports::read()
{
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_read, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        // One read can bring part of a line or several lines; the unfinished rest stays in pending
        // for the next read.
        pending.append(buffer, size_t(n));
        size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            take(std::string_view(pending).substr(0, end));
            pending.erase(0, end + 1);
        }
    }
}

void ProbeReports::take(std::string_view line)
{
    const size_t space = line.find(' ');
    if (space == std::string_view::npos)
        return;
    const std::string_view what = line.substr(0, space);
    const std::string_view rest = line.substr(space + 1);
    long long ns = 0;
    // "text 1200 abc" gives the kind "text", the time 1200 and the text " abc", with its leading
    // space, because parsed.ptr stops right after the digits.
    const auto parsed = std::from_chars(rest.data(), rest.data() + rest.size(), ns);
    if (parsed.ec != std::errc())
        return;
    // The number counts nanoseconds from the steady clock's own epoch, so it compares directly
    // with Clock::now().
    const Clock::time_point t { std::chrono::duration_cast<Clock::duration>(
        std::chrono::nanoseconds(ns)) };
    std::lock_guard lock(m_mutex);
    if (what == "text")
        m_texts.push_back({ t, std::string(parsed.ptr, rest.data() + rest.size()) });
    else if (what == "answer")
        m_answers.push_back(t);
    m_arrived.notify_all();
}

std::optional<Clock::time_point> ProbeReports::waitText(
    std::string_view text, Clock::time_point since, std::chrono::milliseconds timeout)
{
    std::optional<Clock::time_point> found;
    std::unique_lock lock(m_mutex);
    // The condition is tested before the first sleep, so a matching report that has already
    // arrived is found at once. The search goes in order of arrival.
    m_arrived.wait_for(lock, timeout, [&] {
        for (const Report& r : m_texts) {
            if (r.t >= since && r.text.find(text) != std::string::npos) {
                found = r.t;
                return true;
            }
        }
        return false;
    });
    return found;
}

std::optional<Clock::time_point> ProbeReports::waitAnswer(
    Clock::time_point since, std::chrono::milliseconds timeout)
{
    std::optional<Clock::time_point> found;
    std::unique_lock lock(m_mutex);
    m_arrived.wait_for(lock, timeout, [&] {
        const auto it = std::find_if(
            m_answers.begin(), m_answers.end(), [&](Clock::time_point t) { return t >= since; });
        if (it != m_answers.end())
            found = *it;
        return found.has_value();
    });
    return found;
}
