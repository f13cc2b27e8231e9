/*
 * Plays the command station as a state machine over received bytes. Receive feeds them to Take,
 * which finds where a command begins, collects its line and at CR hands it to Answer; Answer reads
 * or changes the modes, locos and turnouts and returns text lines, which Format turns into reply
 * bytes. Progress within a command lives in members, so a command may be split over several
 * Receive calls. The L, F and T commands edit a copy and store it last, so a refused command
 * changes nothing.
 */
#include "sim/station.h"

#include "sim/lineparse.h"

namespace sim {

namespace {

constexpr unsigned char kCr = 0x0D;
constexpr unsigned char kLf = 0x0A;
constexpr unsigned char kBs = 0x08;

// Replies the station documents.
constexpr const char* kSyntaxError = "Syntax Error";
constexpr const char* kNoLokData = "No Lok data!";
constexpr const char* kPwrOff = "Pwr Off";
constexpr const char* kHalted = "Halted!";
constexpr const char* kPowerIsOff = "Power is Off!";
constexpr const char* kIllegalTurnout = "Illegal Turnout address for this protocol!";

constexpr int kMaxLocoAddress = 9999;
constexpr int kMaxSpeed = 127;
constexpr int kMaxTurnoutAddress = 2040;

// Help and version texts are this simulator's own; none of them may contain the prompt ']'.
const std::vector<std::string> kHelp = {
    "Commands (any case, parameters by comma or space):",
    "V  version        Y  power and halt status",
    ". or Stop  power off      ! or Go  power on",
    "Halt  stop every loco, the rest works",
    "L n,speed,FL,dir,F1,F2,F3,F4   loco 0..9999",
    "F n,F1,F2,F3,F4,F5,F6,F7,F8    loco functions",
    "T n,color,status   turnout 1..2040, color r/g",
    "CT 0/1  CR before replies   ZzA0/ZzA1  P50 on/off",
};
constexpr const char* kVersion = "Pelmar-sim 0.8, simulated command station, P50X";

std::vector<std::string> One(std::string text)
{
    return { std::move(text) };
}

const char* Flag(bool on)
{
    return on ? "1" : "0";
}

// A loco 3 at speed 50, light off, in reverse and with its functions off reads "L 3 50 0 r 0 0 0
// 0".
std::string LocoStatus(int address, const Loco& loco)
{
    std::string text = "L " + std::to_string(address) + " " + std::to_string(loco.speed) + " "
        + Flag(loco.light) + " " + (loco.forward ? "f" : "r");
    for (size_t i = 0; i < 4; ++i)
        text += std::string(" ") + Flag(loco.functions[i]);
    return text;
}

std::string FunctionStatus(int address, const Loco& loco)
{
    std::string text = "F " + std::to_string(address);
    for (bool on : loco.functions)
        text += std::string(" ") + Flag(on);
    return text;
}

// Reads an address field, which must be present: nullopt when it is missing or not a number.
std::optional<long> Address(const Command& command)
{
    // In "L ,5" the leading comma makes field 0 an empty one, so the address counts as missing.
    if (command.fields.empty() || !command.fields[0].present)
        return std::nullopt;
    return ParseNumber(command.fields[0].text);
}

std::optional<bool> Switch(const Field& field)
{
    return ParseChoice(field.text, '1', '0');
}

} // namespace

std::string Station::Receive(std::string_view bytes)
{
    // Stays empty until a CR completes a command; a chunk with several commands gives their
    // replies joined in order.
    std::string reply;
    for (char c : bytes)
        Take(static_cast<unsigned char>(c), reply);
    return reply;
}

void Station::Break()
{
    // Only the input state and the P50 mode are reset; power, halt, locos, turnouts and the CT
    // setting survive a break.
    p50_ = true;
    inCommand_ = false;
    started_ = false;
    line_.clear();
    overflow_ = 0;
}

void Station::Take(unsigned char byte, std::string& reply)
{
    // With P50 on, each command needs its own lead-in, as in "XV" and CR, because CR clears
    // inCommand_ again. With P50 off this block is skipped and bytes go straight into the line.
    if (p50_ && !inCommand_) {
        // Old-style P50 commands are binary and answer nothing that a terminal could show, so
        // every byte that is not the lead-in is dropped.
        if (byte == 'X' || byte == 'x') {
            inCommand_ = true;
            started_ = false;
        }
        return;
    }
    // started_ separates a first byte from later ones: once a line has begun, a byte of 0x80 or
    // above is kept as ordinary text. With P50 on, "starts anew" means that another lead-in is
    // needed.
    if (!started_ && byte >= 0x80) {
        // The first byte of a command at 0x80 or above starts a binary P50Xb command, which
        // this station does not simulate: the byte is dropped and the next one starts anew.
        if (p50_)
            inCommand_ = false;
        return;
    }
    if (byte == kLf)
        return; // not allowed after CR, and ignored: it neither starts nor ends a command
    started_ = true;
    switch (byte) {
    case kCr: {
        const bool tooLong = overflow_ > 0;
        const std::string line = std::move(line_);
        line_.clear();
        overflow_ = 0;
        started_ = false;
        inCommand_ = false;
        // Answer first: a CT command decides the leading CR of its own reply.
        const std::vector<std::string> lines = tooLong ? One(kSyntaxError) : Answer(line);
        reply += Format(lines);
        return;
    }
    case kBs:
        // Characters beyond kMaxLine are only counted, so backspaces take back the excess before
        // they touch the stored text. A line typed three characters too long is answered normally
        // after three backspaces. On an empty line a backspace removes nothing.
        if (overflow_ > 0)
            --overflow_;
        else if (!line_.empty())
            line_.pop_back();
        return;
    default:
        if (line_.size() < kMaxLine)
            line_ += char(byte);
        else
            ++overflow_;
    }
}

std::string Station::Format(const std::vector<std::string>& lines) const
{
    // The prompt closes every reply, even one without lines: with the leading CR on, "Pwr Off"
    // goes out as CR, "Pwr Off", CR, "]", and an empty answer as CR, "]".
    std::string reply = leadingCr_ ? "\r" : "";
    for (const std::string& text : lines)
        reply += text + "\r";
    return reply + "]";
}

std::vector<std::string> Station::Answer(const std::string& line)
{
    // The mode switches are the only case-sensitive commands.
    const size_t first = line.find_first_not_of(' ');
    // A blank line has no first non-space, and substr at npos would throw, hence the separate
    // empty view.
    const std::string_view trimmed = first == std::string::npos
        ? std::string_view()
        : std::string_view(line).substr(first, line.find_last_not_of(' ') - first + 1);
    // This must come before SplitCommand, which upper-cases the name and splits off the digit.
    // "zza1" fails the comparison, becomes name "ZZA" with field "1" and ends as a syntax error.
    if (trimmed == "ZzA1" || trimmed == "ZzA0") {
        p50_ = trimmed == "ZzA0";
        return {};
    }

    const std::optional<Command> parsed = SplitCommand(line);
    if (!parsed)
        return One(kSyntaxError);
    const Command& command = *parsed;
    const std::string& name = command.name;
    // Commands without parameters insist on having none: "V 1" matches no branch and reaches the
    // final syntax error.
    const bool bare = command.fields.empty();

    if (name.empty())
        return {};
    if ((name == "?" || name == "H") && bare)
        return kHelp;
    if (name == "V" && bare)
        return One(kVersion);
    if (name == "Y" && bare)
        return { power_ ? "Pwr On" : "Pwr Off", halted_ ? "Halt On" : "Halt Off",
            p50_ ? "P50 On" : "P50 Off" };
    if ((name == "." || name == "STOP") && bare) {
        power_ = false;
        return {};
    }
    if ((name == "!" || name == "GO") && bare) {
        // A real box refuses this after a short circuit or overheating; the simulated track
        // never has either, so power always comes on.
        power_ = true;
        halted_ = false;
        return {};
    }
    if (name == "HALT" && bare) {
        // Halt zeroes the speeds but keeps direction, light and functions. Switching power on is
        // what lifts it, and the speeds stay 0 until set again.
        halted_ = true;
        for (auto& [address, loco] : locos_)
            loco.speed = 0;
        return {};
    }
    if (name == "L")
        return LocoCommand(command);
    if (name == "F")
        return FunctionCommand(command);
    if (name == "T")
        return TurnoutCommand(command);
    if (name == "CT" && command.fields.size() == 1 && command.fields[0].present) {
        const std::optional<bool> on = Switch(command.fields[0]);
        if (!on)
            return One(kSyntaxError);
        leadingCr_ = *on;
        return {};
    }
    return One(kSyntaxError);
}

std::vector<std::string> Station::LocoCommand(const Command& command)
{
    const std::optional<long> address = Address(command);
    // No lower bound is needed, since ParseNumber accepts no minus sign. Eight fields are the
    // address, speed, light, direction and four functions; this limit also keeps the index i - 4
    // below at 3 or less.
    if (!address || *address > kMaxLocoAddress || command.fields.size() > 8)
        return One(kSyntaxError);
    const int n = int(*address);
    const auto known = locos_.find(n);
    // An address alone is a query, answered even with power off or during a halt, and it creates
    // no loco.
    if (command.fields.size() == 1)
        return known == locos_.end() ? One(kNoLokData) : One(LocoStatus(n, known->second));

    // Every given field must be valid before anything changes.
    Loco loco = known == locos_.end() ? Loco {} : known->second;
    // Position decides the meaning, and empty fields keep the old value. "L 3,50,,r" sets speed 50
    // at i = 1, skips the light at i = 2 and sets reverse at i = 3.
    for (size_t i = 1; i < command.fields.size(); ++i) {
        const Field& field = command.fields[i];
        if (!field.present)
            continue;
        if (i == 1) {
            const std::optional<long> speed = ParseNumber(field.text);
            if (!speed || *speed > kMaxSpeed)
                return One(kSyntaxError);
            loco.speed = int(*speed);
            continue;
        }
        const std::optional<bool> value
            = i == 3 ? ParseChoice(field.text, 'f', 'r') : Switch(field);
        if (!value)
            return One(kSyntaxError);
        if (i == 2)
            loco.light = *value;
        else if (i == 3)
            loco.forward = *value;
        else
            loco.functions[i - 4] = *value;
    }
    // The state is tested after the fields, so a malformed command gets the syntax error even with
    // power off; power off in turn outranks a halt.
    if (!power_)
        return One(kPwrOff);
    if (halted_)
        return One(kHalted);
    locos_[n] = loco;
    return {};
}

std::vector<std::string> Station::FunctionCommand(const Command& command)
{
    const std::optional<long> address = Address(command);
    if (!address || *address > kMaxLocoAddress || command.fields.size() > 9)
        return One(kSyntaxError);
    const int n = int(*address);
    const auto known = locos_.find(n);
    if (command.fields.size() == 1)
        return known == locos_.end() ? One(kNoLokData) : One(FunctionStatus(n, known->second));

    Loco loco = known == locos_.end() ? Loco {} : known->second;
    for (size_t i = 1; i < command.fields.size(); ++i) {
        if (!command.fields[i].present)
            continue;
        const std::optional<bool> value = Switch(command.fields[i]);
        if (!value)
            return One(kSyntaxError);
        // Field 1 is function index 0, so at most nine fields keep the index at 7 or less.
        loco.functions[i - 1] = *value;
    }
    // Unlike L, this command does not test halted_, so functions can still be switched during a
    // halt.
    if (!power_)
        return One(kPwrOff);
    locos_[n] = loco;
    return {};
}

std::vector<std::string> Station::TurnoutCommand(const Command& command)
{
    const std::optional<long> address = Address(command);
    if (!address || command.fields.size() > 3)
        return One(kSyntaxError);
    // A number outside the range has its own reply, apart from bad syntax: "T 0" and "T 2041" are
    // illegal addresses, while "T x" is a syntax error.
    if (*address < 1 || *address > kMaxTurnoutAddress)
        return One(kIllegalTurnout);
    const int n = int(*address);
    // The contains test keeps a query from adding an entry, which operator[] would do for an
    // unknown address.
    Turnout turnout = turnouts_.contains(n) ? turnouts_[n] : Turnout {};
    if (command.fields.size() == 1) {
        // A turnout never set reads as straight and off.
        return One("T " + std::to_string(n) + " " + (turnout.straight ? "g" : "r") + " "
            + Flag(turnout.on));
    }
    // "T 12,r,1" sets straight to false at i = 1 and on to true at i = 2; "T 12,,0" changes only
    // the second.
    for (size_t i = 1; i < command.fields.size(); ++i) {
        const Field& field = command.fields[i];
        if (!field.present)
            continue;
        const std::optional<bool> value
            = i == 1 ? ParseChoice(field.text, 'g', 'r') : Switch(field);
        if (!value)
            return One(kSyntaxError);
        (i == 1 ? turnout.straight : turnout.on) = *value;
    }
    if (!power_)
        return One(kPowerIsOff);
    // The first accepted set command for an address creates its entry, with defaults for the
    // fields left empty.
    turnouts_[n] = turnout;
    return {};
}

} // namespace sim
