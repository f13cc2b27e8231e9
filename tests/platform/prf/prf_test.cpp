/*
 * Drives the profile calls against a real file in a temporary directory and checks both what the
 * queries return and the exact bytes left on disk. A typical test puts text in the file, opens it,
 * queries or changes values through the handle and closes it; the contents are compared after the
 * close, whose result tells whether the write-back worked. Opening the file a second time shows
 * that written values can be parsed again. Tests that need another user or a sudden death fork a
 * child, which reports through its exit status. A hook called just before the rename lets a test
 * break a save at that point.
 */
#include "platform/prf/prf.h"
#include "seams/prftest.h"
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

// gtest builds a new fixture object for each test, so each one starts with its own directory. The
// profile itself does not exist until Write or PrfOpenProfile creates it.
class ProfileService : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = tmp.path();
        file = (dir / "Pelmar.ini").string();
    }
    // The hook belongs to no handle and no fixture, so it would act on the saves of later tests if
    // it stayed set.
    void TearDown() override { PrfSetBeforeRenameHook({}); }

    void Write(const std::string& text) { testsupport::WriteFile(file, text); }
    std::string Read() const { return testsupport::ReadFile(file); }
    // A save that renames a new file over the profile changes the inode behind the path, so this
    // tells a replaced file from an untouched one even when the bytes are equal.
    ino_t Inode() const
    {
        struct stat st = {};
        EXPECT_EQ(stat(file.c_str(), &st), 0);
        return st.st_ino;
    }

    // The stored value as a block, or nothing when the key is missing or holds text.
    std::optional<std::string> QueryData(HINI hini, PCSZ pszApp, PCSZ pszKey)
    {
        char buffer[1024];
        // cb goes in as the room in the buffer and comes out as the length of the block. A block
        // of more than 1024 bytes would also come back as nothing, so the test of huge values
        // queries directly.
        ULONG cb = sizeof buffer;
        if (!PrfQueryProfileData(hini, pszApp, pszKey, buffer, &cb))
            return std::nullopt;
        // The explicit length keeps NUL bytes, and it makes an empty block an empty string rather
        // than nothing.
        return std::string(buffer, cb);
    }
    // The stored value as "block <bytes>" or "text <text>", or nothing when the key is missing.
    std::optional<std::string> Query(HINI hini, PCSZ pszApp, PCSZ pszKey)
    {
        // The block query turns text down, so a value that gets past this step is either text or
        // missing, and the size query below separates those two.
        if (auto block = QueryData(hini, pszApp, pszKey))
            return "block " + *block;
        ULONG cb = 0;
        if (!PrfQueryProfileSize(hini, pszApp, pszKey, &cb))
            return std::nullopt;
        // The size of a text includes its NUL: "COM2" gives 5. The buffer is exactly that long,
        // the string query must report the same 5, and pop_back then removes the NUL.
        std::string text(cb, '\0');
        EXPECT_EQ(PrfQueryProfileString(hini, pszApp, pszKey, "", text.data(), cb), cb);
        text.pop_back();
        return "text " + text;
    }

    testsupport::TempDir tmp { "pelmar-prf" };
    fs::path dir;
    std::string file;
};

// Takes the bytes as numbers because a string made from a plain literal would end at the first
// zero byte.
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
    // A length of 0 stores an empty block. The key stays in the file as a bare "hex", which
    // differs from a missing key.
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
    // Strays from the written form on purpose: blanks before a key, none around the equals sign, a
    // CR at a line's end and blanks inside the brackets. With the C++ escapes removed, Initstring
    // is a\\b\"c\x7f in the file and reads as a, backslash, b, quote, c and the byte 7F.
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
    EXPECT_EQ(Query(hini, "Pelmar", "Initstring"), "text a\\b\"c\x7f");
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
        // A string argument ends at its first NUL, so byte 0 can only be tested in the block.
        if (i != 0)
            allText += char(i);
    }
    // Names that clash with the syntax of the file: equals signs, brackets, comment signs, quotes,
    // outer blanks, a line break and no characters at all. Each serves both as an application and
    // as a key.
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

    // Opening again makes the answers come from the parsed file and not from what the first handle
    // held in memory.
    hini = PrfOpenProfile(0, file.c_str());
    ASSERT_NE(hini, 0u);
    EXPECT_EQ(QueryData(hini, "Pelmar", "Bytes"), allBytes);
    EXPECT_EQ(Query(hini, "Pelmar", "Text"), "text " + allText);
    for (const auto& name : names) {
        SCOPED_TRACE("name '" + name + "'");
        EXPECT_EQ(Query(hini, name.c_str(), name.c_str()), "text app " + name);
        EXPECT_EQ(Query(hini, "Pelmar", name.c_str()), "text key " + name);
    }
    PrfCloseProfile(hini);

    // Three lines of "Pelmar" and one per key there; a blank line, a header and an entry per
    // other application; and nothing but printable ASCII.
    const std::string text = Read();
    // With 12 names this is 3 + 48 = 51 lines. A line break written raw from the name "new\nline"
    // would raise the count.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), long(3 + 4 * names.size()));
    for (const char ch : text)
        EXPECT_TRUE(ch == '\n' || (ch >= 0x20 && ch < 0x7F)) << int(static_cast<unsigned char>(ch));
}

// Values as a user writes them by hand; lines that are not understood read as missing keys.
TEST_F(ProfileService, ReadsValuesAsWrittenByHand)
{
    struct Row {
        const char* name;
        std::string line;
        // In the form Query returns, with "block " or "text " in front; nullopt means that the key
        // must read as missing.
        std::optional<std::string> value;
    };
    // The rows pin down a few rules. Hex digits come in pairs, and one bad pair voids the whole
    // value instead of shortening it. After a bare value a comment sign counts only behind a
    // blank, so a;b#c is all value, while after a closing quote it counts at once. An equals sign
    // with nothing behind it gives an empty text, not a missing key.
    const Row rows[] = {
        { "truncated hex", "K = hex 00 4", std::nullopt },
        { "bad hex digit", "K = hex 0G", std::nullopt },
        { "three digits", "K = hex 000", std::nullopt },
        { "lower case hex", "K = hex 0a ff", "block " + Block({ 0x0A, 0xFF }) },
        { "hex with a comment", "K = hex 01 02 ; two bytes", "block " + Block({ 1, 2 }) },
        { "unterminated string", "K = \"abc", std::nullopt },
        { "NUL escape", "K = \"a\\x00b\"", std::nullopt },
        { "text after value", "K = \"x\" y", std::nullopt },
        { "no equals sign", "K \"x\"", std::nullopt },
        { "comment", "# K = \"x\"", std::nullopt },
        { "binary junk", std::string("\x01\x02\xFF K = \x00\x7F", 8), std::nullopt },
        { "unknown escape stands for itself", "K = \"C:\\temp\\q\\x4\"", "text C:\\temp\\q\\x4" },
        { "raw bytes in quotes", "K = \"\xC3\xA4\"", "text \xC3\xA4" },
        { "quoted with a comment", "K = \"x\" ; mine", "text x" },
        { "quoted with a comment at once", "K = \"x\";mine", "text x" },
        { "bare value", "K = /dev/ttyUSB0", "text /dev/ttyUSB0" },
        { "bare value with blanks", "K =   two words  ", "text two words" },
        { "bare value with a comment", "K = /dev/ttyUSB0 # the adapter", "text /dev/ttyUSB0" },
        { "bare value with a semicolon comment", "K = COM2\t; old", "text COM2" },
        { "a semicolon inside a bare value", "K = a;b#c", "text a;b#c" },
        { "a bare value that looks like hex", "K = hex00", "text hex00" },
        { "nothing after the equals sign", "K =", "text " },
        { "only a comment", "K = ; nothing yet", "text " },
        { "a bare NUL", std::string("K = a\0b", 7), std::nullopt },
        { "a CR before a comment is part of the bare value", "K = 1\r ; c", "text 1\r" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Write(std::string("[A]\n") + row.line + "\n");
        const HINI hini = PrfOpenProfile(0, file.c_str());
        ASSERT_NE(hini, 0u);
        EXPECT_EQ(Query(hini, "A", "K"), row.value);
        EXPECT_TRUE(PrfCloseProfile(hini));
    }

    // An entry above the first header belongs to no application, so it must not turn up under the
    // one that follows.
    Write("K = \"before any application\"\n[A]\n");
    const HINI hini = PrfOpenProfile(0, file.c_str());
    EXPECT_EQ(Query(hini, "A", "K"), std::nullopt);
    PrfCloseProfile(hini);
}

// A value written over a hand-written line keeps the line's comment and reads back as written,
// whatever stood between the old value and the comment.
TEST_F(ProfileService, ABlockWrittenOverAHandWrittenValueReadsBack)
{
    struct Row {
        const char* name;
        std::string line;
        std::string after;
    };
    // The new value replaces the old one and leaves the comment. In the first row a blank is
    // added, so that the comment sign stays apart from the last hex byte. In the last row the CR
    // disappears because it was part of the old bare value.
    const Row rows[] = {
        { "comment right after a quoted value", "K = \"x\";mine", "K = hex 01 02 ;mine" },
        { "comment at once after the equals sign", "K = ; nothing yet",
            "K = hex 01 02 ; nothing yet" },
        { "CR before a comment", "K = 1\r ; c", "K = hex 01 02 ; c" },
    };
    const BYTE block[] = { 1, 2 };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Write("[A]\n" + row.line + "\n");
        HINI hini = PrfOpenProfile(0, file.c_str());
        ASSERT_NE(hini, 0u);
        PrfWriteProfileData(hini, "A", "K", block, sizeof block);
        ASSERT_TRUE(PrfCloseProfile(hini));
        EXPECT_EQ(Read(), "[A]\n" + row.after + "\n");
        // The comment now follows hex bytes, so a second parse has to show that it is not taken
        // for part of the block.
        hini = PrfOpenProfile(0, file.c_str());
        EXPECT_EQ(QueryData(hini, "A", "K"), Block({ 1, 2 }));
        PrfCloseProfile(hini);
    }
}

// Values far longer than any line an editor shows survive a write and a read.
TEST_F(ProfileService, HugeValuesSurviveARoundTrip)
{
    constexpr size_t CB = 4 << 20;
    std::string text(CB, 'a');
    std::string bytes(CB, '\0');
    for (size_t i = 0; i < CB; ++i) {
        // The text runs through the 95 printable characters from 32 to 126, quote and backslash
        // included, so escaping is exercised too. The block steps by 7, which is odd, and so
        // passes through all 256 byte values.
        text[i] = char(' ' + i % 95);
        bytes[i] = char(i * 7);
    }
    Write("[A]\nBare = " + std::string(CB, 'b') + " ; long\n");
    HINI hini = PrfOpenProfile(0, file.c_str());
    ASSERT_NE(hini, 0u);
    ULONG cb = 0;
    EXPECT_TRUE(PrfQueryProfileSize(hini, "A", "Bare", &cb));
    // CB characters and the NUL: neither the comment nor the blank before it counts as value.
    EXPECT_EQ(cb, CB + 1);
    PrfWriteProfileString(hini, "A", "Text", text.c_str());
    PrfWriteProfileData(hini, "A", "Bytes", bytes.data(), ULONG(bytes.size()));
    ASSERT_TRUE(PrfCloseProfile(hini));

    hini = PrfOpenProfile(0, file.c_str());
    ASSERT_NE(hini, 0u);
    std::string got(CB + 1, '\0');
    EXPECT_EQ(PrfQueryProfileString(hini, "A", "Text", "", got.data(), ULONG(got.size())), CB + 1);
    // Comparing inside EXPECT_TRUE keeps a failure from printing megabytes of text.
    EXPECT_TRUE(got.compare(0, CB, text) == 0);
    // The call reads cb as the room available, so it is set again first. A block has no NUL, hence
    // CB below and not CB + 1.
    cb = ULONG(got.size());
    EXPECT_TRUE(PrfQueryProfileData(hini, "A", "Bytes", got.data(), &cb));
    EXPECT_EQ(cb, CB);
    EXPECT_TRUE(got.compare(0, CB, bytes) == 0);
    PrfCloseProfile(hini);
}

// A string where a block belongs is no block, so a caller's default applies.
TEST_F(ProfileService, TextIsNoBlock)
{
    Write("[Pelmar]\nLineSpeed = \"9600\"\nBare = 9600\n");
    const HINI hini = PrfOpenProfile(0, file.c_str());
    ASSERT_NE(hini, 0u);
    for (PCSZ pszKey : { "LineSpeed", "Bare" }) {
        SCOPED_TRACE(pszKey);
        // Five bytes would hold "9600" with its NUL exactly, so the refusal can only come from the
        // kind of value and not from its size. A refused query sets cb to 0 and leaves the buffer
        // alone.
        BYTE block[5] = {};
        ULONG cb = sizeof block;
        EXPECT_FALSE(PrfQueryProfileData(hini, "Pelmar", pszKey, block, &cb));
        EXPECT_EQ(cb, 0u);
        EXPECT_EQ(block[0], 0);
        EXPECT_TRUE(PrfQueryProfileSize(hini, "Pelmar", pszKey, &cb));
        EXPECT_EQ(cb, 5u);
    }
    PrfCloseProfile(hini);
}

TEST_F(ProfileService, ChangesLeaveEveryOtherLineAsItWas)
{
    // The length is given because the literal contains a NUL. It counts the 11 bytes written out
    // and the literal's own closing NUL, which therefore stands between the CR and the line feed
    // added below.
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
    // Changed entries stay in their places, and the cut-off LineSpeed line is replaced instead of
    // joined by a second one. The rewritten Device line ends in LF like the rest of the file,
    // although the old one had CR LF. The last line gains a line end so that the new section can
    // follow it.
    EXPECT_EQ(Read(),
        "# settings of the command station\n"
        "[Pelmar]\n"
        "Device = \"ttyUSB0\"\n"
        "; the port\n"
        "LineSpeed = hex 00 4B 00 00 00\n"
        "Odd   =   \"kept\"   \n"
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

// What editors leave in a file survives a write: the UTF-8 mark, the line-end style and a
// comment after a changed value.
TEST_F(ProfileService, AWriteKeepsTheMarkTheLineEndsAndComments)
{
    struct Row {
        const char* name;
        std::string before;
        std::string after;
    };
    const std::string mark = "\xEF\xBB\xBF";
    // Each row changes Device and adds New. The new key goes behind the last entry of its
    // application, ahead of a trailing comment such as "# end". A Device line without its closing
    // quote reads as missing, yet the write replaces it, so no second Device line appears. A file
    // cut after a CR gets only the missing LF.
    const Row rows[] = {
        { "byte-order mark", mark + "[Pelmar]\nDevice = \"COM1\"\n",
            mark + "[Pelmar]\nDevice = \"COM3\"\nNew = \"n\"\n" },
        { "CR LF", "[Pelmar]\r\nDevice = \"COM1\"\r\n# end\r\n",
            "[Pelmar]\r\nDevice = \"COM3\"\r\nNew = \"n\"\r\n# end\r\n" },
        { "CR LF without a final line end", "[Pelmar]\r\nDevice = \"COM1\"",
            "[Pelmar]\r\nDevice = \"COM3\"\r\nNew = \"n\"\r\n" },
        { "mark and CR LF, application added", mark + "# mine\r\n",
            mark + "# mine\r\n\r\n[Pelmar]\r\nDevice = \"COM3\"\r\nNew = \"n\"\r\n" },
        { "LF with one CR LF line", "[Pelmar]\nA = \"x\"\r\nDevice = \"COM1\"\n",
            "[Pelmar]\nA = \"x\"\r\nDevice = \"COM3\"\nNew = \"n\"\n" },
        { "comment after a bare value", "[Pelmar]\nDevice = COM1   ; my adapter\n",
            "[Pelmar]\nDevice = \"COM3\"   ; my adapter\nNew = \"n\"\n" },
        { "an unreadable line of the key gives way", "[Pelmar]\nDevice = \"COM1\nNext = \"x\"\n",
            "[Pelmar]\nDevice = \"COM3\"\nNext = \"x\"\nNew = \"n\"\n" },
        { "a last line without a line end", "[Pelmar]\nDevice = \"COM1\"\n# end",
            "[Pelmar]\nDevice = \"COM3\"\nNew = \"n\"\n# end" },
        { "CR LF, the last line cut after its CR", "# one\r\n# two\r",
            "# one\r\n# two\r\n\r\n[Pelmar]\r\nDevice = \"COM3\"\r\nNew = \"n\"\r\n" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Write(row.before);
        const HINI hini = PrfOpenProfile(0, file.c_str());
        ASSERT_NE(hini, 0u);
        PrfWriteProfileString(hini, "Pelmar", "Device", "COM3");
        PrfWriteProfileString(hini, "Pelmar", "New", "n");
        ASSERT_TRUE(PrfCloseProfile(hini));
        EXPECT_EQ(Read(), row.after);
    }
}

// A save by root, for instance a start with arguments, must not take the file from its owner.
TEST_F(ProfileService, AWriteByAnotherUserLeavesTheFileToItsOwner)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root may replace a file of another user";
    Write("[Pelmar]\nDevice = \"COM1\"\n");
    chmod(dir.c_str(), 0755);
    ASSERT_EQ(chown(dir.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(file.c_str(), 0600), 0);

    HINI hini = PrfOpenProfile(0, file.c_str());
    ASSERT_NE(hini, 0u);
    PrfWriteProfileString(hini, "Pelmar", "Device", "COM3");
    ASSERT_TRUE(PrfCloseProfile(hini));
    struct stat st = {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // A file created by root and renamed into place would belong to root, so the save has to carry
    // over owner, group and mode.
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    // The mask removes the file type bits that st_mode also holds.
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // A process that gives up root this way cannot get it back, so a child does it and the parent
    // keeps its rights.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The group has to change first: after setuid the process may no longer set it.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(3);
        hini = PrfOpenProfile(0, file.c_str());
        char sz[16] = "";
        PrfQueryProfileString(hini, "Pelmar", "Device", "", sz, sizeof sz);
        // _exit ends the child at once, without exit handlers and without flushing output buffers
        // copied from the parent. Status 1 means that the owner could not open or read the
        // profile, 3 that the user could not be changed.
        _exit(hini != 0 && std::string(sz) == "COM3" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the owner cannot read it";
}

TEST_F(ProfileService, WritesBackOnlyWhatChanged)
{
    // The odd spacing would be lost if the Device line were formatted anew, even with the same
    // value.
    const std::string text = "[Pelmar]\nDevice   =   \"COM2\"\n";
    Write(text);
    const ino_t inode = Inode();

    HINI hini = PrfOpenProfile(0, file.c_str());
    PrfWriteProfileString(hini, "Pelmar", "Device", "COM2");
    // A null value deletes the key. Deleting one that is missing must count as no change, like
    // writing the value already there.
    PrfWriteProfileString(hini, "Pelmar", "Missing", nullptr);
    EXPECT_TRUE(PrfCloseProfile(hini));
    EXPECT_EQ(Inode(), inode) << "an unchanged profile is not rewritten";
    EXPECT_EQ(Read(), text);

    chmod(file.c_str(), 0640);
    hini = PrfOpenProfile(0, file.c_str());
    PrfWriteProfileString(hini, "Pelmar", "Device", nullptr);
    EXPECT_TRUE(PrfCloseProfile(hini));
    // The old file still exists while the temporary one is written beside it, so the two cannot
    // share an inode number.
    EXPECT_NE(Inode(), inode);
    // Deleting the last key leaves the header in place.
    EXPECT_EQ(Read(), "[Pelmar]\n");
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0640));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
        << "no temporary file is left behind";
}

TEST_F(ProfileService, WritingThroughASymbolicLinkKeepsTheLink)
{
    const std::string target = (dir / "real.ini").string();
    // The unnamed stream closes at the end of the statement, so the text is in the file before the
    // profile is opened.
    std::ofstream(target) << "[Pelmar]\n";
    fs::create_symlink(target, file);
    const HINI hini = PrfOpenProfile(0, file.c_str());
    PrfWriteProfileString(hini, "Pelmar", "Device", "COM3");
    ASSERT_TRUE(PrfCloseProfile(hini));
    // A rename onto the link's own path would put a regular file in its place, so the save must
    // replace the target.
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(Read(), "[Pelmar]\nDevice = \"COM3\"\n");
}

TEST_F(ProfileService, QueriesHonourTheCallersBuffer)
{
    Write("[A]\nBlock = hex 01 02 03 04 05\nText = \"abcdef\"\n");
    const HINI hini = PrfOpenProfile(0, file.c_str());
    ASSERT_NE(hini, 0u);

    BYTE block[8] = {};
    // Too little room fails, but cb still reports the 5 bytes needed, so a caller can try again
    // with a larger buffer.
    ULONG cb = 4;
    EXPECT_FALSE(PrfQueryProfileData(hini, "A", "Block", block, &cb)) << "5 bytes never pass as 4";
    EXPECT_EQ(cb, 5u);
    EXPECT_EQ(block[0], 0) << "nothing is copied into a buffer too small";
    cb = sizeof block;
    EXPECT_TRUE(PrfQueryProfileData(hini, "A", "Block", block, &cb));
    EXPECT_EQ(cb, 5u);
    cb = 0;
    EXPECT_TRUE(PrfQueryProfileData(hini, "A", "Block", nullptr, &cb)) << "size query";
    EXPECT_EQ(cb, 5u);
    EXPECT_TRUE(PrfQueryProfileSize(hini, "A", "Text", &cb));
    EXPECT_EQ(cb, 7u);
    EXPECT_FALSE(PrfQueryProfileSize(hini, "A", "Missing", &cb));
    EXPECT_EQ(cb, 0u);
    // The failed size query left 0 here; with full room again, the failures below are due to the
    // missing names alone.
    cb = sizeof block;
    EXPECT_FALSE(PrfQueryProfileData(hini, "A", "Missing", block, &cb));
    EXPECT_FALSE(PrfQueryProfileData(hini, "Missing", "Block", block, &cb));

    char sz[4];
    // The result counts the NUL: "abc" and NUL make 4 for the cut text, and the default "de" makes
    // 3 below.
    EXPECT_EQ(PrfQueryProfileString(hini, "A", "Text", "default", sz, sizeof sz), 4u);
    EXPECT_STREQ(sz, "abc");
    EXPECT_EQ(PrfQueryProfileString(hini, "A", "Missing", "de", sz, sizeof sz), 3u);
    EXPECT_STREQ(sz, "de");
    EXPECT_TRUE(PrfCloseProfile(hini));

    EXPECT_FALSE(PrfCloseProfile(hini)) << "a closed handle is gone";
    EXPECT_FALSE(PrfWriteProfileString(hini, "A", "Text", "x"));
    // With a closed handle not even the default is returned: the result is 0, against 3 for a
    // missing key above.
    EXPECT_EQ(PrfQueryProfileString(hini, "A", "Text", "de", sz, sizeof sz), 0u);
}

TEST_F(ProfileService, OpenCreatesAMissingFileAndFailsWhereNoneCanBe)
{
    const HINI hini = PrfOpenProfile(0, file.c_str());
    ASSERT_NE(hini, 0u);
    // The file appears at the open, before anything is written or closed.
    EXPECT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(fs::file_size(file), 0u);
    PrfCloseProfile(hini);

    // A parent that is a regular file stops root as well as anyone else.
    EXPECT_EQ(PrfOpenProfile(0, (fs::path(file) / "Pelmar.ini").c_str()), 0u);
    EXPECT_EQ(PrfOpenProfile(0, dir.c_str()), 0u) << "a directory";
    EXPECT_EQ(PrfOpenProfile(0, ""), 0u);
    // A plain open of a FIFO for reading waits for a writer, so a mistake here would show as a
    // hanging test.
    mkfifo((dir / "fifo").c_str(), 0600);
    EXPECT_EQ(PrfOpenProfile(0, (dir / "fifo").c_str()), 0u) << "a FIFO, without blocking";
}

TEST_F(ProfileService, AFailedRenameReportsFailureAndKeepsTheOldFile)
{
    const std::string text = "[Pelmar]\nDevice = \"COM1\"\n";
    Write(text);
    // Without its source the rename must fail. The write before it only changes the open profile,
    // so the failure surfaces in PrfCloseProfile.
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
        // The child must own the directory as well. Renaming a file into place depends on the
        // rights to the directory, so nothing there stops the child, and the refusal has to come
        // from the mode of the profile itself.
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
        // Opening a read-only profile must succeed; only the write-back may fail. The statuses are
        // 0 for a save that went through, 1 for a reported failure, 3 for no change of user and 4
        // for a failed open.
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
    // The refused save must not leave a temporary file beside the profile.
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
        // Reached only if the close never calls the hook; status 0 then fails the check for 42 in
        // the parent.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 42) << "the child died between write and rename";
    EXPECT_EQ(Read(), text);

    // The dead child's temporary file still lies in the directory, and a new open must read the
    // old profile regardless.
    const HINI hini = PrfOpenProfile(0, file.c_str());
    char sz[16];
    PrfQueryProfileString(hini, "Pelmar", "Device", "", sz, sizeof sz);
    EXPECT_STREQ(sz, "COM1");
    PrfCloseProfile(hini);
}

} // namespace
