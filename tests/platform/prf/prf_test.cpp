#include "platform/prf/prf.h"
#include "platform/prf/prftest.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

class ProfileService : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = tmp.path();
        file = (dir / "Pelmar.ini").string();
    }
    void TearDown() override { PrfSetBeforeRenameHook({}); }

    void Write(const std::string& text) { testsupport::WriteFile(file, text); }
    std::string Read() const { return testsupport::ReadFile(file); }
    ino_t Inode() const
    {
        struct stat st = {};
        EXPECT_EQ(stat(file.c_str(), &st), 0);
        return st.st_ino;
    }

    // The stored value as a block, or nothing when the key is missing.
    std::optional<std::string> QueryData(HINI hini, PCSZ pszApp, PCSZ pszKey)
    {
        char buffer[1024];
        ULONG cb = sizeof buffer;
        if (!PrfQueryProfileData(hini, pszApp, pszKey, buffer, &cb))
            return std::nullopt;
        return std::string(buffer, cb);
    }

    testsupport::TempDir tmp { "pelmar-prf" };
    fs::path dir;
    std::string file;
};

std::string Block(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s += char(b);
    return s;
}

TEST_F(ProfileService, WritesTheDocumentedTextForm)
{
    const HINI hini = PrfOpenProfile(0, file.c_str());
    ASSERT_NE(hini, 0u);
    const BYTE lineSpeed[] = { 0x00, 0x4B, 0x00, 0x00, 0x00 };
    EXPECT_TRUE(PrfWriteProfileString(hini, "Pelmar", "Device", "COM2"));
    EXPECT_TRUE(PrfWriteProfileString(hini, "Pelmar", "Initstring", "XZzA1"));
    EXPECT_TRUE(PrfWriteProfileData(hini, "Pelmar", "LineSpeed", lineSpeed, sizeof lineSpeed));
    EXPECT_TRUE(PrfWriteProfileData(hini, "Pelmar", "Empty", lineSpeed, 0));
    EXPECT_TRUE(PrfCloseProfile(hini));
    EXPECT_EQ(Read(),
        "[Pelmar]\n"
        "Device = \"COM2\"\n"
        "Initstring = \"XZzA1\"\n"
        "LineSpeed = hex 00 4B 00 00 00\n"
        "Empty = hex\n");
}

TEST_F(ProfileService, ReadsAFileWrittenByHand)
{
    Write("[Pelmar]\n"
          "Device = \"COM2\"\n"
          "  LineSpeed=hex 80 25 00 00 07   \r\n"
          "Initstring = \"a\\\\b\\\"c\\x7f\"\n"
          "Empty = hex\n"
          "[ Other app ]\n"
          "Device = \"ttyUSB0\"\n");
    const HINI hini = PrfOpenProfile(0, file.c_str());
    ASSERT_NE(hini, 0u);
    char sz[64];
    EXPECT_EQ(PrfQueryProfileString(hini, "Pelmar", "Device", "x", sz, sizeof sz), 5u);
    EXPECT_STREQ(sz, "COM2");
    EXPECT_EQ(QueryData(hini, "Pelmar", "LineSpeed"), Block({ 0x80, 0x25, 0, 0, 7 }));
    EXPECT_EQ(QueryData(hini, "Pelmar", "Initstring"), std::string("a\\b\"c\x7f", 6) + '\0');
    EXPECT_EQ(QueryData(hini, "Pelmar", "Empty"), "");
    PrfQueryProfileString(hini, "Other app", "Device", "x", sz, sizeof sz);
    EXPECT_STREQ(sz, "ttyUSB0");
    EXPECT_TRUE(PrfCloseProfile(hini));
}

TEST_F(ProfileService, EveryByteAndAwkwardNameSurvivesARoundTrip)
{
    std::string allBytes, allText;
    for (int i = 0; i < 256; ++i) {
        allBytes += char(i);
        if (i != 0)
            allText += char(i);
    }
    const std::vector<std::string> names = { "a=b", "[x]", " lead", "trail ", "q\"uote",
        "new\nline", "#hash", ";semi", "back\\slash", "", "tab\there", "\xE4\x80" };

    HINI hini = PrfOpenProfile(0, file.c_str());
    ASSERT_NE(hini, 0u);
    PrfWriteProfileData(hini, "Pelmar", "Bytes", allBytes.data(), ULONG(allBytes.size()));
    PrfWriteProfileString(hini, "Pelmar", "Text", allText.c_str());
    for (const auto& name : names) {
        PrfWriteProfileString(hini, name.c_str(), name.c_str(), ("app " + name).c_str());
        PrfWriteProfileString(hini, "Pelmar", name.c_str(), ("key " + name).c_str());
    }
    ASSERT_TRUE(PrfCloseProfile(hini));

    hini = PrfOpenProfile(0, file.c_str());
    ASSERT_NE(hini, 0u);
    EXPECT_EQ(QueryData(hini, "Pelmar", "Bytes"), allBytes);
    EXPECT_EQ(QueryData(hini, "Pelmar", "Text"), allText + '\0');
    for (const auto& name : names) {
        SCOPED_TRACE("name '" + name + "'");
        EXPECT_EQ(QueryData(hini, name.c_str(), name.c_str()), "app " + name + '\0');
        EXPECT_EQ(QueryData(hini, "Pelmar", name.c_str()), "key " + name + '\0');
    }
    PrfCloseProfile(hini);

    // Three lines of "Pelmar" and one per key there; a blank line, a header and an entry per
    // other application; and nothing but printable ASCII.
    const std::string text = Read();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), long(3 + 4 * names.size()));
    for (const char ch : text)
        EXPECT_TRUE(ch == '\n' || (ch >= 0x20 && ch < 0x7F)) << int(static_cast<unsigned char>(ch));
}

// Lines that are not understood read as missing keys and are kept as they are.
TEST_F(ProfileService, DamagedEntriesReadAsMissing)
{
    struct Row {
        const char* name;
        std::string line;
        std::optional<std::string> value;
    };
    const Row rows[] = {
        { "truncated hex", "K = hex 00 4", std::nullopt },
        { "bad hex digit", "K = hex 0G", std::nullopt },
        { "hex without blank", "K = hex00", std::nullopt },
        { "three digits", "K = hex 000", std::nullopt },
        { "lower case hex", "K = hex 0a ff", Block({ 0x0A, 0xFF }) },
        { "unterminated string", "K = \"abc", std::nullopt },
        { "unknown escape", "K = \"a\\qb\"", std::nullopt },
        { "short escape", "K = \"\\x4\"", std::nullopt },
        { "NUL escape", "K = \"a\\x00b\"", std::nullopt },
        { "text after value", "K = \"x\" y", std::nullopt },
        { "bare value", "K = COM2", std::nullopt },
        { "no equals sign", "K \"x\"", std::nullopt },
        { "comment", "# K = \"x\"", std::nullopt },
        { "raw bytes in quotes", "K = \"\xC3\xA4\"", std::string("\xC3\xA4") + '\0' },
        { "binary junk", std::string("\x01\x02\xFF K = \x00\x7F", 8), std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Write(std::string("[A]\n") + row.line + "\n");
        const HINI hini = PrfOpenProfile(0, file.c_str());
        ASSERT_NE(hini, 0u);
        EXPECT_EQ(QueryData(hini, "A", "K"), row.value);
        EXPECT_TRUE(PrfCloseProfile(hini));
    }

    Write("K = \"before any application\"\n[A]\n");
    const HINI hini = PrfOpenProfile(0, file.c_str());
    EXPECT_EQ(QueryData(hini, "A", "K"), std::nullopt);
    PrfCloseProfile(hini);
}

TEST_F(ProfileService, ChangesLeaveEveryOtherLineAsItWas)
{
    const std::string junk("\x01\x02 junk \x00\xFF\r", 12);
    Write("# settings of the command station\n"
          "[Pelmar]\n"
          "Device = \"COM1\"\r\n"
          "; the port\n"
          "LineSpeed = hex 00 4\n"
          "Odd   =   \"kept\"   \n"
          "\n"
          "# next application\n"
          "[Other]\n"
          "Device = \"COM1\"\n"
        + junk
        + "\n"
          "no final newline");
    const HINI hini = PrfOpenProfile(0, file.c_str());
    ASSERT_NE(hini, 0u);
    const BYTE lineSpeed[] = { 0x00, 0x4B, 0x00, 0x00, 0x00 };
    PrfWriteProfileString(hini, "Pelmar", "Device", "ttyUSB0");
    PrfWriteProfileData(hini, "Pelmar", "LineSpeed", lineSpeed, sizeof lineSpeed);
    PrfWriteProfileString(hini, "Third", "Key", "new");
    ASSERT_TRUE(PrfCloseProfile(hini));
    EXPECT_EQ(Read(),
        "# settings of the command station\n"
        "[Pelmar]\n"
        "Device = \"ttyUSB0\"\n"
        "; the port\n"
        "LineSpeed = hex 00 4\n"
        "Odd   =   \"kept\"   \n"
        "LineSpeed = hex 00 4B 00 00 00\n"
        "\n"
        "# next application\n"
        "[Other]\n"
        "Device = \"COM1\"\n"
            + junk
            + "\n"
              "no final newline\n"
              "\n"
              "[Third]\n"
              "Key = \"new\"\n");
}

TEST_F(ProfileService, WritesBackOnlyWhatChanged)
{
    const std::string text = "[Pelmar]\nDevice   =   \"COM2\"\n";
    Write(text);
    const ino_t inode = Inode();

    HINI hini = PrfOpenProfile(0, file.c_str());
    PrfWriteProfileString(hini, "Pelmar", "Device", "COM2");
    PrfWriteProfileString(hini, "Pelmar", "Missing", nullptr);
    EXPECT_TRUE(PrfCloseProfile(hini));
    EXPECT_EQ(Inode(), inode) << "an unchanged profile is not rewritten";
    EXPECT_EQ(Read(), text);

    chmod(file.c_str(), 0640);
    hini = PrfOpenProfile(0, file.c_str());
    PrfWriteProfileString(hini, "Pelmar", "Device", nullptr);
    EXPECT_TRUE(PrfCloseProfile(hini));
    EXPECT_NE(Inode(), inode);
    EXPECT_EQ(Read(), "[Pelmar]\n");
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0640));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
        << "no temporary file is left behind";
}

TEST_F(ProfileService, WritingThroughASymbolicLinkKeepsTheLink)
{
    const std::string target = (dir / "real.ini").string();
    std::ofstream(target) << "[Pelmar]\n";
    fs::create_symlink(target, file);
    const HINI hini = PrfOpenProfile(0, file.c_str());
    PrfWriteProfileString(hini, "Pelmar", "Device", "COM3");
    ASSERT_TRUE(PrfCloseProfile(hini));
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(Read(), "[Pelmar]\nDevice = \"COM3\"\n");
}

TEST_F(ProfileService, QueriesHonourTheCallersBuffer)
{
    Write("[A]\nBlock = hex 01 02 03 04 05\nText = \"abcdef\"\n");
    const HINI hini = PrfOpenProfile(0, file.c_str());
    ASSERT_NE(hini, 0u);

    BYTE block[8] = {};
    ULONG cb = 4;
    EXPECT_FALSE(PrfQueryProfileData(hini, "A", "Block", block, &cb)) << "5 bytes never pass as 4";
    EXPECT_EQ(cb, 5u);
    EXPECT_EQ(block[0], 0) << "nothing is copied into a buffer too small";
    cb = sizeof block;
    EXPECT_TRUE(PrfQueryProfileData(hini, "A", "Block", block, &cb));
    EXPECT_EQ(cb, 5u);
    cb = 0;
    EXPECT_TRUE(PrfQueryProfileData(hini, "A", "Text", nullptr, &cb)) << "size query";
    EXPECT_EQ(cb, 7u);
    cb = sizeof block;
    EXPECT_FALSE(PrfQueryProfileData(hini, "A", "Missing", block, &cb));
    EXPECT_FALSE(PrfQueryProfileData(hini, "Missing", "Block", block, &cb));

    char sz[4];
    EXPECT_EQ(PrfQueryProfileString(hini, "A", "Text", "default", sz, sizeof sz), 4u);
    EXPECT_STREQ(sz, "abc");
    EXPECT_EQ(PrfQueryProfileString(hini, "A", "Missing", "de", sz, sizeof sz), 3u);
    EXPECT_STREQ(sz, "de");
    EXPECT_TRUE(PrfCloseProfile(hini));

    EXPECT_FALSE(PrfCloseProfile(hini)) << "a closed handle is gone";
    EXPECT_FALSE(PrfWriteProfileString(hini, "A", "Text", "x"));
    EXPECT_EQ(PrfQueryProfileString(hini, "A", "Text", "de", sz, sizeof sz), 0u);
}

TEST_F(ProfileService, OpenCreatesAMissingFileAndFailsWhereNoneCanBe)
{
    const HINI hini = PrfOpenProfile(0, file.c_str());
    ASSERT_NE(hini, 0u);
    EXPECT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(fs::file_size(file), 0u);
    PrfCloseProfile(hini);

    // A parent that is a regular file stops root as well as anyone else.
    EXPECT_EQ(PrfOpenProfile(0, (fs::path(file) / "Pelmar.ini").c_str()), 0u);
    EXPECT_EQ(PrfOpenProfile(0, dir.c_str()), 0u) << "a directory";
    EXPECT_EQ(PrfOpenProfile(0, ""), 0u);
    mkfifo((dir / "fifo").c_str(), 0600);
    EXPECT_EQ(PrfOpenProfile(0, (dir / "fifo").c_str()), 0u) << "a FIFO, without blocking";
}

TEST_F(ProfileService, AFailedRenameReportsFailureAndKeepsTheOldFile)
{
    const std::string text = "[Pelmar]\nDevice = \"COM1\"\n";
    Write(text);
    PrfSetBeforeRenameHook([](PCSZ pszTemp, PCSZ) { unlink(pszTemp); });
    const HINI hini = PrfOpenProfile(0, file.c_str());
    PrfWriteProfileString(hini, "Pelmar", "Device", "COM2");
    EXPECT_FALSE(PrfCloseProfile(hini));
    EXPECT_EQ(Read(), text);
}

TEST_F(ProfileService, AReadOnlyProfileIsNotReplaced)
{
    // Root may write any file, so the owner who made the file read-only is user nobody.
    const std::string text = "[Pelmar]\nDevice = \"COM1\"\n";
    Write(text);
    chmod(file.c_str(), 0444);
    const bool fRoot = geteuid() == 0;
    if (fRoot) {
        chmod(dir.c_str(), 0755);
        ASSERT_EQ(chown(dir.c_str(), 65534, 65534), 0);
        ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
    }
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (fRoot && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(3);
        const HINI hini = PrfOpenProfile(0, file.c_str());
        if (hini == 0)
            _exit(4);
        PrfWriteProfileString(hini, "Pelmar", "Device", "COM2");
        _exit(PrfCloseProfile(hini) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3) {
        GTEST_SKIP() << "cannot change to an ordinary user";
    }
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the write-back reports its failure";
    EXPECT_EQ(Read(), text);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(ProfileService, ACrashBeforeTheRenameLeavesTheOldFileIntact)
{
    const std::string text = "[Pelmar]\nDevice = \"COM1\"\n";
    Write(text);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The new contents are on disk in the temporary file when the process dies.
        PrfSetBeforeRenameHook([](PCSZ, PCSZ) { _exit(42); });
        const HINI hini = PrfOpenProfile(0, file.c_str());
        PrfWriteProfileString(hini, "Pelmar", "Device", "COM2");
        PrfCloseProfile(hini);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 42) << "the child died between write and rename";
    EXPECT_EQ(Read(), text);

    const HINI hini = PrfOpenProfile(0, file.c_str());
    char sz[16];
    PrfQueryProfileString(hini, "Pelmar", "Device", "", sz, sizeof sz);
    EXPECT_STREQ(sz, "COM1");
    PrfCloseProfile(hini);
}

} // namespace
