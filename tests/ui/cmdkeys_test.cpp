// Command keys on a real pseudo-terminal: F5 to F12 send their lines through the character
// path (echo, LF after CR, recall, recording, a half-typed line set aside), the lines kept in the
// profile only when changed, and the Command Keys dialog refusing what cannot be sent.
#include "client_fixture.h"

#include "support/dialog_script.h"
#include "support/settings_fixture.h"
#include "ui/cmdkeys.h"
#include "ui/cmdkeysdialog.h"
#include "ui/commands.h"
#include "ui/dialogs.h"
#include "ui/recall.h"
#include "ui/record.h"
#include "ui/resources.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace clienttest;
using namespace std::chrono_literals;

namespace {

// Presses the command keys as view key messages and follows each line to the bytes that arrive at
// the other end of the link. SetUp restores the default lines and opens the link; a test then
// calls FKey and compares the wire, the log rows and the line being typed. The key lines are not
// held in the app object, so without that reset a line changed by one test would still be there in
// the next. RunDialog edits the lines through the dialog, ProfileText shows what reached the disk,
// and boxes holds the messages of refused lines.
class CommandKeys : public ClientFixture {
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        for (int i = 0; i < COMMAND_KEYS; ++i)
            TakeCommandKeyLine(i, DefaultCommandKeyLine(i));
        app->fKeepHistory = 1;
        LoadRecall(app.get());
        RegisterResources();
        Open();
    }

    // The key is counted from F5, so 0 is F5, 3 is F8 and 7 is F12. This relies on the VK_ codes
    // of the function keys being consecutive. Flags in fsMore are added to KC_VIRTUALKEY, which
    // lets a test send a repeat, a release or a modified key.
    void FKey(int i, USHORT fsMore = 0) { Key(KC_VIRTUALKEY | fsMore, 0, USHORT(VK_F5 + i)); }

    std::filesystem::path ProfilePath() const { return dir.path() / "Pelmar.ini"; }

    std::string ProfileText() const
    {
        std::ifstream in(ProfilePath(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Runs the dialog from its context-menu command with act driving it.
    void RunDialog(const std::function<void(HWND)>& act)
    {
        // The script has to exist before the command is posted and live until Pump returns,
        // because the dialog opens and runs its own loop inside Pump. If no dialog came up, ran()
        // stays false and the test fails.
        const testsupport::DialogScript script(act);
        WinPostMsg(
            hwndView, WM_COMMAND, MPFROMSHORT(IDM_COMMANDKEYS), MPFROM2SHORT(CMDSRC_MENU, 0));
        Pump();
        EXPECT_TRUE(script.ran()) << "the dialog never showed";
    }
};

TEST_F(CommandKeys, EachKeySendsItsLineAsTypedWithTheHalfTypedLineSetAside)
{
    // With "L 1" half typed, F7 puts ".\r" on the wire. Row 0 then reads "L 1.", because the key's
    // echo follows what was already there, and row 1 shows "L 1" again.
    struct Case {
        const char* name;
        int key; // 0 F5 ... 7 F12
        ULONG fLfAfterCr;
        std::string halfTyped;
        std::string wire;
        std::string row0; // the echo, the half-typed line shown again after the key's line
    };
    const Case cases[] = {
        { "F5 status", 0, 0, "", "Y\r", "Y" },
        { "F5 status with LF", 0, 1, "", "Y\r\n", "Y" },
        { "F6 power on", 1, 0, "", "!\r", "!" },
        { "F6 power on with LF", 1, 1, "", "!\r\n", "!" },
        { "F7 power off", 2, 0, "", ".\r", "." },
        { "F7 power off with LF", 2, 1, "", ".\r\n", "." },
        { "F8 halt", 3, 0, "", "Halt\r", "Halt" },
        { "F8 halt with LF", 3, 1, "", "Halt\r\n", "Halt" },
        { "F7 beside a half-typed line", 2, 0, "L 1", ".\r", "L 1." },
        { "F8 beside a half-typed line with LF", 3, 1, "L 1", "Halt\r\n", "L 1Halt" },
        { "F9 to F12 are empty: nothing", 4, 0, "L 1", "", "L 1" },
        { "F10", 5, 1, "", "", "" },
        { "F11", 6, 0, "", "", "" },
        { "F12", 7, 1, "", "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows are checked by number, so the log must start empty for each case.
        ClearLog(hwndView);
        Pump();
        // A case leaves its half-typed line in the command line, as its own expectations demand.
        // Without this call the next case would type behind it.
        ClearCommandLine();
        app->PresentationParameters.fLfAfterCr = c.fLfAfterCr;
        Type(c.halfTyped);
        FKey(c.key);
        EXPECT_EQ(Wire(), c.wire);
        // The line waits whole; its own Enter sends it.
        EXPECT_EQ(CommandLine(), c.halfTyped);
        const bool fSent = !c.wire.empty();
        EXPECT_EQ(Row(0), c.row0);
        // A key with an empty line starts no new row, so the half-typed text stays on row 0 and
        // row 1 is empty.
        EXPECT_EQ(Row(1), fSent ? c.halfTyped : "") << "the half-typed line shown again";
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CommandKeys, AKeysLineIsKeptInRecallAndRecordedAndEchoOffShowsNothing)
{
    const std::string path = (dir.path() / "rec.txt").string();
    // Recording starts before the key is pressed and is stopped before the file is read. Echo is
    // off in between, so "Halt" in the file shows that recording does not depend on the echo.
    ASSERT_EQ(RecordTo(app.get(), path.c_str(), false), 0u);
    app->PresentationParameters.fEcho = 0;
    FKey(3);
    EXPECT_EQ(Wire(), "Halt\r");
    EXPECT_EQ(Row(0), "");
    StopRecordingByUser(app.get());
    std::ifstream in(path, std::ios::binary);
    std::ostringstream recorded;
    recorded << in.rdbuf();
    EXPECT_NE(recorded.str().find("Halt"), std::string::npos) << recorded.str();

    // F2 brings the newest recalled line into the command line without sending it. Finding "Halt"
    // there shows that the key's line entered recall like a typed one.
    Key(KC_VIRTUALKEY, 0, VK_F2);
    EXPECT_STREQ(CommandLine(), "Halt");
}

TEST_F(CommandKeys, AHeldOrModifiedKeySendsNothing)
{
    struct Case {
        const char* name;
        USHORT fs;
    };
    const Case cases[] = {
        { "held: a repeat", KC_PREVDOWN },
        { "Ctrl", KC_CTRL },
        { "Alt", KC_ALT },
        { "Shift", KC_SHIFT },
        { "released", KC_KEYUP },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FKey(0, c.fs);
        // Silence is the expected result, so the read gets a wait of only 50 ms.
        EXPECT_EQ(Wire(4096, 50ms), "");
    }
}

TEST_F(CommandKeys, DefaultsWriteNothingAndAnEditedKeySurvivesARestart)
{
    // OK on the dialog as it opened: no key changed, no profile written.
    RunDialog([](HWND) { testsupport::PressEnter(); });
    // ProfileText would give an empty string for a missing file, so the existence of the file is
    // tested directly.
    EXPECT_FALSE(std::filesystem::exists(ProfilePath()));

    RunDialog([](HWND dlg) {
        EXPECT_EQ(testsupport::Text(dlg, IDC_KEYLINE_F5), "Y");
        EXPECT_EQ(testsupport::Text(dlg, IDC_KEYLINE_F5 + 3), "Halt");
        EXPECT_EQ(testsupport::Text(dlg, IDC_KEYLINE_F5 + 4), "");
        // The control ids follow the key order, so IDC_KEYLINE_F5 + 4 is the field of F9, which is
        // empty by default.
        testsupport::Type(dlg, IDC_KEYLINE_F5 + 4, "LOK 3, 0");
        testsupport::PressEnter();
    });
    const std::string text = ProfileText();
    EXPECT_NE(text.find("CommandKeyF9"), std::string::npos) << text;
    EXPECT_NE(text.find("LOK 3, 0"), std::string::npos) << text;
    for (PCSZ unchanged : { "CommandKeyF5", "CommandKeyF8", "CommandKeyF10" })
        EXPECT_EQ(text.find(unchanged), std::string::npos) << unchanged << " in\n" << text;

    // A restart: the lines in memory go back to the defaults, the profile brings F9's back.
    for (int i = 0; i < COMMAND_KEYS; ++i)
        TakeCommandKeyLine(i, "");
    // Every line in memory is empty here. "Y" and "Halt" below can therefore come only from the
    // reload, which gives a key without a profile entry its default.
    ASSERT_EQ(ReloadProfile(), 0u);
    EXPECT_EQ(CommandKeyLine(0), "Y");
    EXPECT_EQ(CommandKeyLine(3), "Halt");
    EXPECT_EQ(CommandKeyLine(4), "LOK 3, 0");
    FKey(4);
    EXPECT_EQ(Wire(), "LOK 3, 0\r");

    // Defaults again: the key leaves the profile.
    RunDialog([](HWND dlg) {
        testsupport::Click(dlg, IDC_KEYDEFAULTS);
        testsupport::PressEnter();
    });
    // A line equal to its default is not stored, so going back to the defaults has to remove the
    // entry written earlier, not just overwrite it.
    EXPECT_EQ(ProfileText().find("CommandKeyF9"), std::string::npos) << ProfileText();
    EXPECT_EQ(CommandKeyLine(4), "");
}

TEST_F(CommandKeys, TheDialogRefusesALineTooLongOrOutsideCodePage437)
{
    struct Case {
        const char* name;
        ULONG fLfAfterCr;
        QString line;
        const char* boxStart;
    };
    // A line and its line end may take 127 bytes together. 127 characters and a CR make 128, and
    // so do 126 characters with CR LF; both are one too many.
    const Case cases[] = {
        { "127 characters", 0, QString(127, 'a'), "The command of F6 is too long" },
        { "126 characters with LF after CR", 1, QString(126, 'a'),
            "The command of F6 is too long" },
        { "a euro sign", 0, QString::fromUtf8("LOK 3 \u20AC"),
            "The command of F6 has a character that code page 437 has no byte for" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        app->PresentationParameters.fLfAfterCr = c.fLfAfterCr;
        bool fOpenAfterOk = false;
        RunDialog([&](HWND dlg) {
            auto* field
                = qobject_cast<QLineEdit*>(testsupport::ControlWidget(dlg, IDC_KEYLINE_F5 + 1));
            ASSERT_NE(field, nullptr);
            field->setFocus();
            field->selectAll();
            // F6 starts with "!", which has to go first so that the field holds exactly the
            // inserted line.
            QTest::keyClick(field, Qt::Key_Delete);
            // As a paste puts it there: a whole line, € included.
            field->insert(c.line);
            EXPECT_EQ(field->text(), c.line) << "the field takes the whole line";
            testsupport::Click(dlg, DID_OK);
            // Whether OK left the dialog open can be seen only while the script runs, so it is
            // kept in a variable for the check after RunDialog.
            fOpenAfterOk = WinIsWindowVisible(dlg) != FALSE;
            EXPECT_EQ(QApplication::focusWidget(), field) << "the wrong line is selected";
            // The refused OK leaves the dialog running. Cancel ends it, so that RunDialog can
            // return, and it must also leave F6's old line "!" in place.
            testsupport::Click(dlg, DID_CANCEL);
        });
        EXPECT_TRUE(fOpenAfterOk);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text.rfind(c.boxStart, 0), 0u) << boxes[0].text;
        EXPECT_EQ(CommandKeyLine(1), "!");
    }
    // The longest lines that fit are taken.
    app->PresentationParameters.fLfAfterCr = 0;
    RunDialog([](HWND dlg) {
        testsupport::Type(dlg, IDC_KEYLINE_F5 + 1, std::string(126, 'b').c_str());
        testsupport::PressEnter();
    });
    EXPECT_EQ(CommandKeyLine(1), std::string(126, 'b'));
    FKey(1);
    EXPECT_EQ(Wire(), std::string(126, 'b') + "\r");
}

// A line that fitted, then LF after CR switched on: refused with a box, nothing sent, the
// half-typed line left alone.
TEST_F(CommandKeys, ALineThatNoLongerFitsIsRefusedWithABox)
{
    // The line is set directly, not through the dialog. Its 126 characters fit with a CR alone,
    // but need 128 bytes once LF is switched on in the next line.
    TakeCommandKeyLine(7, std::string(126, 'c'));
    app->PresentationParameters.fLfAfterCr = 1;
    Type("ab");
    FKey(7);
    EXPECT_EQ(Wire(), "");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("F12"), std::string::npos) << boxes[0].text;
    EXPECT_STREQ(CommandLine(), "ab");
}

} // namespace
