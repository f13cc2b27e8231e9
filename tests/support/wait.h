// Bounded waits for tests: a condition that never comes true fails the test instead of hanging.
#pragma once

#include <chrono>
#include <functional>

namespace testsupport {

// Polls pred every millisecond (running pump first, if given) until it is true or the time-out
// passes. Returns the last value of pred.
bool WaitUntil(const std::function<bool()>& pred,
    std::chrono::milliseconds timeout = std::chrono::seconds(5),
    const std::function<void()>& pump = {});

} // namespace testsupport
