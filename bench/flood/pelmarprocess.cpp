/*
 * Starts one Pelmar process for a benchmark run. The constructor makes a temporary directory, puts
 * a link to the program and a profile built from the setup into it, assembles an environment and
 * spawns the link with its descriptors redirected. The order matters, since the profile must be
 * there before the program starts. If the directory or the link cannot be made, the constructor
 * returns early and pid() stays -1.
 */
#include "bench/flood/pelmarprocess.h"

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Used both for PMPROBE_FD and as the target of the dup2, so the number the child is told is the
// one it has open.
constexpr int kProbeFd = 3;

// Four bytes, least significant first, as the profile stores a block's numbers.
std::string HexLong(unsigned long ul)
{
    // Four groups of a space and two digits take 12 characters plus the terminator. 1000 (0x3E8)
    // gives " e8 03 00 00"; the leading space lets results be appended directly. Bits above the
    // lowest 32 are dropped.
    char sz[16];
    std::snprintf(sz, sizeof sz, " %02lx %02lx %02lx %02lx", ul & 0xFF, (ul >> 8) & 0xFF,
        (ul >> 16) & 0xFF, (ul >> 24) & 0xFF);
    return sz;
}

void WriteProfile(const std::filesystem::path& file, const PelmarSetup& setup)
{
    // A pty has no UART FIFO: extended hardware buffering off, as for a USB adapter.
    std::ofstream(file) << "[Pelmar]\nDevice = \"" << setup.device << "\"\n"
                        << "DcbParameters = hex 01 00 00 00 00 00 00 00 00 00 00 00 08 00 00 00 "
                           "10 00 00 00\n"
                        << "PresentationParameters = hex 01 00 00 00 00 00 00 00"
                        << HexLong(setup.ulLines) << HexLong(setup.ulWidth) << "\n"
                        << (setup.fTimeStamps ? "TimeStamps = \"1\"\n" : "");
}

} // namespace

PelmarProcess::PelmarProcess(const PelmarSetup& setup)
    : StartedProgram(false)
{
    // mkdtemp replaces the X's in place, so dir holds the real name afterwards.
    std::string dir = (std::filesystem::temp_directory_path() / "pelmar-flood-XXXXXX").string();
    if (!mkdtemp(dir.data()))
        return;
    m_dir = dir;
    const std::filesystem::path link = m_dir / "pelmar";
    std::error_code ec;
    std::filesystem::create_symlink(setup.program, link, ec);
    if (ec)
        return;
    WriteProfile(m_dir / "Pelmar.ini", setup);

    std::vector<std::string> env = { "DISPLAY=" + setup.display, "QT_QPA_PLATFORM=xcb",
        "DBUS_SESSION_BUS_ADDRESS=disabled:", "PMPROBE_FD=" + std::to_string(kProbeFd),
        "PMPROBE_TEXT=" + setup.probeText, "XDG_RUNTIME_DIR=" + m_dir.string() };
    // Inherited variables with these prefixes are left out, so the caller's display and Qt
    // settings neither compete with the values above nor change the run.
    for (char** pp = environ; *pp; ++pp) {
        const std::string_view e(*pp);
        if (!e.starts_with("DISPLAY=") && !e.starts_with("QT_") && !e.starts_with("PMPROBE_")
            && !e.starts_with("XDG_RUNTIME_DIR=") && !e.starts_with("WAYLAND_DISPLAY="))
            env.emplace_back(e);
    }
    // These pointers refer into env's strings, so env must not change from here until the spawn.
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    std::string program = link.string();
    char* argv[] = { program.data(), nullptr };
    const std::string errors = (m_dir / "stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(
        &actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The duplicate stays open across exec, even if probeFd itself is close-on-exec.
    posix_spawn_file_actions_adddup2(&actions, setup.probeFd, kProbeFd);
    posix_spawn_file_actions_addchdir_np(&actions, m_dir.c_str());
    // posix_spawn returns an error number, and on failure leaves the pid unspecified, hence the
    // reset.
    if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, envp.data()) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
}
