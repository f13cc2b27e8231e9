// What the handle table holds: one open file or device with its reads, writes and driver
// requests. Each kind of device (a file or pipe, a tty, a network port) implements what it
// has; a request it does not have fails with ERROR_BAD_COMMAND. Internal to the layer.
#pragma once

#include "platform/dos/dosdevice.h"

#include <atomic>
#include <chrono>
#include <memory>

struct pollfd;

namespace dosdev {

// Line control as the serial driver's request carries it.
struct LineControl {
    BYTE bDataBits; // 5-8
    BYTE bParity; // 0 none, 1 odd, 2 even, 3 mark, 4 space
    BYTE bStopBits; // 0 one, 1 one and a half, 2 two
    BYTE bTransBreak; // nonzero: hold a break
};

// The bit rates a driver reports.
struct BitRates {
    ULONG ulCurrent;
    BYTE bFraction;
    ULONG ulLowest;
    ULONG ulHighest;
};

class Device {
public:
    // Takes the two eventfds: wakeFd is signalled once by Close, settingsFd whenever the
    // settings a waiting read follows change.
    Device(int wakeFd, int settingsFd, ULONG type);
    // Closes the eventfds; a device closes its own descriptors in its destructor.
    virtual ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // HANDTYPE_* with the HANDTYPE_NETWORK flag where it applies.
    ULONG Type() const { return type_; }

    // Reads at most cb (> 0) bytes, waiting as the device's rules say. A hang-up or a close is
    // an error, never 0 bytes. Any thread; *pcbActual holds what was handed over.
    virtual APIRET Read(BYTE* pb, ULONG cb, PULONG pcbActual) = 0;
    // Writes all bytes, waiting at most the device's write time-out; *pcbActual is the count
    // written. Any thread.
    virtual APIRET Write(const BYTE* pb, ULONG cb, PULONG pcbActual) = 0;

    // Serial driver requests. Window thread in the program, any thread in tests; the device is
    // unchanged when one fails, unless the request says otherwise.
    virtual APIRET GetDcb(DCBINFO& dcb);
    virtual APIRET SetDcb(const DCBINFO& dcb);
    virtual APIRET SetLineControl(const LineControl& line);
    virtual APIRET SetBitRate(ULONG ulRate, BYTE bFraction);
    virtual APIRET GetBitRates(BitRates& rates);
    virtual APIRET SetBreak(bool fOn);
    // Throws away what was received (fInput) or what waits to be sent.
    virtual APIRET Flush(bool fInput);
    // The modem status byte (MODEM_* bits).
    virtual APIRET GetModemInput(BYTE& bStatus);
    // Bytes received that had to be dropped before the first read, and forgets them (0 for a
    // device that drops none).
    virtual APIRET TakeLostInput(ULONG& cbLost);
    // The bytes written that have not yet gone out of the port (at most 0xFFFF counted).
    virtual APIRET GetOutputQueue(ULONG& cbQueued);

    // File requests (platform/dos/dosfile.h); a device that is no regular file fails them with
    // ERROR_SEEK_ON_DEVICE (Seek) or ERROR_BAD_COMMAND.
    virtual APIRET Seek(long long llOffset, int whence, long long& llNew);
    virtual APIRET Sync();
    // Whether the file has lost its last name while open.
    virtual APIRET QueryGone(bool& fGone);

    // Marks the device closed and wakes every wait on it; reads and writes fail from now on.
    // The descriptors stay open until the last reference goes. Any thread, once.
    void Close();
    bool Closed() const { return closed_; }

protected:
    enum class Wait { Ready, TimedOut, Closed, Settings, Failed };

    // Waits until fd is ready for events (or reports a hang-up or an error), the device is
    // closed, its settings change (fWatchSettings), or msTimeout passes (negative: no limit).
    Wait WaitFor(int fd, short events, int msTimeout, bool fWatchSettings = false) const;
    // The same until the steady clock reaches deadline, to the microsecond.
    Wait WaitUntil(int fd, short events, std::chrono::steady_clock::time_point deadline,
        bool fWatchSettings) const;
    // Wakes a read that waits, so that it takes the new settings.
    void SettingsChanged() const;

private:
    // What a wait's poll result says; n is what poll returned.
    Wait Outcome(int n, const pollfd* pfds) const;

    const int wakeFd_;
    const int settingsFd_;
    const ULONG type_;
    std::atomic<bool> closed_ { false };
};

using Ref = std::shared_ptr<Device>;

// A regular file, a pipe or a character device that is no tty: reads and writes as the
// descriptor gives them (0 bytes at a file's end), no driver requests. Takes fd.
Ref MakeStream(int fd, int wakeFd, int settingsFd, ULONG type);

// A driver time-out counts hundredths of a second, and 0 still means one of them.
inline int TimeoutMs(USHORT usHundredths)
{
    return (int(usHundredths) + 1) * 10;
}

} // namespace dosdev
