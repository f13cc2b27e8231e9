/*
 * Turns one received line into a command name and fields, and field texts into numbers or two-way
 * choices. SplitCommand checks only the shape of the line and copies field texts as they come;
 * ParseNumber and ParseChoice judge them later, once the caller knows what each position means. No
 * state is kept between calls.
 */
#include "sim/lineparse.h"

#include <cctype>

namespace sim {

namespace {

bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char Upper(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

} // namespace

std::optional<Command> SplitCommand(std::string_view line)
{
    Command command;
    size_t i = 0;
    while (i < line.size() && line[i] == ' ')
        ++i;
    if (i == line.size())
        return command;
    if (line[i] == '?' || line[i] == '.' || line[i] == '!') {
        command.name = line[i++];
    } else {
        while (i < line.size() && IsLetter(line[i]))
            command.name += Upper(line[i++]);
        if (command.name.empty())
            return std::nullopt;
    }

    // A comma ends a field; a comma with no text since the previous separator is an empty field.
    bool fieldHasText = false;
    // Spaces leave fieldHasText alone, so a comma after spaces still ends the field before it.
    // "5,,3" gives "5", an empty field and "3"; "5 ,3" gives two fields; the trailing comma in
    // "5," adds none.
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ') {
            ++i;
        } else if (c == ',') {
            if (!fieldHasText)
                command.fields.push_back(Field {});
            fieldHasText = false;
            ++i;
        } else {
            Field field { true, {} };
            while (i < line.size() && line[i] != ' ' && line[i] != ',')
                field.text += line[i++];
            command.fields.push_back(std::move(field));
            fieldHasText = true;
        }
    }
    return command;
}

std::optional<long> ParseNumber(std::string_view text)
{
    int base = 10;
    if (!text.empty() && text[0] == '$') {
        base = 16;
        text.remove_prefix(1);
    } else if (!text.empty() && text[0] == '%') {
        base = 2;
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    constexpr long kSaturated = 1'000'000'000;
    long value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && std::isxdigit(static_cast<unsigned char>(c)))
            digit = Upper(c) - 'A' + 10;
        else
            return std::nullopt;
        if (digit >= base)
            return std::nullopt;
        // Clamping after every digit bounds the next product: at most 1'000'000'000 * 16 + 15,
        // well inside a 64-bit long however many digits follow.
        value = value * base + digit;
        if (value > kSaturated)
            value = kSaturated;
    }
    return value;
}

std::optional<bool> ParseChoice(std::string_view text, char yes, char no)
{
    if (text.size() == 1 && Upper(text[0]) == Upper(yes))
        return true;
    if (text.size() == 1 && Upper(text[0]) == Upper(no))
        return false;
    // Through ParseNumber, "01", "$1" and "%1" count as yes too; nullopt equals neither 1 nor 0
    // and falls through.
    const auto number = ParseNumber(text);
    if (number == 1)
        return true;
    if (number == 0)
        return false;
    return std::nullopt;
}

} // namespace sim
