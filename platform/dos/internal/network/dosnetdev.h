// The network port as a device of the handle table: a connected TCP socket, with or without
// Telnet and RFC 2217 on it. Internal to the layer.
#pragma once

#include "platform/dos/internal/devices/dosserial.h"
#include "platform/dos/internal/network/dostelnet.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>

namespace dosdev {

class NetDevice final : public SerialDevice {
public:
    // Takes fd, a connected non-blocking socket.
    NetDevice(int fd, int wakeFd, int settingsFd, bool fTelnet);

    // Greets the server and waits, until deadline, for it to agree to the com-port option;
    // then asks it to report the modem lines. The newest data that arrives meanwhile, up to a
    // receive queue's worth, is kept for the first read. Returns 0, ERROR_NOT_TELNET (nothing
    // of Telnet came), ERROR_BAD_NET_RESP (refused, or Telnet without an answer),
    // ERROR_CONNECTION_CLOSED, ERROR_CONNECTION_RESET, ERROR_INTERRUPT (the program ends) or
    // another error of the connection. Before the device is entered in the handle table.
    APIRET Negotiate(std::chrono::steady_clock::time_point deadline);

    // Escapes the data for Telnet; *pcbActual counts the caller's bytes.
    APIRET Write(const BYTE* pb, ULONG cb, PULONG pcbActual) override;

    // The block is kept; over RFC 2217 its flow control and its DTR and RTS lines go to the
    // server. Extended buffering is reported as present, so that settings made for the
    // server's UART raise no complaint; nothing of it is sent.
    APIRET SetDcb(const DCBINFO& dcb) override;
    // Sent over RFC 2217; checked and kept, not sent, over raw TCP, where the server's
    // settings hold.
    APIRET SetLineControl(const LineControl& line) override;
    APIRET SetBitRate(ULONG ulRate, BYTE bFraction) override;
    // The rate last set; no highest rate is known (0).
    APIRET GetBitRates(BitRates& rates) override;
    // The server's break on or off; ERROR_NOT_SUPPORTED over raw TCP.
    APIRET SetBreak(bool fOn) override;
    // The modem lines the server last reported; ERROR_NOT_READY before its first report,
    // ERROR_NOT_SUPPORTED over raw TCP.
    APIRET GetModemInput(BYTE& bStatus) override;
    // The data the negotiation had to drop, oldest first, to keep within its bound.
    APIRET TakeLostInput(ULONG& cbLost) override;
    // The socket's unsent bytes and our own that wait for it.
    APIRET GetOutputQueue(ULONG& cbQueued) override;

protected:
    long Fill(BYTE* pb, size_t cb) override;
    bool FlushInput() override;
    bool FlushOutput() override;
    long WriteRaw(const BYTE* pb, size_t cb) override;
    // Room to send while many of our own bytes wait (the server is not read meanwhile).
    short InputEvents() override;

private:
    // Queues bytes of our own (answers, commands) and sends what the socket takes now; never
    // waits, so that no server can hold the caller. ERROR_BROKEN_PIPE once given up.
    APIRET SendControl(const std::string& bytes);
    // Sends queued bytes of our own as far as the socket takes them without waiting, unless a
    // writer is at it (fWriter: the caller holds the write lock). Gives the connection up when
    // they cannot go out: too many wait, or none has gone for the write time-out.
    void PushControl(bool fWriter);
    // The count of our own bytes that wait.
    size_t ControlBacklog();
    // Shuts the socket down: reads see a hang-up, writes fail. Any thread.
    void GiveUp();
    // Decodes what recv brought in place and queues the answers it calls for.
    size_t Decode(BYTE* pb, size_t cb);
    // Keeps data that came with the negotiation, dropping the oldest beyond the bound.
    void KeepEarly(const BYTE* pb, size_t cb);

    const bool fTelnet_;
    // One writer at a time, so that a command never lands inside a write's data.
    std::mutex writeMutex_;
    // The codec is shared by the reading thread (decoding) and writers (encoding, state).
    std::mutex codecMutex_;
    dostelnet::Codec codec_;
    // Our own bytes that wait for the socket, from iControl_ on; tControl_ is when the last of
    // them went out (or the first came into an empty queue).
    std::mutex controlMutex_;
    std::string control_;
    size_t iControl_ = 0;
    std::chrono::steady_clock::time_point tControl_ {};
    std::atomic<bool> fGivenUp_ { false };
    // Data that came with the negotiation, handed over from iEarly_ on, and the count dropped;
    // under the receive lock once the device is in the table.
    std::string strEarly_;
    size_t iEarly_ = 0;
    ULONG cbEarlyLost_ = 0;
    std::mutex rateMutex_;
    ULONG ulRate_ = 0;
    BYTE bFraction_ = 0;
};

} // namespace dosdev
