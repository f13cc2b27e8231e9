// The command-line parser under arbitrary arguments (the input split at NUL bytes). Whatever
// they hold: a stored value is within its range, a rejection shows the usage once and keeps the
// value, nothing else is shown, and an argument of plain digits is taken exactly when its
// value is in range.
#include "app/cmdline.h"

#include "fuzz/require.h"
#include "platform/pm/pmwin.h"
#include "seams/pmtest.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr ULONG PROFILE_LINES = 500;
constexpr ULONG PROFILE_WIDTH = 100;

int cBoxes = 0;
bool fUsageShown = false;

// The value of an argument made only of decimal digits, or nothing for any other argument.
std::optional<uint64_t> PlainNumber(const std::string& arg)
{
    if (arg.empty() || arg.size() > 12)
        return std::nullopt;
    uint64_t value = 0;
    for (const char ch : arg) {
        if (ch < '0' || ch > '9')
            return std::nullopt;
        value = value * 10 + uint64_t(ch - '0');
    }
    return value;
}

// What the parser must have done with one argument: true when it must take it, false when it
// must reject it, nothing when the rules leave it open to this check.
std::optional<bool> Expected(const std::string& arg, ULONG ulMin, ULONG ulMax)
{
    const auto value = PlainNumber(arg);
    if (!value)
        return std::nullopt;
    return *value >= ulMin && *value <= ulMax;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const HAB hab = WinInitialize(0);
    if (!hab || !WinCreateMsgQueue(hab, 0))
        std::abort();
    PmSetMessageBoxHook([](HWND, PCSZ pszText, PCSZ, ULONG, ULONG) {
        ++cBoxes;
        fUsageShown = std::string(pszText).starts_with("Command syntax:");
        return MBID_OK;
    });
    PmSetAlarmHook([](HWND, ULONG) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> args = { "pelmar" };
    std::string arg;
    for (size_t i = 0; i < size && args.size() < 5; ++i) {
        if (data[i] == 0) {
            args.push_back(arg);
            arg.clear();
        } else {
            arg += char(data[i]);
        }
    }
    if (size > 0 && args.size() < 5)
        args.push_back(arg);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    AppData appData {};
    appData.PresentationParameters.ulLines = PROFILE_LINES;
    appData.PresentationParameters.ulWidth = PROFILE_WIDTH;
    cBoxes = 0;
    fUsageShown = false;
    const bool fStored = ParseCommandLine(int(args.size()), argv.data(), &appData);
    const ULONG ulLines = appData.PresentationParameters.ulLines;
    const ULONG ulWidth = appData.PresentationParameters.ulWidth;

    Require(cBoxes <= 1, "more than one message");
    Require(cBoxes == 0 || fUsageShown, "a message other than the usage");
    Require(!fStored || cBoxes == 0, "a value stored although one was rejected");
    Require(fStored || args.size() < 2 || cBoxes == 1, "nothing stored and nothing shown");
    Require(ulLines == PROFILE_LINES || (ulLines >= 100 && ulLines <= 9999), "height out of range");
    Require(ulWidth == PROFILE_WIDTH || (ulWidth >= 30 && ulWidth <= 999), "width out of range");
    if (args.size() < 3 || cBoxes == 1)
        Require(ulWidth == PROFILE_WIDTH, "width changed without a valid width argument");

    if (args.size() >= 2) {
        const auto heightTaken = Expected(args[1], 100, 9999);
        if (heightTaken && *heightTaken)
            Require(ulLines == std::stoul(args[1]), "a plain height in range was not taken");
        if (heightTaken && !*heightTaken)
            Require(!fStored && cBoxes == 1, "a plain height out of range was taken");
        if (heightTaken && *heightTaken && args.size() >= 3) {
            const auto widthTaken = Expected(args[2], 30, 999);
            if (widthTaken)
                Require(fStored == *widthTaken, "a plain width was judged wrongly");
            if (widthTaken && *widthTaken)
                Require(ulWidth == std::stoul(args[2]), "a plain width in range was not taken");
        }
    }
    return 0;
}
