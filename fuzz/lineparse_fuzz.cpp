// The simulator's line parser under arbitrary lines. A line splits into a name and fields that
// hold exactly its text with the separators taken out; numbers are read in range and agree
// with the standard conversion where it applies; a choice agrees with the number it spells.
#include "sim/lineparse.h"

#include "fuzz/require.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace {

bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char Upper(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

// The digits of a number in the given base, or false for anything else.
bool AllDigits(std::string_view text, int base)
{
    if (text.empty())
        return false;
    for (const char c : text) {
        const int digit = (c >= '0' && c <= '9')   ? c - '0'
            : (Upper(c) >= 'A' && Upper(c) <= 'F') ? Upper(c) - 'A' + 10
                                                   : 99;
        if (digit >= base)
            return false;
    }
    return true;
}

void CheckNumber(std::string_view text)
{
    const auto value = sim::ParseNumber(text);
    Require(!value || (*value >= 0 && *value <= 1'000'000'000), "a number out of range");

    int base = 10;
    std::string_view digits = text;
    if (!text.empty() && (text[0] == '$' || text[0] == '%')) {
        base = text[0] == '$' ? 16 : 2;
        digits.remove_prefix(1);
    }
    Require(value.has_value() == AllDigits(digits, base), "a number judged wrongly");
    // Small enough not to saturate: the standard conversion must agree.
    if (value && digits.size() <= (base == 16 ? 7u : base == 2 ? 29u : 9u))
        Require(*value == std::stol(std::string(digits), nullptr, base), "a number misread");

    for (const auto& [yes, no] : { std::pair { 'f', 'r' }, std::pair { 'g', 'r' } }) {
        const auto choice = sim::ParseChoice(text, yes, no);
        if (text.size() == 1 && Upper(text[0]) == Upper(yes))
            Require(choice == true, "the yes letter not taken");
        else if (text.size() == 1 && Upper(text[0]) == Upper(no))
            Require(choice == false, "the no letter not taken");
        else if (value == 1 || value == 0)
            Require(choice == (value == 1), "a choice disagrees with its number");
        else
            Require(!choice, "a choice from neither letter nor 0 or 1");
    }
}

void CheckSplit(std::string_view line)
{
    const auto command = sim::SplitCommand(line);
    const size_t first = line.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        Require(command && command->name.empty() && command->fields.empty(), "a blank line");
        return;
    }
    const char lead = line[first];
    const bool fOneChar = lead == '?' || lead == '.' || lead == '!';
    Require(command.has_value() == (fOneChar || IsLetter(lead)), "a line accepted wrongly");
    if (!command)
        return;

    size_t rest = first;
    if (fOneChar) {
        Require(command->name == std::string(1, lead), "a one-character name");
        ++rest;
    } else {
        std::string name;
        for (; rest < line.size() && IsLetter(line[rest]); ++rest)
            name += Upper(line[rest]);
        Require(command->name == name, "a name that is not the line's letters in upper case");
    }

    std::string fieldText;
    for (const sim::Field& field : command->fields) {
        Require(field.present == !field.text.empty(), "a present field without text");
        Require(field.text.find_first_of(" ,") == std::string::npos, "a separator in a field");
        fieldText += field.text;
        CheckNumber(field.text);
    }
    std::string lineText;
    for (const char c : line.substr(rest))
        if (c != ' ' && c != ',')
            lineText += c;
    Require(fieldText == lineText, "fields that do not hold the line's text");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    CheckSplit(line);
    CheckNumber(line);
    return 0;
}
