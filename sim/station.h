// The simulated command station's protocol interpreter: the bytes received on the line go in,
// the bytes the station answers come out, and the station's state is kept in between. It does
// no I/O, so every answer can be checked without a line.
#pragma once

#include "sim/lineparse.h"

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// The longest text command the station takes, CR not counted.
inline constexpr size_t kMaxLine = 62;

struct Loco {
    int speed = 0; // 0..127
    bool light = false;
    bool forward = true;
    std::array<bool, 8> functions {}; // F1..F8
};

struct Turnout {
    bool straight = true; // colour g; false is r (thrown)
    bool on = false;
};

class Station {
public:
    // Takes bytes as they arrive from the line, in chunks of any size, and returns the reply
    // bytes that complete commands among them produced, in command order.
    std::string Receive(std::string_view bytes);

    // The interface reset of an RS232 break: the partly received command is dropped, P50 is
    // enabled again and the lead-in is needed again. Loco, turnout and power state are kept.
    void Break();

    bool P50Enabled() const { return p50_; }
    bool PowerOn() const { return power_; }
    bool Halted() const { return halted_; }

private:
    void Take(unsigned char byte, std::string& reply);
    std::string Format(const std::vector<std::string>& lines) const;
    std::vector<std::string> Answer(const std::string& line);
    std::vector<std::string> LocoCommand(const Command& command);
    std::vector<std::string> FunctionCommand(const Command& command);
    std::vector<std::string> TurnoutCommand(const Command& command);

    // Interface state.
    bool p50_ = true; // mixed mode: old-style bytes and the 'X'/'x' lead-in
    bool inCommand_ = false; // mixed mode only: a lead-in was received
    bool started_ = false; // a byte of the current command has been received
    std::string line_;
    size_t overflow_ = 0; // characters received beyond kMaxLine
    bool leadingCr_ = false; // CT 1

    // Layout state.
    bool power_ = true;
    bool halted_ = false;
    std::map<int, Loco> locos_;
    std::map<int, Turnout> turnouts_;
};

} // namespace sim
