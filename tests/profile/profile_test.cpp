/*
 * Checks LoadProfile and SaveProfile against a real Pelmar.ini in a fresh directory. The record's
 * program name points into that directory, and the profile's place follows from it. A test writes
 * the file as raw text, loads it into the record, compares the record as text and, after a save,
 * compares the file byte for byte. Message boxes are caught by a hook and gathered as text, so
 * silence can be checked as well as a report. The record owns its strings, so a test that replaces
 * one has to free the old string and store one made by CopyString.
 */
#include "profile/profile.h"

#include "seams/pmtest.h"
#include "seams/prftest.h"
#include "support/pm_fixture.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Dumps the object's memory byte by byte in the order it lies there, so numbers come out with the
// low byte first: a rate of 19200 (0x4B00) in four bytes reads "00 4B 00 00".
template <class Block> std::string Hex(const Block& block)
{
    std::string out;
    for (size_t i = 0; i < sizeof block; ++i) {
        // Four characters are just enough for a space, two digits and the terminator. The first
        // byte goes without the space, so the result matches what stands after "hex " in the file.
        char sz[4];
        std::snprintf(
            sz, sizeof sz, i == 0 ? "%02X" : " %02X", reinterpret_cast<const BYTE*>(&block)[i]);
        out += sz;
    }
    return out;
}

// The seven settings as text, so that a failure shows which one differs.
struct Settings {
    // The initial values are the defaults LoadProfile must supply, so a test sets only the fields
    // its file changes.
    std::string device = "COM2";
    std::string initString = "XZzA1";
    // Five bytes: the rate in four, low byte first (0x4B00 is 19200), then one byte for the
    // fraction.
    std::string lineSpeed = "00 4B 00 00 00";
    std::string lineControl = "08 00 02 00";
    std::string dcb = "01 00 00 00 00 00 00 00 01 00 00 00 08 00 00 00 10 00 00 00";
    // Four numbers of four bytes each, low byte first: 1, 0, 500 (F4 01) and 100 (64). The third
    // is ulLines.
    std::string presentation = "01 00 00 00 00 00 00 00 F4 01 00 00 64 00 00 00";
    std::string font = "10.System Monospaced";
};

// The program's record with argv[0] inside a fresh directory, and every message box's text.
class SettingsFile : public testsupport::PmFixture {
protected:
    void SetUp() override
    {
        // The base goes first, because the record takes over its hab below.
        PmFixture::SetUp();
        dir = tmp.path();
        file = (dir / "Pelmar.ini").string();
        // No program file is created here. The name contains a slash, so its directory alone
        // decides where the profile lies.
        SetProgram((dir / "pelmar").string());
        app.hab = hab;
        app.pszAppName = "Pelmar";
        // Keeps only the text of a box, not its title, and answers OK at once, so that no test
        // waits for a user.
        PmSetMessageBoxHook([this](HWND, PCSZ pszText, PCSZ, ULONG, ULONG) {
            messages.push_back(pszText);
            return MBID_OK;
        });
    }
    void TearDown() override
    {
        // The hook is set through a free function and would outlive this fixture. Left in place,
        // it would disturb the saves of the next test.
        PrfSetBeforeRenameHook({});
        // Releases what the last load or CopyString left in the record. The pointers need no
        // reset, since the record ends with the fixture.
        FreeString(app.pszDevice);
        FreeString(app.pszInitString);
        FreeString(app.pszHistory);
        FreeString(app.pszWindow);
        FreeString(app.pszFont);
        PmFixture::TearDown();
    }

    // The record holds only a pointer to the name. The text is therefore kept in a member, and the
    // pointer is taken again after each assignment, which may move the characters.
    void SetProgram(const std::string& name)
    {
        program = name;
        app.pszProgram = program.c_str();
    }
    // Uses the profile in the fixture's own directory, even after SetProgram has pointed the
    // record elsewhere.
    void Write(const std::string& text) const { testsupport::WriteFile(file, text); }
    std::string Read() const { return testsupport::ReadFile(file); }
    // A null string is shown as "<unset>", which keeps it apart from an empty one: an empty Device
    // is a valid setting, a null one means that the load supplied nothing.
    Settings Loaded() const
    {
        return { app.pszDevice ? app.pszDevice : "<unset>",
            app.pszInitString ? app.pszInitString : "<unset>", Hex(app.LineSpeed),
            Hex(app.LineControl), Hex(app.DcbParameters), Hex(app.PresentationParameters),
            app.pszFont ? app.pszFont : "<unset>" };
    }
    // Uses EXPECT rather than ASSERT, so that one run reports all the settings that differ.
    static void ExpectSettings(const Settings& actual, const Settings& expected)
    {
        EXPECT_EQ(actual.device, expected.device);
        EXPECT_EQ(actual.initString, expected.initString);
        EXPECT_EQ(actual.lineSpeed, expected.lineSpeed);
        EXPECT_EQ(actual.lineControl, expected.lineControl);
        EXPECT_EQ(actual.dcb, expected.dcb);
        EXPECT_EQ(actual.presentation, expected.presentation);
        EXPECT_EQ(actual.font, expected.font);
    }

    testsupport::TempDir tmp { "pelmar-profile" };
    fs::path dir;
    std::string file;
    std::string program;
    // Zeroed at the start, so the string pointers are null until a load or a test sets them.
    AppData app {};
    std::vector<std::string> messages;
};

// The exact bytes a save must produce when the file was empty: the order of the keys, one space on
// each side of "=", strings in quotes and blocks as upper-case hex pairs.
const std::string DEFAULT_PROFILE = "[Pelmar]\n"
                                    "Device = \"COM2\"\n"
                                    "Initstring = \"XZzA1\"\n"
                                    "LineSpeed = hex 00 4B 00 00 00\n"
                                    "LineControl = hex 08 00 02 00\n"
                                    "DcbParameters = hex 01 00 00 00 00 00 00 00 01 00 00 00 08 00 "
                                    "00 00 10 00 00 00\n"
                                    "PresentationParameters = hex 01 00 00 00 00 00 00 00 F4 01 00 "
                                    "00 64 00 00 00\n"
                                    "Font = \"10.System Monospaced\"\n";

// Each row gives a file's text and the settings that should differ from the defaults after loading
// it. A row with an empty function expects the defaults throughout.
TEST_F(SettingsFile, LoadTakesEachKeyOrItsDefault)
{
    struct Row {
        const char* name;
        std::optional<std::string> text; // nullopt: no file
        void (*change)(Settings&);
    };
    // A block counts only at its exact size. "80 25 00 00" would be 9600, but it has four bytes
    // where LineSpeed needs five, so the default 19200 stays. One byte too many is refused in the
    // same way, and so is a quoted text in place of hex.
    const Row rows[] = {
        { "no file", std::nullopt, [](Settings&) {} },
        { "an empty file", "", [](Settings&) {} },
        { "only another application", "[Other]\nDevice = \"COM1\"\n", [](Settings&) {} },
        { "a 4-byte LineSpeed", "[Pelmar]\nLineSpeed = hex 80 25 00 00\n", [](Settings&) {} },
        { "a 5-byte LineControl", "[Pelmar]\nLineControl = hex 07 01 01 00 00\n",
            [](Settings&) {} },
        { "a 19-byte DcbParameters",
            "[Pelmar]\nDcbParameters = hex 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
            "00\n",
            [](Settings&) {} },
        { "a LineSpeed with its fraction", "[Pelmar]\nLineSpeed = hex 80 25 00 00 07\n",
            [](Settings& s) { s.lineSpeed = "80 25 00 00 07"; } },
        { "every block valid",
            "[Pelmar]\nLineControl = hex 07 02 00 01\n"
            "DcbParameters = hex 00 00 00 00 01 00 00 00 00 00 00 00 0E 00 00 00 01 00 00 00\n"
            "PresentationParameters = hex 00 00 00 00 01 00 00 00 C8 00 00 00 32 00 00 00\n",
            [](Settings& s) {
                // All three blocks have their full length here (4, 20 and 16 bytes), so each
                // replaces its default.
                s.lineControl = "07 02 00 01";
                s.dcb = "00 00 00 00 01 00 00 00 00 00 00 00 0E 00 00 00 01 00 00 00";
                s.presentation = "00 00 00 00 01 00 00 00 C8 00 00 00 32 00 00 00";
            } },
        { "an empty Device stays empty", "[Pelmar]\nDevice = \"\"\n",
            [](Settings& s) { s.device = ""; } },
        { "strings as stored", "[Pelmar]\nDevice = \"ttyUSB0\"\nFont = \"12.Courier\"\n",
            [](Settings& s) {
                s.device = "ttyUSB0";
                s.font = "12.Courier";
            } },
        { "long strings read whole",
            "[Pelmar]\nInitstring = \"" + std::string(300, 'x') + "\"\nDevice = /dev/"
                + std::string(306, 'd') + "\n",
            [](Settings& s) {
                // One quoted and one bare value, of 300 and 311 characters, so a limit near 260
                // would show up as a cut string in either form.
                s.initString = std::string(300, 'x');
                s.device = "/dev/" + std::string(306, 'd');
            } },
        { "a text where a block belongs", "[Pelmar]\nLineSpeed = \"9600\"\n", [](Settings&) {} },
        { "a bare value with a comment", "[Pelmar]\nDevice = /dev/ttyUSB0 ; the adapter\n",
            [](Settings& s) { s.device = "/dev/ttyUSB0"; } },
        { "a byte-order mark", "\xEF\xBB\xBF[Pelmar]\r\nDevice = \"ttyUSB0\"\r\n",
            [](Settings& s) { s.device = "ttyUSB0"; } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The previous row's file has to go, or the row without a file would read that one
        // instead.
        fs::remove(file);
        if (row.text)
            Write(*row.text);
        // Each row starts with null strings, so a value left by the row before cannot pass for one
        // that this load supplied.
        FreeString(app.pszDevice);
        FreeString(app.pszInitString);
        FreeString(app.pszHistory);
        FreeString(app.pszWindow);
        FreeString(app.pszFont);
        app.pszDevice = app.pszInitString = app.pszFont = app.pszHistory = app.pszWindow = nullptr;
        std::memset(&app.LineSpeed, 0xEE, sizeof app.LineSpeed); // no earlier value survives

        EXPECT_EQ(LoadProfile(&app), 0u);
        Settings expected;
        row.change(expected);
        ExpectSettings(Loaded(), expected);
        // This holds for the row without a file too: loading creates an empty one, which is why
        // the text expected below falls back to "".
        EXPECT_TRUE(fs::exists(file));
        EXPECT_EQ(Read(), row.text.value_or("")) << "loading writes nothing";
    }
    // Values of the wrong size or kind give way to their defaults without a box.
    EXPECT_TRUE(messages.empty());
}

// Starts without a file: the load creates an empty one and fills the record with defaults, and the
// save then has to write all seven keys.
TEST_F(SettingsFile, SaveStoresTheDefaultsAsTheirBytes)
{
    ASSERT_EQ(LoadProfile(&app), 0u);
    EXPECT_EQ(SaveProfile(&app), 0u);
    EXPECT_EQ(Read(), DEFAULT_PROFILE);
}

TEST_F(SettingsFile, SaveRightAfterLoadWritesBackWhatWasReadPlusTheMissingDefaults)
{
    // The empty Device and the extra spaces before "=" must survive, as both belong to a key that
    // is present and valid. Missing keys go to the end of [Pelmar], before the blank line that
    // parts it from [Other].
    const std::string text = "# written by hand\n"
                             "[Pelmar]\n"
                             "Device = \"\"\n"
                             "LineSpeed   = hex 80 25 00 00 07\n"
                             "\n"
                             "[Other]\n"
                             "Key = \"kept\"\n";
    Write(text);
    ASSERT_EQ(LoadProfile(&app), 0u);
    EXPECT_EQ(SaveProfile(&app), 0u);
    EXPECT_EQ(Read(),
        "# written by hand\n"
        "[Pelmar]\n"
        "Device = \"\"\n"
        "LineSpeed   = hex 80 25 00 00 07\n"
        "Initstring = \"XZzA1\"\n"
        "LineControl = hex 08 00 02 00\n"
        "DcbParameters = hex 01 00 00 00 00 00 00 00 01 00 00 00 08 00 00 00 10 00 00 00\n"
        "PresentationParameters = hex 01 00 00 00 00 00 00 00 F4 01 00 00 64 00 00 00\n"
        "Font = \"10.System Monospaced\"\n"
        "\n"
        "[Other]\n"
        "Key = \"kept\"\n");

    // A second round changes nothing more.
    const std::string saved = Read();
    // All keys are present by now, so a further load and save must neither add a line nor reformat
    // one.
    ASSERT_EQ(LoadProfile(&app), 0u);
    EXPECT_EQ(SaveProfile(&app), 0u);
    EXPECT_EQ(Read(), saved);
    EXPECT_TRUE(messages.empty());
}

TEST_F(SettingsFile, ACorruptedFileLoadsWithDefaultsAndKeepsWhatItCouldNotRead)
{
    // Lines that belong to no key. The second begins with a zero byte, so its length of 18 is
    // passed; without it the string would end at once. The third lacks its closing bracket and
    // opens no section, so the key after it still counts as part of [Pelmar].
    const std::vector<std::string> kept = {
        "garbage without any equals sign",
        std::string("\x00\x01\xFF\xFE binary \x7F junk", 18),
        "[broken section",
    };
    // Lines of known keys with a damaged value: two end in half a hex pair, one lacks its closing
    // quote.
    const std::vector<std::string> unreadable = {
        "LineSpeed = hex 00 4",
        "LineControl = hex 08 00 02 0",
        "Initstring = \"unterminated",
    };
    std::string text = "[Pelmar]\nDevice = \"ttyUSB1\"\n";
    // Alternates the two kinds, so each damaged key follows a line that the reader cannot use
    // either.
    for (size_t i = 0; i < kept.size(); ++i)
        text += kept[i] + "\n" + unreadable[i] + "\n";
    Write(text);

    ASSERT_EQ(LoadProfile(&app), 0u);
    Settings expected;
    // The one sound line must still be read, although damaged lines follow it.
    expected.device = "ttyUSB1";
    ExpectSettings(Loaded(), expected);

    // Lines of no key are kept; an unreadable line of a key gives way to the saved value, so
    // that no key has two lines.
    EXPECT_EQ(SaveProfile(&app), 0u);
    const std::string saved = Read();
    // Each search starts at the previous match, so the lines must also keep their order. It
    // resumes one character on, which leaves the newline that ends one line available as the start
    // of the next.
    size_t iFrom = 0;
    for (const auto& line : kept) {
        const size_t i = saved.find("\n" + line + "\n", iFrom);
        EXPECT_NE(i, std::string::npos) << "line lost: " << line;
        iFrom = i == std::string::npos ? iFrom : i + 1;
    }
    for (const auto& line : unreadable)
        EXPECT_EQ(saved.find("\n" + line + "\n"), std::string::npos) << "line kept: " << line;
    for (PCSZ pszKey : { "Device", "Initstring", "LineSpeed", "LineControl", "DcbParameters",
             "PresentationParameters", "Font" }) {
        // Counts the lines that start with the key. The leading newline and the " =" keep the same
        // word inside another line from being counted.
        size_t c = 0;
        for (size_t i = saved.find(std::string("\n") + pszKey + " ="); i != std::string::npos;
             i = saved.find(std::string("\n") + pszKey + " =", i + 1))
            ++c;
        EXPECT_EQ(c, 1u) << pszKey << " in\n" << saved;
    }
    // What was saved must load back to the same settings, kept garbage included.
    ASSERT_EQ(LoadProfile(&app), 0u);
    ExpectSettings(Loaded(), expected);
    EXPECT_TRUE(messages.empty());
}

// A file an editor saved, with a mark, CR LF, a bare value, a comment and a block given as text:
// the save keeps what the user wrote and leaves one line per key.
TEST_F(SettingsFile, AHandEditedFileIsSavedInItsOwnStyle)
{
    // 311 characters, written without quotes below, so the value ends where the blank before the
    // comment begins.
    const std::string longName = "/dev/" + std::string(306, 'd');
    Write("\xEF\xBB\xBF[Pelmar]\r\n"
          "Device = "
        + longName
        + " ; my adapter\r\n"
          "LineSpeed = \"9600\"\r\n");
    ASSERT_EQ(LoadProfile(&app), 0u);
    EXPECT_EQ(app.pszDevice, longName);
    // The quoted 9600 is not converted to a rate. The default stays in force, and the save below
    // puts it in place of the text as "hex 00 4B 00 00 00".
    EXPECT_EQ(app.LineSpeed.ulBitRate, 19200u);
    // The Device line has not changed, so it stays bare and keeps its comment. The added lines
    // take over the file's CR LF.
    EXPECT_EQ(SaveProfile(&app), 0u);
    EXPECT_EQ(Read(),
        "\xEF\xBB\xBF[Pelmar]\r\n"
        "Device = "
            + longName
            + " ; my adapter\r\n"
              "LineSpeed = hex 00 4B 00 00 00\r\n"
              "Initstring = \"XZzA1\"\r\n"
              "LineControl = hex 08 00 02 00\r\n"
              "DcbParameters = hex 01 00 00 00 00 00 00 00 01 00 00 00 08 00 00 00 10 00 00 00\r\n"
              "PresentationParameters = hex 01 00 00 00 00 00 00 00 F4 01 00 00 64 00 00 00\r\n"
              "Font = \"10.System Monospaced\"\r\n");

    // With a changed value the line is written anew: the name now gets quotes, while the comment
    // after it stays.
    FreeString(app.pszDevice);
    app.pszDevice = CopyString((longName + "2").c_str());
    EXPECT_EQ(SaveProfile(&app), 0u);
    EXPECT_NE(Read().find("\r\nDevice = \"" + longName + "2\" ; my adapter\r\n"), std::string::npos)
        << "a long name is saved whole";
    EXPECT_TRUE(messages.empty());
}

TEST_F(SettingsFile, AProfileThatCannotBeOpenedIsReportedWithReturnCode2)
{
    // A parent that is a regular file: no user, root included, can create the profile there.
    std::ofstream(dir / "file") << "x";
    SetProgram((dir / "file" / "pelmar").string());
    const std::string name = (dir / "file" / "Pelmar.ini").string();

    // Both calls must return 2 and show one box each. The texts differ, "accessing" for the load
    // and "writing" for the save.
    EXPECT_EQ(LoadProfile(&app), 2u);
    // Set by hand, to show that a failed save leaves the record as it was. CopyString makes it a
    // string that TearDown can free.
    app.pszDevice = CopyString("COM7");
    EXPECT_EQ(SaveProfile(&app), 2u);
    EXPECT_STREQ(app.pszDevice, "COM7");
    EXPECT_EQ(messages,
        (std::vector<std::string> { "Problem accessing Ini-file '" + name + "'\n",
            "Problem writing Ini-file '" + name + "'\n" }));
}

TEST_F(SettingsFile, ANameTooLongIsReportedWholeNotCut)
{
    // 250 characters are still allowed for a single directory name, but with the rest of the path
    // the profile's name passes the 259 characters that fit a 260-byte buffer.
    const fs::path deep = dir / std::string(250, 'd');
    fs::create_directories(deep);
    SetProgram((deep / "pelmar").string());
    const std::string name = (deep / "Pelmar.ini").string();
    // Secures the premise: with a shorter name the test would prove nothing.
    ASSERT_GT(name.size(), 259u);

    EXPECT_EQ(LoadProfile(&app), 2u);
    EXPECT_EQ(SaveProfile(&app), 2u);
    EXPECT_EQ(messages,
        (std::vector<std::string> { "Problem accessing Ini-file '" + name + "'\n",
            "Problem writing Ini-file '" + name + "'\n" }));
    // No file may appear here, under the full name or a shortened one.
    EXPECT_TRUE(fs::is_empty(deep));
}

TEST_F(SettingsFile, AFailedWriteBackIsReportedAndKeepsTheOldFile)
{
    Write(DEFAULT_PROFILE);
    ASSERT_EQ(LoadProfile(&app), 0u);
    // Makes the new content differ from the old (200 lines, not 500), so the last comparison can
    // tell which of the two the file holds.
    app.PresentationParameters.ulLines = 200;
    // Runs after the temporary file is written and before it is renamed over the profile. With its
    // source deleted the rename must fail, and the old file has not been touched by then.
    PrfSetBeforeRenameHook([](PCSZ pszTemp, PCSZ) { unlink(pszTemp); });
    EXPECT_EQ(SaveProfile(&app), 2u);
    EXPECT_EQ(messages, (std::vector<std::string> { "Problem writing Ini-file '" + file + "'\n" }));
    EXPECT_EQ(Read(), DEFAULT_PROFILE);
}

} // namespace
