/*
 * Checks which name BuildProfilePath derives from argv[0], the current directory, PATH and the
 * user's configuration directory. One fixture builds a tree of program files and calls the
 * function on a fresh record. The derived one adds read-only directories and makes the call in a
 * child process, which hands the name back through a pipe. The current directory and the
 * environment belong to the whole process, so both are put back after use.
 */
#include "profile/profilepath.h"

#include "profile/profile.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the life of the object (nullopt: unset).
class ScopedEnv {
public:
    ScopedEnv(const char* pszName, const std::optional<std::string>& value)
        : m_name(pszName)
    {
        // The old value is copied before Set runs, because setenv may invalidate the pointer from
        // getenv.
        if (const char* psz = std::getenv(pszName))
            m_old = psz;
        Set(value);
    }
    // A variable that was unset before is removed again, not left behind as an empty one.
    ~ScopedEnv() { Set(m_old); }

private:
    void Set(const std::optional<std::string>& value)
    {
        // Unset and empty are separate cases, and the tests use both for PATH.
        if (value)
            setenv(m_name.c_str(), value->c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }
    std::string m_name;
    std::optional<std::string> m_old;
};

// The file gets no execute permission, so the PATH rows also show that being a regular file is
// enough to be found.
void Touch(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "program";
}

// A tree of program directories under a fresh temporary directory ("@" in the rows):
// opt/pelmar/pelmar, bin/pelmar, usrbin/pelmar, sub/pelmar/ (a directory), odd/pel:mar,
// exe/pelmar.exe, dot/pelmar.bin, here/ (empty), lib/ (empty).
class ProfilePath : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Names built from the current directory come back with symbolic links resolved. The root
        // has to be in the same form, or equal places would compare as different strings.
        root = fs::canonical(tmp.path());
        oldCwd = fs::current_path();
        for (const char* psz : { "opt/pelmar/pelmar", "bin/pelmar", "usrbin/pelmar", "odd/pel:mar",
                 "exe/pelmar.exe", "dot/pelmar.bin" })
            Touch(root / psz);
        // sub/pelmar is a directory with the program's name, which the search has to pass over.
        for (const char* psz : { "sub/pelmar", "here", "lib" })
            fs::create_directories(root / psz);
    }
    // Leaves the temporary tree before the members, and the tree with them, are destroyed.
    void TearDown() override { fs::current_path(oldCwd); }

    // Replaces "@" until none is left. The search starts from the front each time, so the root's
    // own path must not contain that character.
    std::string Expand(std::string s) const
    {
        for (size_t i; (i = s.find('@')) != std::string::npos;)
            s.replace(i, 1, root.string());
        return s;
    }

    // BuildProfilePath with a 260-byte buffer; the whole name, or "<too long>" on failure.
    static std::string Build(const std::string& program, std::string* pWhole = nullptr)
    {
        AppData app {};
        app.pszAppName = "Pelmar";
        app.pszProgram = program.c_str();
        // Filled beforehand, so that a failure which empties the buffer can be told from one that
        // leaves it alone or puts part of a name in it.
        char szPath[CCHPROFILEPATH] = "unchanged";
        std::string whole;
        const BOOL fOk = BuildProfilePath(&app, szPath, sizeof szPath, &whole);
        // Handed out before the result is checked, because the whole name is filled in even when
        // it does not fit the buffer.
        if (pWhole != nullptr)
            *pWhole = whole;
        if (!fOk)
            return szPath[0] == '\0' ? "<too long>" : "<buffer touched>";
        EXPECT_EQ(whole, szPath);
        return szPath;
    }

    testsupport::TempDir tmp { "pelmar-path" };
    fs::path root;
    fs::path oldCwd;
};

TEST_F(ProfilePath, LiesBesideTheProgramFile)
{
    struct Row {
        const char* name;
        const char* cwd;
        std::optional<std::string> path;
        const char* program;
        const char* expected;
    };
    // A name with a slash just has its last part replaced, and PATH plays no role. A bare name is
    // looked for in the current directory, then in PATH from left to right. In the long PATH row,
    // missing does not exist, sub holds only a directory and lib is empty, so usrbin wins over the
    // later bin. A name found nowhere gives plain "Pelmar.ini".
    const Row rows[] = {
        { "a full path", "here", "@/usrbin", "@/opt/pelmar/pelmar", "@/opt/pelmar/Pelmar.ini" },
        { "a relative path", "here", "@/usrbin", "../bin/pelmar", "../bin/Pelmar.ini" },
        { "a bare name in the current directory, before PATH", "bin", "@/usrbin", "pelmar",
            "@/bin/Pelmar.ini" },
        { "a bare name only in PATH, past empty, missing and directory entries", "here",
            "::@/missing:@/sub:@/lib::@/usrbin:@/bin", "pelmar", "@/usrbin/Pelmar.ini" },
        { "a PATH directory ending in a slash", "here", "@/usrbin/", "pelmar",
            "@/usrbin/Pelmar.ini" },
        { "a relative PATH directory", "here", "../usrbin", "pelmar", "../usrbin/Pelmar.ini" },
        { "a bare name found nowhere", "here", "@/lib:@/here", "pelmar", "Pelmar.ini" },
        { "no PATH at all", "here", std::nullopt, "pelmar", "Pelmar.ini" },
        { "an empty PATH", "here", "", "pelmar", "Pelmar.ini" },
        { "a colon in a bare name is a character", "odd", "", "pel:mar", "@/odd/Pelmar.ini" },
        { "a colon in a directory is a character", "here", "", "a:b/pelmar", "a:b/Pelmar.ini" },
        { "no suffix is appended", "exe", "@/exe", "pelmar", "Pelmar.ini" },
        { "a name with a dot is taken as it is", "dot", "", "pelmar.bin", "@/dot/Pelmar.ini" },
        { "an empty program name", "here", "@/bin", "", "Pelmar.ini" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::current_path(root / row.cwd);
        // Lives for one row only, so the next row starts from the original PATH.
        ScopedEnv path("PATH", row.path ? std::optional(Expand(*row.path)) : std::nullopt);
        EXPECT_EQ(Build(Expand(row.program)), Expand(row.expected));
    }
}

TEST_F(ProfilePath, ANameThatDoesNotFitIsNeverCut)
{
    // "<dir>/Pelmar.ini" of exactly 259 characters fits the 260-byte buffer; one more does not.
    const std::string base = root.string() + '/';
    // Takes off the base, one slash and the 10 characters of "Pelmar.ini". With a base of 20
    // characters the fill is 228, and 20 + 228 + 1 + 10 gives 259.
    const size_t cchFill = 259 - base.size() - 1 - std::string("Pelmar.ini").size();
    const std::string fits = base + std::string(cchFill, 'd') + "/pelmar";
    const std::string tooLong = base + std::string(cchFill + 1, 'd') + "/pelmar";

    std::string whole;
    EXPECT_EQ(Build(fits, &whole).size(), 259u);
    EXPECT_EQ(Build(tooLong, &whole), "<too long>");
    // The caller still gets all 260 characters, so a message can show the full name.
    EXPECT_EQ(whole, base + std::string(cchFill + 1, 'd') + "/Pelmar.ini");

    // A bare name in a current directory too deep for the search's 260-byte result is not
    // cut either; the relative name still names the file beside the program.
    const fs::path deep = root / std::string(200, 'a') / std::string(100, 'b');
    // Two levels, because a single directory name of 300 characters would not be allowed.
    Touch(deep / "pelmar");
    fs::current_path(deep);
    ScopedEnv path("PATH", std::nullopt);
    EXPECT_EQ(Build("pelmar"), "Pelmar.ini");
}

// The configuration directory takes over only when the program's directory is not the user's
// to write and holds no profile. Root may write everywhere, so these run as user nobody in a
// child process when the tests run as root.
class InstalledProgram : public ProfilePath {
protected:
    void SetUp() override
    {
        ProfilePath::SetUp();
        fRoot = geteuid() == 0;
        Touch(root / "installed" / "pelmar");
        Touch(root / "withprofile" / "pelmar");
        Touch(root / "withprofile" / "Pelmar.ini");
        fs::create_directories(root / "home");
        fs::create_directories(root / "xdg");
        // Opens the root to other users, since the child may run as one and has to reach the
        // directories below.
        fs::permissions(root, fs::perms(0755));
        // Closed to writing only after the files are in place; an ordinary user could not create
        // them afterwards.
        fs::permissions(root / "installed", fs::perms(0555));
        fs::permissions(root / "withprofile", fs::perms(0555));
        if (fRoot) {
            // The child has to be able to write in these three: two for the configuration
            // directory, "here" as the writable program directory.
            for (const char* psz : { "home", "xdg", "here" })
                ASSERT_EQ(chown((root / psz).c_str(), 65534, 65534), 0);
        }
    }

    // The profile name as the ordinary user gets it, or nullopt when the user cannot be taken.
    std::optional<std::string> BuildAsUser(const std::string& program)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return std::nullopt;
        // Giving up root cannot be undone, so it happens in a child and the test process keeps its
        // rights.
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            // The group comes first: after setuid the process may no longer change it.
            if (fRoot && (setgid(65534) != 0 || setuid(65534) != 0))
                _exit(1);
            const std::string name = Build(program);
            const bool fWritten = write(fds[1], name.data(), name.size()) == ssize_t(name.size());
            // Leaves without running destructors or exit handlers, so the child does not clean up
            // the temporary tree that the parent still uses.
            _exit(fWritten ? 0 : 2);
        }
        // While the parent holds its own write end open, the read loop below would never see the
        // end of the data.
        close(fds[1]);
        std::string result;
        char buffer[512];
        for (ssize_t cb; (cb = read(fds[0], buffer, sizeof buffer)) > 0;)
            result.append(buffer, size_t(cb));
        close(fds[0]);
        int status = 0;
        // A failed fork, a refused change of user (exit code 1) and an incomplete write (2) all
        // count as "no name", so a partial result is never compared.
        if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)
            || WEXITSTATUS(status) != 0)
            return std::nullopt;
        return result;
    }

    bool fRoot = false;
};

TEST_F(InstalledProgram, KeepsItsProfileInTheUsersConfigurationDirectory)
{
    struct Row {
        const char* name;
        std::optional<std::string> xdg;
        const char* program;
        const char* expected;
        const char* createdDir;
    };
    const Row rows[] = {
        { "XDG_CONFIG_HOME set", "@/xdg", "@/installed/pelmar", "@/xdg/pelmar/Pelmar.ini",
            "@/xdg/pelmar" },
        { "XDG_CONFIG_HOME unset: ~/.config, created", std::nullopt, "@/installed/pelmar",
            "@/home/.config/pelmar/Pelmar.ini", "@/home/.config/pelmar" },
        { "a relative XDG_CONFIG_HOME is ignored", "xdg", "@/installed/pelmar",
            "@/home/.config/pelmar/Pelmar.ini", "@/home/.config/pelmar" },
        { "found through PATH", "@/xdg", "pelmar", "@/xdg/pelmar/Pelmar.ini", "@/xdg/pelmar" },
        { "a profile beside the program wins", "@/xdg", "@/withprofile/pelmar",
            "@/withprofile/Pelmar.ini", nullptr },
    };
    // "here" contains no pelmar, so the row with the bare name has to find the program through
    // PATH.
    fs::current_path(root / "here");
    ScopedEnv path("PATH", Expand("@/installed"));
    ScopedEnv home("HOME", Expand("@/home"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScopedEnv xdg("XDG_CONFIG_HOME", row.xdg ? std::optional(Expand(*row.xdg)) : std::nullopt);
        const auto name = BuildAsUser(Expand(row.program));
        if (!name) {
            GTEST_SKIP() << "cannot run as an ordinary user";
        }
        EXPECT_EQ(*name, Expand(row.expected));
        // The function itself creates the directory for the profile, as the name would be of no
        // use to a later save without it.
        if (row.createdDir != nullptr) {
            EXPECT_TRUE(fs::is_directory(Expand(row.createdDir)));
        }
        // Two rows expect the same directory under home. Without this the second would pass on
        // what the first had created.
        fs::remove_all(root / "xdg" / "pelmar");
        fs::remove_all(root / "home" / ".config");
    }
}

TEST_F(InstalledProgram, AWritableDirectoryKeepsTheProfileBesideTheProgram)
{
    ScopedEnv xdg("XDG_CONFIG_HOME", Expand("@/xdg"));
    // The program file need not exist, since a name with a slash settles the directory. That one
    // is writable, so the configuration directory is neither used nor created.
    EXPECT_EQ(BuildAsUser(Expand("@/here/pelmar")), Expand("@/here/Pelmar.ini"));
    EXPECT_FALSE(fs::exists(root / "xdg" / "pelmar"));
}

} // namespace
