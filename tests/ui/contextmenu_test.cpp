// The view's context menu, the middle button and the text keys on a real X server, with the
// mouse and the keys of xdotool: what the menu offers, Select All, Copy, Clear Log, pasting
// PRIMARY with the middle button and the clipboard with Shift+Insert, Home and End.
#include "xview_fixture.h"

#include "ui/commands.h"
#include "ui/findbar.h"
#include "ui/record.h"
#include "ui/resources.h"
#include "ui/sendfile.h"
#include "view/selection.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

#include <fstream>

using namespace clienttest;
using namespace testsupport;
using namespace std::chrono_literals;

namespace {

// Works the view's menu, mouse buttons and text keys with real X events and checks the effect in
// the log, the selections and the bytes sent to the peer. RightClick opens the menu, Items turns
// it into comparable strings, and Choose clicks an entry at its place on the screen. X events
// arrive some time after xdotool has sent them, so results are mostly awaited with PumpUntil
// before they are compared. The menu is built for the moment it opens, which is why the tests open
// it afresh after each change of state. TearDown ends a recording or a file being sent.
class ContextMenu : public XViewFixture {
protected:
    void SetUp() override
    {
        XViewFixture::SetUp();
        RegisterResources();
        Open();
    }
    void TearDown() override
    {
        // A failed ASSERT leaves a test early, with its recording or file still running. Both are
        // stopped while app still exists, before the base class takes the fixture down.
        StopRecordingByUser(app.get());
        StopSendingFile(app.get());
        XViewFixture::TearDown();
    }

    // The menu a right click over row lRow opened, or nullptr.
    QMenu* RightClick(LONG lRow)
    {
        // The click lands in column 2 of the row; button 3 is the right one. A failed xdotool run
        // gives nullptr just as a missing menu does, so callers need only one check.
        if (!XDoTool(Then(At(lRow, 2), { "click", "3" })))
            return nullptr;
        PumpUntil(
            [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }, 2s);
        // Asked again after the wait, so a menu that did not open within two seconds comes back as
        // nullptr.
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }

    static std::vector<std::string> Items(QMenu* menu)
    {
        // Separators become "-" and count as entries, which matters wherever a test uses an index.
        // A disabled entry starts with "(off) " and a ticked one with "(checked) ". The & that
        // marks the shortcut letter stays in the text.
        std::vector<std::string> items;
        for (QAction* a : menu->actions())
            items.push_back(a->isSeparator() ? std::string("-")
                                             : std::string(a->isEnabled() ? "" : "(off) ")
                        + (a->isChecked() ? "(checked) " : "") + a->text().toStdString());
        return items;
    }

    static bool Choose(QMenu* menu, const QString& text)
    {
        // The text must match exactly, & included. The entry is clicked with the mouse, not
        // triggered in code, so the menu has to be on the screen; an unknown text gives false.
        for (QAction* a : menu->actions())
            if (a->text() == text) {
                const QPoint p = menu->mapToGlobal(menu->actionGeometry(a).center());
                return XDoTool(
                    { "mousemove", std::to_string(p.x()), std::to_string(p.y()), "click", "1" });
            }
        return false;
    }

    std::string Sent(size_t count)
    {
        std::string got;
        PumpUntil([&] {
            // Bytes may come in pieces, so each round asks only for what is still missing. If too
            // few arrive in time, the short string is returned and the caller's comparison shows
            // what did come.
            got += peer.receive(count - got.size(), 0ms);
            return got.size() >= count;
        });
        return got;
    }
};

TEST_F(ContextMenu, ARightClickOffersTheTextCommandsAndTheyAct)
{
    Receive("alpha beta\rgamma\r");
    QMenu* menu = RightClick(1);
    ASSERT_NE(menu, nullptr) << "no menu opened";
    // RightClick aimed at row 1, column 2. The pointer is worked out again as one pixel into
    // column 2 and halfway down row 1: with a line height of 16 that is y = 16 + 8 = 24.
    const QPoint corner = menu->geometry().topLeft();
    const QPoint pointer = PmWidgetOfWindow(hwndView)->mapToGlobal(QPoint(
        int(2 * Data()->lCharWidth + 1), int(Data()->lLineHeight + Data()->lLineHeight / 2)));
    EXPECT_LE((corner - pointer).manhattanLength(), 4) << "the menu opens at the pointer";
    EXPECT_EQ(Items(menu),
        (std::vector<std::string> { "(off) &Copy", "&Paste", "Select &All", "F&ind...", "-",
            "C&lear Log", "&Save Log As...", "&Record to File...", "-", "Lar&ger text",
            "S&maller text", "&Normal size", "-",
            std::string(app->fStatusLine ? "(checked) " : "") + "S&tatus Line", "S&how Time Stamps",
            "&Disconnect", "Conn&ect", "-", "Command &Keys...", "Send &File...",
            "St&op All (power off)" }));

    ASSERT_TRUE(Choose(menu, "Select &All"));
    // The CR between the rows becomes a line feed in the selected text, and the CR after "gamma"
    // adds nothing to its end.
    EXPECT_TRUE(PumpUntil([&] { return Primary() == "alpha beta\ngamma"; }, 2s)) << Primary();

    menu = RightClick(0);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Items(menu).front(), "&Copy") << "Copy is there once something is selected";
    ASSERT_TRUE(Choose(menu, "&Copy"));
    EXPECT_TRUE(PumpUntil([&] { return Clipboard() == "alpha beta\ngamma"; }, 2s)) << Clipboard();

    ASSERT_EQ(RecordTo(app.get(), (dir.path() / "rec.log").c_str(), false), 0u);
    menu = RightClick(0);
    ASSERT_NE(menu, nullptr);
    // Entry 7 counts the separator at 4. It is the place of "&Record to File..." in the list
    // above, whose text changes while a recording runs.
    EXPECT_EQ(Items(menu)[7], "Stop &Recording");
    ASSERT_TRUE(Choose(menu, "Stop &Recording"));
    EXPECT_FALSE(Recording());

    const std::string cmds = (dir.path() / "cmds.txt").string();
    std::ofstream(cmds) << "Y\nV\n";
    ASSERT_TRUE(SendFileFrom(app.get(), cmds.c_str()));
    // Only the file's first line is awaited. The peer gives no answer to it, and the file is still
    // being sent when the menu opens next.
    EXPECT_EQ(Sent(2), "Y\r");
    menu = RightClick(0);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Items(menu)[19], "Stop Sending &File");
    ASSERT_TRUE(Choose(menu, "Stop Sending &File"));
    EXPECT_TRUE(PumpUntil([] { return !SendingFile(); }, 2s));

    menu = RightClick(0);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(Choose(menu, "F&ind..."));
    EXPECT_TRUE(PumpUntil([] { return FindBarWindow() != 0; }, 2s)) << "the find bar opens";
    // The find bar is closed because the keys typed at the end of this test must reach the view.
    CloseFindBar(app.get());

    menu = RightClick(0);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(Choose(menu, "C&lear Log"));
    EXPECT_EQ(Row(0), "");
    EXPECT_EQ(Row(1), "");
    LOGPOS posFrom;
    LOGPOS posTo;
    EXPECT_FALSE(SelectionRange(&posFrom, &posTo)) << "nothing is left to select";
    Receive("after");
    EXPECT_EQ(Row(0), "after") << "new text begins at the top";
    ASSERT_TRUE(XDoTool({ "key", "V", "Return" }));
    EXPECT_EQ(Sent(2), "V\r") << "the link was not touched";
}

TEST_F(ContextMenu, ShiftF10AndTheMenuKeyOpenItAtTheCursorWithTheRightClicksItems)
{
    // No CR follows "gamma", so the cursor stays behind it at row 1, column 5, where the menu is
    // expected.
    Receive("alpha beta\rgamma");
    QWidget* view = PmWidgetOfWindow(hwndView);
    for (const char* key : { "shift+F10", "Menu" }) {
        SCOPED_TRACE(key);
        // A selection, so that Copy is on: the key's menu must follow the moment as the
        // right click's does.
        WinSendMsg(hwndView, WM_COMMAND, MPFROMSHORT(IDM_SELECTALL), 0);
        QMenu* menu = RightClick(0);
        ASSERT_NE(menu, nullptr);
        const std::vector<std::string> clicked = Items(menu);
        ASSERT_EQ(clicked.front(), "&Copy");
        ASSERT_TRUE(XDoTool({ "key", "Escape" }));
        // The first menu must be gone before the key is pressed, or the wait below would find it
        // and take it for the one the key opened.
        ASSERT_TRUE(PumpUntil([] { return QApplication::activePopupWidget() == nullptr; }, 2s));

        ASSERT_TRUE(XDoTool({ "key", key }));
        PumpUntil(
            [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }, 2s);
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << "no menu opened";
        EXPECT_EQ(Items(menu), clicked);
        // Just below the cell where the next character goes: row 1, column 5.
        const QPoint cell
            = view->mapToGlobal(QPoint(int(5 * Data()->lCharWidth), int(2 * Data()->lLineHeight)));
        EXPECT_LE((menu->geometry().topLeft() - cell).manhattanLength(), 4)
            << "the menu opens below the cursor's cell";
        ASSERT_TRUE(Choose(menu, "C&lear Log"));
        EXPECT_TRUE(PumpUntil([&] { return Row(0).empty(); }, 2s)) << "its items act";
        // Clear Log has emptied the view, so the text is put back for the second key, with the
        // cursor again at row 1, column 5.
        Receive("alpha beta\rgamma");
    }

    // The cursor scrolled out of sight: the menu opens at the view's top-left corner.
    std::string text;
    for (int i = 0; i < 70; ++i)
        text += "row " + std::to_string(i) + "\r";
    Receive(text);
    ASSERT_TRUE(XDoTool({ "key", "Home" }));
    // Home must really have moved the view to row 0. Otherwise the cursor, which is behind the
    // last of the 70 rows, could still be in sight.
    ASSERT_EQ(Data()->lVertPos, 0);
    ASSERT_TRUE(XDoTool({ "key", "Menu" }));
    PumpUntil(
        [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }, 2s);
    QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_LE((menu->geometry().topLeft() - view->mapToGlobal(QPoint(0, 0))).manhattanLength(), 4);
    ASSERT_TRUE(XDoTool({ "key", "Escape" }));
    ASSERT_TRUE(PumpUntil([] { return QApplication::activePopupWidget() == nullptr; }, 2s));

    // Plain F10 opens no menu: it is a command key, without a line at first, so nothing is typed
    // or sent. The letter after it shows that F10 has been taken.
    ASSERT_TRUE(XDoTool({ "key", "F10", "x" }));
    EXPECT_TRUE(PumpUntil([] { return std::string(CommandLine()) == "x"; }, 10s)) << CommandLine();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(peer.receive(1, 0ms), "");
}

TEST_F(ContextMenu, TheMiddleButtonPastesPrimaryAndShiftInsertTheClipboard)
{
    Receive("V and more\r");
    // Two clicks 60 ms apart count as a double click, which selects the word "V" and so makes it
    // PRIMARY.
    ASSERT_TRUE(XDoTool(Then(At(0, 0), { "click", "--repeat", "2", "--delay", "60", "1" })));
    ASSERT_TRUE(PumpUntil([&] { return Primary() == "V"; }, 2s));
    // The middle click lands at row 3, column 3, away from the text. The paste still goes to the
    // command line, wherever the pointer is.
    ASSERT_TRUE(XDoTool(Then(At(3, 3), { "click", "2" })));
    EXPECT_TRUE(PumpUntil([&] { return std::string(CommandLine()) == "V"; }, 2s)) << CommandLine();
    ASSERT_TRUE(XDoTool({ "key", "Return" }));
    EXPECT_EQ(Sent(2), "V\r");

    ASSERT_TRUE(WinSetClipbrdText(hab, CLIPBRD_CLIPBOARD, "L 3\n"));
    ASSERT_TRUE(XDoTool({ "key", "shift+Insert" }));
    // The line feed at the end of the clipboard text acts as Enter and goes out as CR, so four
    // bytes arrive without a key press.
    EXPECT_EQ(Sent(4), "L 3\r");

    // In "V and more" the last word begins at column 6, so this double click selects "more".
    ASSERT_TRUE(XDoTool(Then(At(0, 6), { "click", "--repeat", "2", "--delay", "60", "1" })));
    ASSERT_TRUE(XDoTool({ "key", "ctrl+Insert" }));
    EXPECT_TRUE(PumpUntil([&] { return Clipboard() == "more"; }, 2s)) << Clipboard();
    EXPECT_TRUE(alarms.empty());

    // The menu of an earlier test's view went with that view; this view has one of its own.
    QMenu* menu = RightClick(0);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Items(menu).front(), "&Copy");
    ASSERT_TRUE(XDoTool({ "key", "Escape" }));
    EXPECT_TRUE(PumpUntil([] { return QApplication::activePopupWidget() == nullptr; }, 2s));
}

TEST_F(ContextMenu, HomeAndEndGoToTheOldestAndTheNewestText)
{
    std::string text;
    for (int i = 0; i < 70; ++i)
        text += "row " + std::to_string(i) + "\r";
    Receive(text);
    const LONG lNewest = Data()->lVertPos;
    // The text must be longer than the view. With everything in sight, Home and End would have
    // nothing to move and the checks below would prove nothing.
    ASSERT_GT(lNewest, 0);
    ASSERT_TRUE(XDoTool({ "key", "Home" }));
    EXPECT_EQ(Data()->lVertPos, 0);
    ASSERT_TRUE(XDoTool({ "key", "End" }));
    EXPECT_EQ(Data()->lVertPos, lNewest) << "the row being written is the bottom row again";
    ASSERT_TRUE(XDoTool({ "key", "Home" }));
    Receive("row 70\r");
    EXPECT_GT(Data()->lVertPos, 0) << "new text brings the view back, as always";
}

} // namespace
