// What the terminal on the other side set on the line. A pty ignores bit rate and format, but
// its termios is shared by both sides, so the station can show what the terminal asked for.
#pragma once

#include <string>

namespace sim {

// Describes the line settings of the pty slave fd, e.g. "19200 bit/s 8N2, CTS/RTS flow
// control". Returns an empty string when they cannot be read.
std::string DescribeLine(int fd);

} // namespace sim
