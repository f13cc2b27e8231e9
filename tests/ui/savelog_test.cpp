// Save Log As... through the file dialog on a real X server, a written file compared byte for
// byte, and saves that fail: a box that says why, and no file, whole or half.
#include "xview_fixture.h"

#include "ui/commands.h"
#include "ui/savelog.h"

#include "support/tempdir.h"

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include <algorithm>
#include <unistd.h>

using namespace clienttest;
using namespace testsupport;
using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

class SaveLog : public XViewFixture {
protected:
    // Runs Save Log As... from the menu and, once the file dialog shows, types the path into it
    // and presses Enter. False when no dialog came.
    bool SaveThroughTheDialog(const std::string& path)
    {
        bool fTyped = false;
        int cTicksSinceTyped = 0;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            if (!fTyped) {
                fTyped = true;
                fileDialogTitle = dialog->windowTitle().toStdString();
                XDoTool({ "key", "ctrl+a" });
                XDoTool({ "type", "--delay", "5", path });
                XDoTool({ "key", "Return" });
                return;
            }
            // Keys typed before the dialog had the focus are lost on a slow machine (the
            // sanitizer builds), and the dialog would wait for ever: it is then given the name
            // itself.
            if (++cTicksSinceTyped == 60) {
                dialog->selectFile(QString::fromStdString(path));
                QMetaObject::invokeMethod(dialog, "accept");
            }
        });
        poll.start(50);
        WinPostMsg(
            hwndView, WM_COMMAND, MPFROMSHORT(IDM_SAVELOG), MPFROM2SHORT(CMDSRC_MENU, FALSE));
        PumpUntil([&] { return fTyped && QApplication::activeModalWidget() == nullptr; }, 15s);
        return fTyped;
    }

    std::string fileDialogTitle;
};

TEST_F(SaveLog, TheDialogsFileHoldsTheLogsRowsAsUtf8)
{
    const std::string wide = "0123456789ABCDEFGHIJKLMNOPQRST"; // fills the row: it wraps
    Receive("\xC9\xCD\xBB box\r" + wide + "rest\rspaces   \r\x01 face");
    const std::string path = (dir.path() / "saved.log").string();
    ASSERT_TRUE(SaveThroughTheDialog(path)) << "no file dialog";
    EXPECT_EQ(fileDialogTitle, "Save Log As");
    EXPECT_TRUE(boxes.empty()) << boxes.front().text;
    EXPECT_EQ(ReadFile(path), "╔═╗ box\n" + wide + "rest\nspaces   \n☺ face\n");
    EXPECT_FALSE(fs::exists(path + ".part"));
}

TEST_F(SaveLog, AFailedSaveSaysWhyAndLeavesNoFile)
{
    Receive("some text\r");
    WriteFile(dir.path() / "plain", "a file, not a folder");
    const std::string inFile = (dir.path() / "plain" / "saved.log").string();
    EXPECT_NE(SaveLogTo(app.get(), inFile.c_str()), 0u);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(
        boxes[0].text, "Could not save the log to '" + inFile + "'\nThe folder does not exist");

    // The rename fails: the name is a folder's. The written copy beside it goes again.
    fs::create_directory(dir.path() / "taken");
    const std::string taken = (dir.path() / "taken").string();
    EXPECT_NE(SaveLogTo(app.get(), taken.c_str()), 0u);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text.substr(0, 26), "Could not save the log to ");
    EXPECT_TRUE(fs::is_directory(taken));
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_NE(entry.path().extension(), ".part") << "half a file was left behind";

    // An old file of the name stays as it was until the new one replaces it whole.
    const std::string old = (dir.path() / "old.log").string();
    WriteFile(old, "old contents");
    EXPECT_EQ(SaveLogTo(app.get(), old.c_str()), 0u);
    EXPECT_EQ(ReadFile(old), "some text\n");
}

// The copy is written under a name of its own, made with an exclusive create: a file of the
// user's named NAME.part stays as it was, and a link there is not followed.
TEST_F(SaveLog, AFileOrALinkNamedLikeTheCopyIsLeftAlone)
{
    Receive("log text\r");
    const fs::path saved = dir.path() / "saved.log";
    const fs::path part = dir.path() / "saved.log.part";
    WriteFile(part, "the user's own file");
    EXPECT_EQ(SaveLogTo(app.get(), saved.c_str()), 0u);
    EXPECT_EQ(ReadFile(saved), "log text\n");
    EXPECT_EQ(ReadFile(part), "the user's own file");

    const fs::path victim = dir.path() / "victim";
    WriteFile(victim, "elsewhere");
    fs::remove(part);
    fs::create_symlink(victim, part);
    EXPECT_EQ(SaveLogTo(app.get(), saved.c_str()), 0u);
    EXPECT_EQ(ReadFile(saved), "log text\n");
    EXPECT_TRUE(fs::is_symlink(part));
    EXPECT_EQ(ReadFile(victim), "elsewhere") << "the link was followed";
    EXPECT_TRUE(boxes.empty());

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "saved.log", "saved.log.part", "victim" }))
        << "a copy was left behind";
}

// A folder that is there but takes no new file says so; it is not one that does not exist.
TEST_F(SaveLog, AFolderThatCannotBeWrittenSaysSo)
{
    Receive("some text\r");
    const fs::path readOnly = dir.path() / "read-only";
    fs::create_directory(readOnly);
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
    struct Case {
        const char* name;
        std::string folder;
        bool fAsRootToo;
    };
    const Case cases[] = {
        { "a virtual file system that makes no files", "/proc", true },
        { "one that refuses them", "/sys", true },
        { "a folder without write permission", readOnly.string(), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.fAsRootToo && ::geteuid() == 0)
            continue; // root writes there all the same
        boxes.clear();
        const std::string path = c.folder + "/saved.log";
        EXPECT_NE(SaveLogTo(app.get(), path.c_str()), 0u);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text,
            "Could not save the log to '" + path + "'\nThe folder cannot be written to");
    }
    fs::permissions(readOnly, fs::perms::owner_all);
}

} // namespace
