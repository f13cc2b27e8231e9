#include "platform/dos/internal/network/dostelnet.h"

namespace dostelnet {

namespace {

constexpr BYTE IAC = 255;
constexpr BYTE DONT = 254;
constexpr BYTE DO = 253;
constexpr BYTE WONT = 252;
constexpr BYTE WILL = 251;
constexpr BYTE SB = 250;
constexpr BYTE SE = 240;
constexpr BYTE OPT_BINARY = 0;
constexpr BYTE OPT_SGA = 3;
constexpr BYTE OPT_COM_PORT = 44;
constexpr BYTE CR = 0x0D;
constexpr BYTE LF = 0x0A;
constexpr BYTE NOTIFY_MODEMSTATE = 100 + 7;
// Longer subnegotiations carry nothing this client reads (a server's signature text).
constexpr size_t SB_MAX = 64;

std::string Verb(BYTE verb, BYTE opt)
{
    return { char(IAC), char(verb), char(opt) };
}

} // namespace

std::string Codec::Greeting()
{
    // Each of these is a request, so that the server's answer to it is not answered again.
    return Verb(WILL, OPT_COM_PORT) + Verb(WILL, OPT_BINARY) + Verb(DO, OPT_BINARY)
        + Verb(WILL, OPT_SGA) + Verb(DO, OPT_SGA);
}

void Codec::Reply(BYTE verb, BYTE opt)
{
    replies_ += Verb(verb, opt);
}

// The server offers to enable one of its options. An offer that answers our own request is
// not answered again (RFC 854: answering acknowledgements would start a loop).
void Codec::OnWill(BYTE opt)
{
    bool* pHim = opt == OPT_BINARY ? &himBinary_ : opt == OPT_SGA ? &himSga_ : nullptr;
    if (!pHim) {
        Reply(DONT, opt);
        return;
    }
    if (*pHim)
        return;
    *pHim = true;
    if (opt == OPT_BINARY ? askedDoBinary_ : askedDoSga_)
        (opt == OPT_BINARY ? askedDoBinary_ : askedDoSga_) = false;
    else
        Reply(DO, opt);
}

void Codec::OnWont(BYTE opt)
{
    bool* pHim = opt == OPT_BINARY ? &himBinary_ : opt == OPT_SGA ? &himSga_ : nullptr;
    if (!pHim)
        return; // never enabled: nothing to answer
    bool& asked = opt == OPT_BINARY ? askedDoBinary_ : askedDoSga_;
    if (*pHim && !asked)
        Reply(DONT, opt);
    *pHim = false;
    asked = false;
}

void Codec::OnDo(BYTE opt)
{
    if (opt == OPT_COM_PORT) {
        if (!fComPort_ && !askedWillComPort_)
            Reply(WILL, opt);
        askedWillComPort_ = false;
        fComPort_ = true;
        fComPortRefused_ = false;
        return;
    }
    bool* pUs = opt == OPT_BINARY ? &usBinary_ : opt == OPT_SGA ? &usSga_ : nullptr;
    if (!pUs) {
        Reply(WONT, opt);
        return;
    }
    if (*pUs)
        return;
    *pUs = true;
    bool& asked = opt == OPT_BINARY ? askedWillBinary_ : askedWillSga_;
    if (!asked)
        Reply(WILL, opt);
    asked = false;
}

void Codec::OnDont(BYTE opt)
{
    if (opt == OPT_COM_PORT) {
        if (fComPort_ && !askedWillComPort_)
            Reply(WONT, opt);
        askedWillComPort_ = false;
        fComPort_ = false;
        fComPortRefused_ = true;
        return;
    }
    bool* pUs = opt == OPT_BINARY ? &usBinary_ : opt == OPT_SGA ? &usSga_ : nullptr;
    if (!pUs)
        return;
    bool& asked = opt == OPT_BINARY ? askedWillBinary_ : askedWillSga_;
    if (*pUs && !asked)
        Reply(WONT, opt);
    *pUs = false;
    asked = false;
}

void Codec::OnSubnegotiation()
{
    if (fSbOverflow_ || sb_.size() < 2 || BYTE(sb_[0]) != OPT_COM_PORT)
        return;
    if (BYTE(sb_[1]) == NOTIFY_MODEMSTATE && sb_.size() >= 3) {
        bModemState_ = BYTE(sb_[2]);
        fModemState_ = true;
    }
}

// A byte between commands: true when it is data. IAC starts a command; the NUL of a CR NUL is
// dropped.
bool Codec::OnDataByte(BYTE b)
{
    if (b == IAC) {
        state_ = State::Iac;
        return false;
    }
    // A server that does not send binary sends a lone CR as CR NUL.
    if (fCr_ && b == 0) {
        fCr_ = false;
        return false;
    }
    fCr_ = b == CR && !himBinary_;
    return true;
}

// The byte after an IAC: true for a second IAC, which is the data byte 0xFF. A verb waits for
// its option, SB starts a subnegotiation.
bool Codec::OnCommand(BYTE b)
{
    state_ = State::Data;
    if (b != IAC)
        fSawCommand_ = true;
    switch (b) {
    case IAC:
        fCr_ = false;
        return true;
    case WILL:
        state_ = State::Will;
        break;
    case WONT:
        state_ = State::Wont;
        break;
    case DO:
        state_ = State::Do;
        break;
    case DONT:
        state_ = State::Dont;
        break;
    case SB:
        sb_.clear();
        fSbOverflow_ = false;
        state_ = State::Sb;
        break;
    default:
        break; // NOP, data mark, go-ahead and the like carry nothing here
    }
    return false;
}

// A byte of a subnegotiation, kept while it fits.
void Codec::OnSbByte(BYTE b)
{
    if (b == IAC)
        state_ = State::SbIac;
    else if (sb_.size() < SB_MAX)
        sb_ += char(b);
    else
        fSbOverflow_ = true;
}

// The byte after an IAC in a subnegotiation: a second IAC is kept as 0xFF, SE ends it.
void Codec::OnSbIac(BYTE b)
{
    if (b == IAC) {
        if (sb_.size() < SB_MAX)
            sb_ += char(IAC);
        else
            fSbOverflow_ = true;
        state_ = State::Sb;
    } else if (b == SB) {
        // A subnegotiation that never ended: the new one takes its place, so that its
        // bytes are not taken for data.
        sb_.clear();
        fSbOverflow_ = false;
        state_ = State::Sb;
    } else {
        // SE ends it; anything else is a malformed subnegotiation, dropped all the same.
        if (b == SE)
            OnSubnegotiation();
        state_ = State::Data;
    }
}

size_t Codec::Decode(BYTE* pb, size_t cb)
{
    size_t cbData = 0;
    for (size_t i = 0; i < cb; ++i) {
        const BYTE b = pb[i];
        switch (state_) {
        case State::Data:
            if (OnDataByte(b))
                pb[cbData++] = b;
            break;
        case State::Iac:
            if (OnCommand(b))
                pb[cbData++] = IAC;
            break;
        case State::Will:
            OnWill(b);
            state_ = State::Data;
            break;
        case State::Wont:
            OnWont(b);
            state_ = State::Data;
            break;
        case State::Do:
            OnDo(b);
            state_ = State::Data;
            break;
        case State::Dont:
            OnDont(b);
            state_ = State::Data;
            break;
        case State::Sb:
            OnSbByte(b);
            break;
        case State::SbIac:
            OnSbIac(b);
            break;
        }
    }
    return cbData;
}

std::string Codec::Encode(const BYTE* pb, size_t cb)
{
    std::string out;
    out.reserve(cb + cb / 8 + 4);
    for (size_t i = 0; i < cb; ++i) {
        const BYTE b = pb[i];
        out += char(b);
        if (b == IAC)
            out += char(IAC);
        else if (b == CR && !usBinary_ && !(i + 1 < cb && pb[i + 1] == LF))
            out += '\0';
    }
    return out;
}

std::string Codec::Command(BYTE bCommand, const BYTE* pbValue, size_t cbValue)
{
    std::string out { char(IAC), char(SB), char(OPT_COM_PORT), char(bCommand) };
    for (size_t i = 0; i < cbValue; ++i) {
        out += char(pbValue[i]);
        if (pbValue[i] == IAC)
            out += char(IAC);
    }
    out += char(IAC);
    out += char(SE);
    return out;
}

} // namespace dostelnet
