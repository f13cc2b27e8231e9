// The station's end of the line: a pseudo-terminal pair, with the master in packet mode so that
// the flushes of the other side can be seen, and an optional stable link to the slave.
#pragma once

#include <string>

namespace sim {

struct Pty {
    int master = -1; // non-blocking, packet mode
    int slave = -1; // held open and never read, see OpenPty
    std::string slavePath;
};

// Opens a pty pair: master non-blocking in packet mode, slave in raw mode (8N1, no echo,
// CLOCAL|CREAD). Keeps one slave descriptor open without any lock, so that the master never
// sees a hang-up while the terminal on the other side closes and reopens the device, and that
// terminal can still open it exclusively. Returns false with a message and nothing left open.
bool OpenPty(Pty& pty, std::string& error);

void ClosePty(Pty& pty);

// Points linkPath at target by creating a symbolic link beside it and renaming it into place,
// so the link never dangles half-made. Replaces an existing symbolic link, never any other
// kind of file. Returns false with a message; linkPath is unchanged then.
bool MakeLink(const std::string& linkPath, const std::string& target, std::string& error);

// Removes linkPath when it is still a symbolic link to target (another station may have taken
// the name over since).
void RemoveLink(const std::string& linkPath, const std::string& target);

// Watches the control bytes of packet mode for the end of a break sequence. The terminal flushes
// its output and then its input after a break; a pty carries no break itself, so that pair
// of flushes stands for it. An input flush alone (a tcsetattr with TCSAFLUSH) is no break.
class BreakDetector {
public:
    // Takes the status byte of a control packet; returns true when it completes a break.
    bool Status(unsigned char status);

private:
    bool outputFlushed_ = false;
};

} // namespace sim
