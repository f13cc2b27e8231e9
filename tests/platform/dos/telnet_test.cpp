// The Telnet side of network ports without a socket: network port names, what the server's
// bytes come apart into, what the client answers, and what it sends.
#include "platform/dos/internal/network/dosnet.h"
#include "platform/dos/internal/network/dostelnet.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;
using dostelnet::Codec;

// The codec rewrites the buffer in place and returns how many data bytes now stand at its front.
// The string is therefore taken by value and cut to that count.
std::string Decode(Codec& codec, std::string bytes)
{
    const size_t cb = codec.Decode(reinterpret_cast<BYTE*>(bytes.data()), bytes.size());
    return bytes.substr(0, cb);
}

// Swapping empties the codec's own string, so each call gives only the replies gathered since the
// last one.
std::string TakeReplies(Codec& codec)
{
    std::string replies;
    replies.swap(codec.Replies());
    return replies;
}

// The constants below are built from this one when the program starts, in the order they are
// written, so IAC has to stay first.
const std::string IAC = "\xff";
const std::string WILL = IAC + "\xfb", WONT = IAC + "\xfc", DO = IAC + "\xfd", DONT = IAC + "\xfe";
const std::string SB = IAC + "\xfa", SE = IAC + "\xf0";
// BINARY is option 0, a string of one NUL; written as a plain literal it would be empty.
const std::string BINARY(1, '\0'), SGA = "\x03", COM_PORT = "\x2c", ECHO = "\x01";

TEST(NetworkNames, AreTakenApartOrRefused)
{
    struct Row {
        const char* name;
        bool fValid;
        bool fTelnet = false;
        const char* host = "";
        const char* port = "";
    };
    // The scheme ignores case, and leading zeros of a port are dropped: 007 gives 7. Ports run
    // from 1 to 65535. An IPv6 address needs brackets, may carry a zone such as %eth0, and nothing
    // else may stand in brackets.
    const Row rows[] = {
        { "rfc2217://pi.local:2000", true, true, "pi.local", "2000" },
        { "RFC2217://192.168.1.20:4001", true, true, "192.168.1.20", "4001" },
        { "tcp://[::1]:65535", true, false, "::1", "65535" },
        { "tcp://[fe80::1%eth0]:1", true, false, "fe80::1%eth0", "1" },
        { "tcp://host:007", true, false, "host", "7" },
        { "rfc2217://", false },
        { "rfc2217://host", false },
        { "rfc2217://host:", false },
        { "rfc2217://:2000", false },
        { "rfc2217://host:0", false },
        { "rfc2217://host:65536", false },
        { "rfc2217://host:20x0", false },
        { "rfc2217://host:2000/path", false },
        { "rfc2217://::1:2000", false },
        { "rfc2217://[::1]2000", false },
        { "rfc2217://[127.0.0.1]:2000", false },
        { "rfc2217://user@host:2000", false },
        { "tcp://a b:2000", false },
        { "telnet://host:23", false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        dosnet::Name name {};
        ASSERT_EQ(dosnet::ParseName(row.name, name), row.fValid);
        // The fields of a refused name are not looked at.
        if (!row.fValid)
            continue;
        EXPECT_EQ(name.fTelnet, row.fTelnet);
        EXPECT_EQ(name.strHost, row.host);
        EXPECT_EQ(name.strPort, row.port);
    }
    // Only the scheme counts here: this name has no port and is still a network name.
    EXPECT_TRUE(dosnet::IsNetworkName("Tcp://x"));
    EXPECT_FALSE(dosnet::IsNetworkName("/dev/tcp"));
    EXPECT_FALSE(dosnet::IsNetworkName("COM2"));
}

TEST(TelnetDecode, DataCommandsAndAnswers)
{
    struct Row {
        const char* name;
        std::string input;
        std::string data;
        std::string replies;
    };
    // Answering only what changes something keeps two ends from replying to each other for ever.
    // So agreement to the greeting and refusals of options that are off get no reply, while a new
    // offer gets DONT and a new request WONT.
    const Row rows[] = {
        { "plain data", "V\r\n", "V\r\n", "" },
        { "a doubled 0xFF is one data byte", "a" + IAC + IAC + "b",
            "a\xff"
            "b",
            "" },
        { "answers to the greeting are not answered",
            DO + COM_PORT + DO + BINARY + WILL + BINARY + DO + SGA + WILL + SGA, "", "" },
        { "an option the server offers is refused", WILL + ECHO + "x", "x", DONT + ECHO },
        { "an option the server asks for is refused", DO + "\x18", "", WONT + "\x18" },
        { "a refusal of an option that is off is not answered", WONT + ECHO + DONT + ECHO, "", "" },
        { "commands without options carry nothing", IAC + "\xf1" + IAC + "\xf3" + "ok", "ok", "" },
        { "a subnegotiation is no data", SB + COM_PORT + "\x65\x00\x00\x4b\x00"s + SE + "z", "z",
            "" },
        { "an overlong subnegotiation is dropped", SB + COM_PORT + std::string(200, 'q') + SE + "y",
            "y", "" },
        { "a lone CR comes as CR NUL until the server sends binary", "\r\0x"s, "\rx", "" },
        { "a subnegotiation inside an unfinished one starts anew",
            SB + COM_PORT + "\x6b" + SB + COM_PORT + "\x6b\x30" + SE + "w", "w", "" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Codec codec;
        // Has to come first: only after the greeting do the server's DO and WILL count as answers
        // to it. The greeting is returned and not queued, so it does not show up among the
        // replies.
        codec.Greeting();
        EXPECT_EQ(Decode(codec, row.input), row.data);
        EXPECT_EQ(TakeReplies(codec), row.replies);
    }
}

TEST(TelnetDecode, CommandsSplitAcrossReadsAreFinished)
{
    // Holds a doubled 0xFF, a modem state notification and an offer of echo, 14 bytes in all, of
    // which 3 are data.
    const std::string input = "a" + IAC + IAC + SB + COM_PORT + "\x6b\xb0" + SE + WILL + ECHO + "b";
    Codec whole;
    whole.Greeting();
    const std::string data = Decode(whole, input);
    Codec split;
    split.Greeting();
    std::string pieces;
    // One byte per call cuts each command at every possible place, so the codec must carry its
    // state from one call to the next. A call yields one data byte or none.
    for (char ch : input)
        pieces += Decode(split, std::string(1, ch));
    EXPECT_EQ(pieces, data);
    EXPECT_EQ(pieces,
        "a\xff"
        "b");
    EXPECT_EQ(TakeReplies(split), DONT + ECHO);
    EXPECT_TRUE(split.HasModemState());
    EXPECT_EQ(split.ModemState(), 0xB0);
}

// The modem state of a subnegotiation that followed an unfinished one is taken.
TEST(TelnetDecode, ANestedSubnegotiationIsTaken)
{
    // The first subnegotiation breaks off after its command byte. The second start drops it, and
    // the value 0x30 is taken from the complete one.
    Codec codec;
    codec.Greeting();
    EXPECT_EQ(Decode(codec, SB + COM_PORT + "\x6b" + SB + COM_PORT + "\x6b\x30" + SE), "");
    EXPECT_TRUE(codec.HasModemState());
    EXPECT_EQ(codec.ModemState(), 0x30);
    EXPECT_TRUE(codec.SawCommand());
}

TEST(TelnetDecode, TheComPortOptionAgreedOrRefused)
{
    Codec agreed;
    agreed.Greeting();
    EXPECT_FALSE(agreed.ComPortAccepted());
    Decode(agreed, DO + COM_PORT);
    EXPECT_TRUE(agreed.ComPortAccepted());
    EXPECT_FALSE(agreed.HasModemState());
    // Data waits until binary is settled both ways, agreed or refused.
    EXPECT_FALSE(agreed.Settled());
    // WILL settles what the server sends, DONT what we send. Both are now answered, but our side
    // was refused, so data may go out only under NVT rules.
    Decode(agreed, WILL + BINARY + DONT + BINARY);
    EXPECT_TRUE(agreed.Settled());
    EXPECT_FALSE(agreed.SendsBinary());

    Codec refused;
    refused.Greeting();
    Decode(refused, DONT + COM_PORT);
    EXPECT_FALSE(refused.ComPortAccepted());
    // ComPortAccepted is false both before an answer and after a refusal; this tells the two
    // apart.
    EXPECT_TRUE(refused.ComPortRefused());
    EXPECT_EQ(TakeReplies(refused), "");
}

TEST(TelnetEncode, EscapesAndLineEnds)
{
    Codec codec;
    const std::string greeting = codec.Greeting();
    EXPECT_EQ(greeting, WILL + COM_PORT + WILL + BINARY + DO + BINARY + WILL + SGA + DO + SGA);
    // Refers to the codec itself, so the same call gives other bytes once the server has agreed to
    // binary.
    auto encode = [&](const std::string& s) {
        return codec.Encode(reinterpret_cast<const BYTE*>(s.data()), s.size());
    };
    // 0xFF is doubled in either mode, since a single one would begin a command.
    EXPECT_EQ(encode("\xff\x01"), IAC + IAC + "\x01");
    // Before the server agrees that we send binary, NVT rules hold.
    EXPECT_EQ(encode("A\r"), std::string("A\r\0", 3));
    // NVT allows a CR only before LF or NUL: a lone one gains a NUL, this pair goes out as it is.
    EXPECT_EQ(encode("A\r\n"), "A\r\n");
    Decode(codec, DO + BINARY);
    EXPECT_EQ(encode("A\r"), "A\r");
    EXPECT_EQ(encode("\xff"), IAC + IAC);

    // The rate 0x0000FF00 is chosen for its 0xFF, which must be doubled inside a subnegotiation
    // too. The 4 bytes go out as 00 00 FF FF 00.
    const BYTE abRate[] = { 0x00, 0x00, 0xFF, 0x00 };
    EXPECT_EQ(Codec::Command(dostelnet::CPO_SET_BAUDRATE, abRate, sizeof abRate),
        SB + COM_PORT + "\x01" + std::string(2, '\0') + IAC + IAC + std::string(1, '\0') + SE);
}

} // namespace
