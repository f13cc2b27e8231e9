/*
 * Polls running() after SIGTERM, up to 50 times 100 ms apart, before resorting to SIGKILL.
 */
#include "bench/flood/childend.h"

#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <thread>

void EndChild(pid_t pid, bool fGroup, const std::function<bool()>& running)
{
    if (!running())
        return;
    // kill takes a negative pid as a process group's id.
    const pid_t target = fGroup ? -pid : pid;
    kill(target, SIGTERM);
    for (int i = 0; i < 50 && running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (running()) {
        kill(target, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}
