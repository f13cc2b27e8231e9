// What the benchmark's started programs share: a directory of their own, which takes their
// standard error, and an end as their user would give it.
#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>

class StartedProgram {
public:
    // Ends the program (SIGTERM, to its whole process group when it has one of its own; up to
    // 5 s, then SIGKILL), reaps it and removes its directory.
    ~StartedProgram();
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    pid_t pid() const { return m_pid; }
    // Whether the program still runs; once it has ended it is reaped.
    bool running();
    // What the program wrote to its standard error (the file "stderr" in its directory) so far.
    std::string errors() const;

protected:
    explicit StartedProgram(bool fOwnGroup)
        : m_fOwnGroup(fOwnGroup)
    {
    }

    std::filesystem::path m_dir;
    pid_t m_pid = -1;

private:
    const bool m_fOwnGroup;
    bool m_ended = false;
};
