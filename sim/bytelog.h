// The --log file: every chunk received from the line, with the time it arrived, written out at
// once so that nothing is lost when the station is killed.
#pragma once

#include <string>
#include <string_view>

namespace sim {

// Shows bytes as a quoted C-style string: printable ASCII as it is, \r \n \b \t and \\ \" by
// name, every other byte as \xHH. Every byte stays recognisable, NUL included.
std::string Escape(std::string_view bytes);

class ByteLog {
public:
    ByteLog() = default;
    ByteLog(const ByteLog&) = delete;
    ByteLog& operator=(const ByteLog&) = delete;
    ~ByteLog();

    // Creates or empties the file. Returns false with a message; the log stays closed then.
    bool Open(const std::string& path, std::string& error);

    // Writes one line "HH:MM:SS.mmm "bytes"" for a chunk received. Does nothing when closed.
    void Received(std::string_view bytes);

    // Writes one line "HH:MM:SS.mmm [event]" for something that is not data, such as a break.
    void Event(std::string_view what);

private:
    void Line(const std::string& text);
    int fd_ = -1;
};

} // namespace sim
