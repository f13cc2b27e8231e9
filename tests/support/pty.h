// Real pseudo-terminal pairs for the serial tests: the program opens the slave by its path, the
// test plays the command station on the master side. Never a real serial device.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace testsupport {

// The slave's line settings as the kernel holds them.
struct PtyLine {
    unsigned long ulRate;
    int cDataBits;
    bool fParity;
    bool fTwoStopBits;
    bool fHardwareHandshake;
};

class PtyPair {
public:
    PtyPair(); // fails the test when no pty can be had
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& slavePath() const { return m_slavePath; }

    // The peer sends: writes all bytes to the master.
    void send(std::string_view bytes);

    // What the peer receives: reads from the master until count bytes have come or nothing
    // more arrives for the quiet time.
    std::string receive(size_t count, std::chrono::milliseconds quiet = std::chrono::seconds(2));

    // Puts the master into packet mode, where it also learns of the slave's flushes, as the
    // simulator does: a pty carries no break, and the program ends its break sequence with an
    // output flush followed by an input flush. receive() goes on giving the data alone.
    void watchBreaks();

    // Reads (keeping the data for receive()) until the peer has seen count breaks since the
    // pair was made, or the time-out passes. Returns the number seen.
    int waitForBreaks(int count, std::chrono::milliseconds timeout);

    // The peer goes away: closes the master, so the slave side sees a hang-up.
    void hangUp();

    // Reads the slave's settings through the master (a pty master answers for its slave).
    PtyLine line() const;

private:
    // One read from the master into m_pending; false when nothing came within the time.
    bool readOnce(std::chrono::milliseconds wait, size_t cbMax);

    int m_master = -1;
    std::string m_slavePath;
    bool m_packets = false;
    bool m_outputFlushed = false;
    int m_breaks = 0;
    std::string m_pending; // data read while waiting for breaks, not yet received
};

// The tty's exclusive flag (TIOCGEXCL), seen through a descriptor of the caller's own (root
// opens a flagged tty); -1 when it cannot be seen.
int ExclusiveFlag(const std::string& path);

// A symbolic link in a fresh temporary folder, removed with the folder at the end: a device name
// that stays the same while the pty behind it is replaced, like an adapter plugged in again.
class DeviceLink {
public:
    DeviceLink();
    ~DeviceLink();
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

    const std::string& path() const { return m_link; }
    void pointTo(const std::string& target);

private:
    std::string m_dir;
    std::string m_link;
};

} // namespace testsupport
