/*
 * Exercises path limits, path search, file finding, environment lookup, directory creation and the
 * writability check through the Dos calls, on real files. The fixture builds a small tree and
 * makes it the process's current directory, so that relative names in the tests resolve inside it.
 * Results come back as error numbers, and many cases differ only in which number a failure must
 * give. The refusal of write access needs an unprivileged user, so that one question is put in a
 * forked child whose exit status carries the answer back.
 */
#include "platform/dos/dospath.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// An exit status has eight bits, so the highest value is set aside for this; fn must not return
// it.
constexpr int CANNOT_DROP_ROOT = 255;

// Runs fn in a child process, as user nobody when running as root, and returns its result
// (0 to 254).
int AsOrdinaryUser(const std::function<int()>& fn)
{
    // Giving up root cannot be undone, so it happens in a child and the test process keeps its
    // rights.
    const pid_t pid = fork();
    if (pid == 0) {
        // The group goes first: once the user is no longer root, setgid would be refused.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(CANNOT_DROP_ROOT);
        // _exit skips exit handlers, destructors and the flushing of copied stdio buffers, all of
        // which belong to the parent.
        _exit(fn());
    }
    int status = 0;
    // A failed fork, a failed wait or a child ended by a signal gives -1, which no exit status can
    // equal.
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// A temporary tree as the current directory: bin/pelmar, lib/ (empty), sub/pelmar (a directory).
class PathServices : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The current directory is reported with symbolic links resolved, so root must be resolved
        // too or the full names compared below could differ.
        root = fs::canonical(tmp.path());
        oldCwd = fs::current_path();
        fs::current_path(root);
        fs::create_directories(root / "bin");
        fs::create_directories(root / "lib");
        fs::create_directories(root / "sub" / "pelmar");
        std::ofstream(root / "bin" / "pelmar") << "program";
    }
    // Runs before tmp is destroyed, so the process does not stay in a removed directory, where the
    // next SetUp could not read the current path.
    void TearDown() override { fs::current_path(oldCwd); }

    // cb is the size the call is told; the buffer behind it is PATH_MAX bytes. Its first text,
    // "unchanged", shows whether a failed call wrote to it.
    APIRET Search(ULONG flag, PCSZ pszList, PCSZ pszName, std::string& found, ULONG cb = 260)
    {
        char buffer[PATH_MAX] = "unchanged";
        const APIRET rc
            = DosSearchPath(flag, pszList, pszName, reinterpret_cast<PBYTE>(buffer), cb);
        found = buffer;
        return rc;
    }

    testsupport::TempDir tmp { "pelmar-path" };
    fs::path root;
    fs::path oldCwd;
};

TEST_F(PathServices, MaximumPathLengthIsTheKernelsAndHoldsTheClassicBuffers)
{
    ULONG ul = 0;
    // Equal first and last indexes ask for one value.
    EXPECT_EQ(DosQuerySysInfo(QSV_MAX_PATH_LENGTH, QSV_MAX_PATH_LENGTH, &ul, sizeof ul), NO_ERROR);
    EXPECT_EQ(ul, ULONG(PATH_MAX));
    EXPECT_GE(ul, 260u);
    // Two bytes cannot hold a ULONG.
    EXPECT_EQ(
        DosQuerySysInfo(QSV_MAX_PATH_LENGTH, QSV_MAX_PATH_LENGTH, &ul, 2), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(DosQuerySysInfo(99, 99, &ul, sizeof ul), ERROR_INVALID_PARAMETER);
}

TEST_F(PathServices, SearchPathFindsFilesNotDirectoriesAndNeverCutsTheName)
{
    std::string found;
    // The root holds pelmar only further down, in bin and sub.
    EXPECT_EQ(Search(SEARCH_CUR_DIRECTORY, "", "pelmar", found), ERROR_FILE_NOT_FOUND);

    fs::current_path(root / "bin");
    EXPECT_EQ(Search(SEARCH_CUR_DIRECTORY, "", "pelmar", found), NO_ERROR);
    EXPECT_EQ(found, (root / "bin" / "pelmar").string()) << "the current directory's full path";
    // The file does lie in the current directory here, so an empty list must not be taken to mean
    // that directory.
    EXPECT_EQ(Search(SEARCH_PATH, "", "pelmar", found), ERROR_FILE_NOT_FOUND)
        << "the current directory only when asked for";
    fs::current_path(root);

    // ':' separates the directories; empty ones, missing ones and a directory of that name
    // are passed over; a relative directory gives a full name.
    const std::string list = "::" + (root / "missing").string() + ":sub::lib/:bin";
    // Two empty entries, a missing directory, sub (where pelmar is a directory), another empty
    // entry and the empty lib/ all come before bin, so a hit shows that each was passed over.
    EXPECT_EQ(Search(SEARCH_CUR_DIRECTORY, list.c_str(), "pelmar", found), NO_ERROR);
    EXPECT_EQ(found, (root / "bin" / "pelmar").string());

    setenv("PELMAR_TEST_PATH", (root / "bin").c_str(), 1);
    // With this flag the second argument names the variable that holds the list.
    EXPECT_EQ(Search(SEARCH_ENVIRONMENT, "PELMAR_TEST_PATH", "pelmar", found), NO_ERROR);
    EXPECT_EQ(found, (root / "bin" / "pelmar").string());
    unsetenv("PELMAR_TEST_PATH");
    EXPECT_EQ(
        Search(SEARCH_ENVIRONMENT, "PELMAR_TEST_PATH", "pelmar", found), ERROR_ENVVAR_NOT_FOUND);

    // The length without the terminating null, so the buffer is exactly one byte short.
    const ULONG cbTooSmall = ULONG((root / "bin" / "pelmar").string().size());
    EXPECT_EQ(Search(SEARCH_PATH, "bin", "pelmar", found, cbTooSmall), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(found, "unchanged");
    EXPECT_EQ(Search(SEARCH_PATH, "bin", "", found), ERROR_INVALID_PARAMETER);
}

TEST_F(PathServices, FindFirstTellsAMissingEntryFromAMissingDirectory)
{
    std::ofstream(root / "file") << "12345";
    // 300 characters exceed the usual 255-byte limit of one name, though the whole path is far
    // below PATH_MAX.
    const std::string longName(300, 'x');
    struct Row {
        const char* name;
        std::string entry;
        ULONG flAttribute;
        APIRET rc;
    };
    // The two sub/pelmar rows differ only in the attribute, which decides whether a directory
    // counts as a match. In bin:pelmar the colon does not split the name, so an entry is missing
    // and not a directory.
    const Row rows[] = {
        { "a file", "bin/pelmar", 0, NO_ERROR },
        { "a file by its full name", (root / "file").string(), 0, NO_ERROR },
        { "missing entry", "bin/other", 0, ERROR_NO_MORE_FILES },
        { "missing directory", "nowhere/pelmar", 0, ERROR_PATH_NOT_FOUND },
        { "a file as directory", "file/pelmar", 0, ERROR_PATH_NOT_FOUND },
        { "a directory, files wanted", "sub/pelmar", 0, ERROR_NO_MORE_FILES },
        { "a directory, directories wanted", "sub/pelmar", FILE_DIRECTORY, NO_ERROR },
        { "a name too long", "bin/" + longName, 0, ERROR_FILENAME_EXCED_RANGE },
        { "a colon is a character", "bin:pelmar", 0, ERROR_NO_MORE_FILES },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HDIR hdir = HDIR_SYSTEM;
        FILEFINDBUF3 found = {};
        // Goes in as the number of entries wanted and comes back as the number found, so a failure
        // must set it to 0.
        ULONG cFound = 1;
        EXPECT_EQ(DosFindFirst(row.entry.c_str(), &hdir, row.flAttribute, &found, sizeof found,
                      &cFound, FIL_STANDARD),
            row.rc);
        EXPECT_EQ(cFound, row.rc == NO_ERROR ? 1u : 0u);
    }

    HDIR hdir = HDIR_CREATE;
    FILEFINDBUF3 found = {};
    ULONG cFound = 1;
    ASSERT_EQ(
        DosFindFirst("file", &hdir, 0, &found, sizeof found, &cFound, FIL_STANDARD), NO_ERROR);
    EXPECT_STREQ(found.achName, "file");
    EXPECT_EQ(found.cchName, 4);
    EXPECT_EQ(found.cbFile, 5u);
    EXPECT_EQ(found.attrFile, 0u);
    // HDIR_CREATE asks for a new handle, and the call must replace it with a real one.
    EXPECT_NE(hdir, HDIR_CREATE);
    EXPECT_EQ(DosFindClose(hdir), NO_ERROR);
    EXPECT_EQ(DosFindClose(hdir), ERROR_INVALID_HANDLE);
    // hdir is already closed here, yet the level is what gets reported.
    EXPECT_EQ(
        DosFindFirst("file", &hdir, 0, &found, sizeof found, &cFound, 2), ERROR_INVALID_LEVEL);
}

TEST_F(PathServices, EnvironmentWritabilityAndDirectoryCreation)
{
    PCSZ psz = nullptr;
    setenv("PELMAR_TEST_VALUE", "a:b", 1);
    EXPECT_EQ(DosScanEnv("PELMAR_TEST_VALUE", &psz), NO_ERROR);
    // Compared before the variable is unset, because the pointer may lead into the environment
    // itself.
    EXPECT_STREQ(psz, "a:b");
    unsetenv("PELMAR_TEST_VALUE");
    EXPECT_EQ(DosScanEnv("PELMAR_TEST_VALUE", &psz), ERROR_ENVVAR_NOT_FOUND);

    EXPECT_EQ(DosCreateDir("made", nullptr), NO_ERROR);
    EXPECT_TRUE(fs::is_directory(root / "made"));
    EXPECT_EQ(DosCreateDir("made", nullptr), ERROR_ACCESS_DENIED);
    EXPECT_EQ(DosCreateDir("nowhere/made", nullptr), ERROR_PATH_NOT_FOUND);

    EXPECT_EQ(DosQueryPathWritable("made"), NO_ERROR);
    EXPECT_EQ(DosQueryPathWritable("nowhere"), ERROR_FILE_NOT_FOUND);
    // A plain file in the middle of the path is a path error, unlike a missing last name.
    EXPECT_EQ(DosQueryPathWritable("bin/pelmar/x"), ERROR_PATH_NOT_FOUND);

    // Root may write everywhere, so the refusal is asked as an ordinary user.
    fs::permissions(root, fs::perms(0755));
    // With 0755 the child's user can pass through root; 0555 takes the write permission from the
    // owner as well.
    fs::permissions(root / "made", fs::perms(0555));
    // The child inherits the current directory, so the relative name still means root / "made".
    const int rc = AsOrdinaryUser([] { return int(DosQueryPathWritable("made")); });
    if (rc == CANNOT_DROP_ROOT)
        GTEST_SKIP() << "cannot change to an ordinary user";
    EXPECT_EQ(rc, int(ERROR_ACCESS_DENIED));
}

} // namespace
