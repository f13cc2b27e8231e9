// Splitting a received text command into its name and parameter fields, and reading the
// parameter values the station accepts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// One parameter field; an empty field (between two commas) leaves its parameter unchanged.
struct Field {
    bool present = false;
    std::string text;
};

struct Command {
    std::string name; // upper case; "?", "." or "!" for the one-character commands
    std::vector<Field> fields;
};

// Splits a line into the command name and its fields. The name is a run of letters or one of
// '?', '.', '!'; parameters follow directly or after spaces, separated by commas or spaces.
// A blank line gives an empty name; a line that starts with anything else gives nullopt.
std::optional<Command> SplitCommand(std::string_view line);

// Reads a number in decimal, $hex or %binary. Returns nullopt for anything else. Values too
// large for the station saturate rather than wrap, so a range check still rejects them.
std::optional<long> ParseNumber(std::string_view text);

// Reads a two-way choice written as a digit (1 or 0) or as a letter (yes or no, any case):
// "f"/"r" for a direction, "g"/"r" for a turnout colour. Returns nullopt for anything else.
std::optional<bool> ParseChoice(std::string_view text, char yes, char no);

} // namespace sim
