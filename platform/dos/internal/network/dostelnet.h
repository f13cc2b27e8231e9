// The Telnet side of a network port (RFC 854 and RFC 2217's COM-PORT-OPTION), without any I/O:
// it takes the bytes that came from the server apart into data and commands, answers the
// server's option requests, and builds what goes to it. Only the binary, suppress-go-ahead and
// com-port options are taken; every other one the server offers or asks for is refused.
// Internal to the layer; one object per connection, used under its owner's locks.
#pragma once

#include "platform/os2def.h"

#include <cstddef>
#include <string>

namespace dostelnet {

// RFC 2217 commands from client to server (the server answers with the same plus 100).
inline constexpr BYTE CPO_SET_BAUDRATE = 1;
inline constexpr BYTE CPO_SET_DATASIZE = 2;
inline constexpr BYTE CPO_SET_PARITY = 3;
inline constexpr BYTE CPO_SET_STOPSIZE = 4;
inline constexpr BYTE CPO_SET_CONTROL = 5;
inline constexpr BYTE CPO_SET_MODEMSTATE_MASK = 11;
inline constexpr BYTE CPO_PURGE_DATA = 12;
// Values of SET-CONTROL.
inline constexpr BYTE CONTROL_NO_FLOW = 1;
inline constexpr BYTE CONTROL_XONXOFF = 2;
inline constexpr BYTE CONTROL_HARDWARE = 3;
inline constexpr BYTE CONTROL_BREAK_ON = 5;
inline constexpr BYTE CONTROL_BREAK_OFF = 6;
inline constexpr BYTE CONTROL_DTR_ON = 8;
inline constexpr BYTE CONTROL_DTR_OFF = 9;
inline constexpr BYTE CONTROL_RTS_ON = 11;
inline constexpr BYTE CONTROL_RTS_OFF = 12;
// Values of PURGE-DATA.
inline constexpr BYTE PURGE_RECEIVE = 1;
inline constexpr BYTE PURGE_TRANSMIT = 2;

class Codec {
public:
    // What the client offers at once: it will speak COM-PORT-OPTION, and both sides binary
    // with no go-aheads.
    std::string Greeting();

    // Takes cb bytes from the server apart in place: the data bytes end up at the start of pb
    // and their count is returned; answers to option requests are added to Replies(). A
    // command split across calls is finished by the next.
    size_t Decode(BYTE* pb, size_t cb);
    // Answers that wait to be sent; the caller sends and clears them.
    std::string& Replies() { return replies_; }

    // Data for the server: 0xFF doubled, and a CR followed by NUL while the client does not
    // send binary (NVT rules).
    std::string Encode(const BYTE* pb, size_t cb);
    // Whether the server has answered the requests of the greeting that decide how data is
    // sent: com-port, and binary both ways.
    bool Settled() const { return !askedWillComPort_ && !askedWillBinary_ && !askedDoBinary_; }
    // Whether the client sends binary (else CR goes out as CR NUL).
    bool SendsBinary() const { return usBinary_; }
    // A COM-PORT-OPTION command with its value (escaped).
    static std::string Command(BYTE bCommand, const BYTE* pbValue, size_t cbValue);
    static std::string Command(BYTE bCommand, BYTE bValue) { return Command(bCommand, &bValue, 1); }

    // Whether the server has agreed to COM-PORT-OPTION, or refused it.
    bool ComPortAccepted() const { return fComPort_; }
    bool ComPortRefused() const { return fComPortRefused_; }
    // The last modem state the server notified (RFC 2217 bits: CTS 0x10, DSR 0x20, RI 0x40,
    // DCD 0x80, their changes in bits 0-3), and whether one has come.
    bool HasModemState() const { return fModemState_; }
    // Whether any Telnet command has come from the server.
    bool SawCommand() const { return fSawCommand_; }
    BYTE ModemState() const { return bModemState_; }

private:
    enum class State { Data, Iac, Will, Wont, Do, Dont, Sb, SbIac };
    // Decode's steps, one for each state a byte can meet.
    bool OnDataByte(BYTE b);
    bool OnCommand(BYTE b);
    void OnSbByte(BYTE b);
    void OnSbIac(BYTE b);
    void OnWill(BYTE opt);
    void OnWont(BYTE opt);
    void OnDo(BYTE opt);
    void OnDont(BYTE opt);
    void OnSubnegotiation();
    void Reply(BYTE verb, BYTE opt);

    State state_ = State::Data;
    bool fCr_ = false; // the last data byte was a CR, and the server does not send binary
    std::string sb_; // the subnegotiation being received
    bool fSbOverflow_ = false;
    std::string replies_;
    // Options in effect: the server's side (him) and ours (us), and what we asked for.
    bool himBinary_ = false, himSga_ = false;
    bool usBinary_ = false, usSga_ = false;
    bool askedDoBinary_ = true, askedDoSga_ = true; // by the greeting
    bool askedWillBinary_ = true, askedWillSga_ = true, askedWillComPort_ = true;
    bool fComPort_ = false, fComPortRefused_ = false;
    bool fModemState_ = false;
    BYTE bModemState_ = 0;
    bool fSawCommand_ = false;
};

} // namespace dostelnet
