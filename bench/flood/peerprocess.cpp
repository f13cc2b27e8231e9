/*
 * Builds a temporary directory with the given files in it, then spawns a program that has this
 * directory as home and working directory and an environment put together from scratch. The
 * directory and the process id are kept in members inherited from StartedProgram. A spawn that
 * fails leaves the id at -1, and pids() then returns an empty list.
 */
#include "bench/flood/peerprocess.h"

#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace {

// Goes depth first, each process ahead of its children: if 10 has children 11 and 12, and 11 has
// child 13, the list is 10, 11, 13, 12. For a process that has gone, the file does not open and
// only its own id is added.
void AddChildren(pid_t pid, std::vector<pid_t>* pPids)
{
    pPids->push_back(pid);
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    pid_t child = 0;
    while (in >> child)
        AddChildren(child, pPids);
}

} // namespace

PeerProcess::PeerProcess(const std::vector<std::string>& argv, const std::string& display,
    const std::vector<std::pair<std::string, std::string>>& files)
    : StartedProgram(true)
{
    // mkdtemp replaces the six X in place, so it needs a writable string, and dir holds the real
    // name afterwards.
    std::string dir = (std::filesystem::temp_directory_path() / "pelmar-peer-XXXXXX").string();
    if (!mkdtemp(dir.data()))
        return;
    m_dir = dir;
    // Each temporary stream closes at the end of its statement, so the contents are written out
    // before the program starts.
    for (const auto& [name, content] : files)
        std::ofstream(m_dir / name) << content;
    std::vector<std::string> env = { "DISPLAY=" + display, "HOME=" + m_dir.string(),
        "XDG_CONFIG_HOME=" + m_dir.string(), "XDG_RUNTIME_DIR=" + m_dir.string(),
        "DBUS_SESSION_BUS_ADDRESS=disabled:", "NO_AT_BRIDGE=1", "GTK_A11Y=none" };
    for (char** pp = environ; *pp; ++pp) {
        const std::string_view e(*pp);
        if (e.starts_with("PATH=") || e.starts_with("LANG=") || e.starts_with("LC_"))
            env.emplace_back(e);
    }
    // These pointers refer to the strings inside env, so they are collected only once env has
    // stopped growing; another emplace_back could move the strings.
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (std::string& a : args)
        argp.push_back(a.data());
    argp.push_back(nullptr);

    const std::string errors = (m_dir / "stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(
        &actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, m_dir.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // A group of its own, so that what it starts ends with it.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    // Group 0 stands for the child's own process id.
    posix_spawnattr_setpgroup(&attr, 0);
    if (posix_spawnp(&m_pid, argp[0], &actions, &attr, argp.data(), envp.data()) != 0)
        m_pid = -1;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
}

std::vector<pid_t> PeerProcess::pids() const
{
    std::vector<pid_t> pids;
    if (m_pid > 0)
        AddChildren(m_pid, &pids);
    return pids;
}
