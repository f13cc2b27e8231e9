// What every serial port shares, whatever carries its bytes: the device control block with its
// time-outs and read modes, the receive queue, and the rules by which reads wait and writes
// give up. A tty and a network port supply how bytes come in and go out. Internal to the layer.
#pragma once

#include "platform/dos/internal/devices/dosdevbase.h"

#include <array>
#include <chrono>
#include <mutex>

namespace dosdev {

class SerialDevice : public Device {
public:
    // Takes fd, the port's descriptor (non-blocking), and closes it in the destructor.
    SerialDevice(int fd, int wakeFd, int settingsFd, ULONG type, const DCBINFO& dcb);
    ~SerialDevice() override;

    // Waits as the device control block says: a normal read fills the buffer unless the line
    // stays quiet for the read time-out, wait-for-something returns once bytes are there (or
    // with 0 bytes after the time-out), no-wait returns what is there. Settings that change
    // while a read waits are taken at once.
    APIRET Read(BYTE* pb, ULONG cb, PULONG pcbActual) override;
    // Writes everything with the time-out counted from the last progress, none when the
    // block asks for no write time-out.
    APIRET Write(const BYTE* pb, ULONG cb, PULONG pcbActual) override;

    // The block as last set (the tty adds what its driver really does).
    APIRET GetDcb(DCBINFO& dcb) override;
    // Empties the receive queue together with the device's input (FlushInput), or the device's
    // output (FlushOutput).
    APIRET Flush(bool fInput) override;
    // What the descriptor's output queue holds (TIOCOUTQ, which a socket answers too).
    APIRET GetOutputQueue(ULONG& cbQueued) override;

protected:
    // One read of the device into pb: the count of data bytes, 0 for a hang-up, or -1 with
    // errno set (EAGAIN: none there yet). Reading thread, under the receive queue's lock.
    virtual long Fill(BYTE* pb, size_t cb) = 0;
    // Throws away what the device has received and not yet handed over. Under the receive
    // queue's lock, so that no read takes bytes from before the flush in between.
    virtual bool FlushInput() = 0;
    virtual bool FlushOutput() = 0;
    // One write to the descriptor, as write(2) answers.
    virtual long WriteRaw(const BYTE* pb, size_t cb);
    // What a read that found nothing waits for on the descriptor before it fills again
    // (poll(2) events): input, unless the device must first send something of its own.
    virtual short InputEvents();

    // Writes cb bytes of pb to the descriptor, waiting at most the write time-out for each
    // step of progress; cbSent is what went out, also on failure.
    APIRET SendAll(const BYTE* pb, size_t cb, size_t& cbSent);

    // Stores the block, wakes a waiting read so that it takes it.
    void StoreDcb(const DCBINFO& dcb);
    DCBINFO StoredDcb();

    const int fd;

private:
    size_t Dequeue(BYTE* pb, size_t cb);
    long Receive(BYTE* pb, size_t cb);
    void NoteReturn(ULONG cbShort);
    Wait GatherAfterTrickle();

    // The device control block as last set: time-outs, modes and special characters. Read by
    // reads and writes on any thread, written by the driver requests on the window thread.
    std::mutex mutex_;
    DCBINFO dcb_;

    // A receive queue, as the platform's driver keeps one: what one read of the device brought
    // beyond the caller's request, handed out by the next requests. Touched by reads and by the
    // input flush, under rxMutex_.
    std::mutex rxMutex_;
    std::array<BYTE, 4096> abRx_ {};
    size_t iRxFirst_ = 0;
    size_t iRxEnd_ = 0;
    // When a read last returned, and when one last handed over only a trickle (see Read).
    std::chrono::steady_clock::time_point tReturned_ {};
    std::chrono::steady_clock::time_point tTrickle_ {};
};

} // namespace dosdev
