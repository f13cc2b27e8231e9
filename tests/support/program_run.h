// Runs the whole program in-process, as the user would start it, and watches it: every message
// box is recorded and answered at once, and once start-up has reached the message loop a check
// runs and the frame is closed as the user would close it, unless the program is to end itself.
#pragma once

#include "platform/os2def.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

struct ProgramRun {
    struct Box {
        std::string text;
        bool fFrameVisible; // whether the main frame was visible when the box came
    };

    // Starts the program with argv[0] = program and the given arguments; returns its exit code.
    int run(const std::string& program, std::vector<std::string> args = {});

    std::vector<std::string> texts() const;

    std::vector<Box> boxes;
    bool fReachedLoop = false;
    // Called once, with the main frame, at the first idle moment of the message loop.
    std::function<void(HWND hwndFrame)> atLoop;

    // Nonzero: after atLoop the program keeps running, to end by itself (F3 typed by the
    // check). Should it still run after this time, its frame is closed and fEndedItself stays
    // false, so that a program that does not end fails the test instead of hanging it.
    std::chrono::milliseconds endsItselfWithin { 0 };
    bool fEndedItself = false;
};

} // namespace testsupport
