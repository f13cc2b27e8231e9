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

    // The peer goes away: closes the master, so the slave side sees a hang-up.
    void hangUp();

    // Puts the master into packet mode, where the slave side's flushes show: a pty carries no
    // break, and the output and input flushes that end one are what the peer sees of it.
    // receive() keeps returning the data alone.
    void watchFlushes();

    // Reads until the slave side has flushed its output and then its input; false when that does
    // not happen within the time-out. Data read meanwhile is dropped. Needs watchFlushes().
    bool receiveBreak(std::chrono::milliseconds timeout = std::chrono::seconds(5));

    // Reads the slave's settings through the master (a pty master answers for its slave).
    PtyLine line() const;

private:
    // One read from the master; in packet mode its status byte goes to *pStatus (0 for data).
    long readPacket(char* pch, size_t cch, unsigned char* pStatus);

    int m_master = -1;
    bool m_fPacket = false;
    std::string m_slavePath;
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
