/*
 * Writes a time-stamped text log of received bytes and events. Received and Event each build a
 * whole line and pass it to Line, which writes it to the descriptor that Open stored and the
 * destructor closes. Escape keeps line breaks in the received bytes from splitting an entry. After
 * a failed Open, entries are silently dropped.
 */
#include "sim/bytelog.h"

#include "sim/sys.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>

namespace sim {

namespace {

std::string Now()
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local {};
    localtime_r(&now.tv_sec, &local);
    char text[32];
    // Whole milliseconds, cut rather than rounded: 1,999,999 ns gives .001.
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03ld", local.tm_hour, local.tm_min,
        local.tm_sec, now.tv_nsec / 1'000'000);
    return text;
}

} // namespace

std::string Escape(std::string_view bytes)
{
    std::string text = "\"";
    for (char c : bytes) {
        // Unsigned, so that bytes from 0x80 up don't turn negative where char is signed: 0xFF must
        // come out as \xFF.
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
        case '\r':
            text += "\\r";
            break;
        case '\n':
            text += "\\n";
            break;
        case '\b':
            text += "\\b";
            break;
        case '\t':
            text += "\\t";
            break;
        case '\\':
            text += "\\\\";
            break;
        case '"':
            text += "\\\"";
            break;
        default:
            if (byte >= 0x20 && byte < 0x7F) {
                text += c;
            } else {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", byte);
                text += hex;
            }
        }
    }
    return text + "\"";
}

ByteLog::~ByteLog()
{
    if (fd_ >= 0)
        sys::Close(fd_);
}

bool ByteLog::Open(const std::string& path, std::string& error)
{
    // O_TRUNC empties an existing log, so each successful open starts afresh.
    fd_ = sys::Open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        error = "open " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void ByteLog::Received(std::string_view bytes)
{
    Line(Now() + " " + Escape(bytes) + "\n");
}

void ByteLog::Event(std::string_view what)
{
    // Brackets mark an event, quotes received bytes; the event's text goes in unescaped.
    Line(Now() + " [" + std::string(what) + "]\n");
}

void ByteLog::Line(const std::string& text)
{
    if (fd_ >= 0)
        sys::WriteAll(fd_, text.data(), text.size());
}

} // namespace sim
