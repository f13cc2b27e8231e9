// The Telnet decoder under arbitrary bytes from a server. Whatever the bytes:
// - decoded whole or in pieces of any sizes, they give the same data, the same answers, the
//   same modem state and the same state of the options;
// - the client's data, encoded and decoded again by a peer of the same mode, comes back as it
//   was, in binary and in NVT mode, whole or in pieces.
//
// Input: the first byte seeds the sizes of the pieces; the rest is the server's bytes, and
// also the client's data.
#include "platform/dos/internal/network/dostelnet.h"

#include "fuzz/require.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using dostelnet::Codec;

// Piece sizes from a small generator, so that a seed gives the same cuts every run.
class Cuts {
public:
    explicit Cuts(uint8_t seed)
        : m_state(seed * 2654435761u + 1)
    {
    }
    // A piece of 0 bytes is a call with nothing; never two of them in a row.
    size_t next(size_t cbLeft)
    {
        m_state = m_state * 1103515245u + 12345u;
        size_t cb = (m_state >> 16) % 9 == 0 ? (m_state >> 8) % 64 : (m_state >> 16) % 4;
        if (cb == 0 && m_fLastEmpty)
            cb = 1;
        m_fLastEmpty = cb == 0;
        return cb < cbLeft ? cb : cbLeft;
    }

private:
    uint32_t m_state;
    bool m_fLastEmpty = false;
};

struct Outcome {
    std::string data;
    std::string replies;
    bool fModem, fAccepted, fRefused, fSettled, fBinary, fSawCommand;
    uint8_t bModem;
};

Outcome Decode(const std::string& bytes, Cuts* pCuts)
{
    Codec codec;
    Outcome out {};
    codec.Greeting();
    std::string buffer = bytes;
    for (size_t i = 0; i < buffer.size() || (!pCuts && i == 0);) {
        const size_t cb = pCuts ? pCuts->next(buffer.size() - i) : buffer.size();
        auto* pb = reinterpret_cast<BYTE*>(buffer.data() + i);
        const size_t cbData = codec.Decode(pb, cb);
        Require(cbData <= cb, "more data than bytes");
        out.data.append(reinterpret_cast<const char*>(pb), cbData);
        out.replies += codec.Replies();
        codec.Replies().clear();
        i += cb;
        if (!pCuts)
            break;
    }
    out.fModem = codec.HasModemState();
    out.bModem = codec.ModemState();
    out.fAccepted = codec.ComPortAccepted();
    out.fRefused = codec.ComPortRefused();
    out.fSettled = codec.Settled();
    out.fBinary = codec.SendsBinary();
    out.fSawCommand = codec.SawCommand();
    return out;
}

bool Same(const Outcome& a, const Outcome& b)
{
    return a.data == b.data && a.replies == b.replies && a.fModem == b.fModem
        && (!a.fModem || a.bModem == b.bModem) && a.fAccepted == b.fAccepted
        && a.fRefused == b.fRefused && a.fSettled == b.fSettled && a.fBinary == b.fBinary
        && a.fSawCommand == b.fSawCommand;
}

// A client codec and a server-side decoder that agree on binary (or both speak NVT).
void CheckRoundTrip(const std::string& data, bool fBinary, Cuts& cuts)
{
    Codec client;
    Codec peer; // decodes what the client sends, as a server would
    client.Greeting();
    peer.Greeting();
    if (fBinary) {
        BYTE doBinary[] = { 255, 253, 0 }; // the server asks the client to send binary
        client.Decode(doBinary, sizeof doBinary);
        BYTE willBinary[] = { 255, 251, 0 }; // the sender will send binary
        peer.Decode(willBinary, sizeof willBinary);
        Require(client.SendsBinary(), "the client does not send binary when asked to");
    }
    // The data goes out in the pieces a caller writes it in.
    std::string wire;
    for (size_t i = 0; i < data.size();) {
        const size_t cb = cuts.next(data.size() - i) + 1;
        const size_t cbTake = cb < data.size() - i ? cb : data.size() - i;
        wire += client.Encode(reinterpret_cast<const BYTE*>(data.data() + i), cbTake);
        i += cbTake;
    }
    // And comes in, in other pieces.
    std::string back;
    for (size_t i = 0; i < wire.size();) {
        const size_t cb = cuts.next(wire.size() - i) + 1;
        const size_t cbTake = cb < wire.size() - i ? cb : wire.size() - i;
        auto* pb = reinterpret_cast<BYTE*>(wire.data() + i);
        back.append(reinterpret_cast<const char*>(pb), peer.Decode(pb, cbTake));
        i += cbTake;
    }
    Require(
        back == data, fBinary ? "binary data changed on the way" : "NVT data changed on the way");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pb, size_t cb)
{
    if (cb == 0)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(pb + 1), cb - 1);
    const Outcome whole = Decode(bytes, nullptr);
    Cuts cuts(pb[0]);
    const Outcome pieces = Decode(bytes, &cuts);
    Require(Same(whole, pieces), "whole and in pieces decode differently");
    for (const bool fBinary : { false, true }) {
        Cuts cutsRoundTrip(uint8_t(pb[0] + (fBinary ? 1 : 0)));
        CheckRoundTrip(bytes, fBinary, cutsRoundTrip);
    }
    return 0;
}
