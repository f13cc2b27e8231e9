/*
 * Ends and reaps a child process and reads back its standard error; the destructor relies on
 * running() to learn whether there is still something to signal.
 */
#include "bench/flood/startedprogram.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>

StartedProgram::~StartedProgram()
{
    if (running()) {
        const pid_t target = m_fOwnGroup ? -m_pid : m_pid;
        kill(target, SIGTERM);
        for (int i = 0; i < 50 && running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (running()) {
            kill(target, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    std::error_code ec;
    if (!m_dir.empty())
        std::filesystem::remove_all(m_dir, ec);
}

bool StartedProgram::running()
{
    if (m_pid <= 0 || m_ended)
        return false;
    // Zero means still running; m_ended then keeps a reaped pid, which the system may reuse, from
    // being waited for again.
    m_ended = waitpid(m_pid, nullptr, WNOHANG) != 0;
    return !m_ended;
}

std::string StartedProgram::errors() const
{
    std::ifstream in(m_dir / "stderr");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
