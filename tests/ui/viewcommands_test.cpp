// The view's own commands: the text size from the menu entries and Ctrl+wheel (the row height
// follows, the profile keeps the size), Disconnect and Connect on a real pty, and the status
// line shown and hidden.
#include "client_fixture.h"

#include "profile/profile.h"
#include "seams/pmqt.h"
#include "serial/linkstate.h"
#include "support/settings_fixture.h"
#include "ui/commands.h"
#include "ui/statusline.h"
#include "ui/textsize.h"
#include "view/scrolldata.h"

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>

#include <fcntl.h>
#include <unistd.h>

using namespace clienttest;
using namespace std::chrono_literals;

namespace {

TEST(TextSize, StepsThroughTheSizesWithinTheirRange)
{
    struct Case {
        const char* font;
        int steps;
        const char* result;
    };
    const Case cases[] = {
        { "10.System Monospaced", 1, "11.System Monospaced" },
        { "12.System Monospaced", 1, "14.System Monospaced" },
        { "12.System Monospaced", -1, "11.System Monospaced" },
        { "13.Helvetica", -1, "12.Helvetica" }, // between two steps
        { "13.Helvetica", 1, "14.Helvetica" },
        { "36.System Monospaced", 1, "36.System Monospaced" },
        { "6.System Monospaced", -1, "6.System Monospaced" },
        { "50.System Monospaced", -1, "32.System Monospaced" }, // taken as 36 first
        { "24.System Monospaced", 0, "10.System Monospaced" },
        { "System Monospaced", 1, "11.System Monospaced" }, // no size: the normal one
        { "", 0, "10.System Monospaced" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResizedFont(c.font, c.steps), c.result) << c.font << " " << c.steps;
}

class ViewCommands : public ClientFixture {
protected:
    void Command(USHORT id)
    {
        WinSendMsg(hwndView, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, FALSE));
        Pump();
    }
    LONG LineHeight() const
    {
        return static_cast<const ScrollData*>(WinQueryWindowPtr(hwndView, QWL_USER))->lLineHeight;
    }
    void CtrlWheel(int turn)
    {
        QWidget* frame = PmWidgetOfWindow(hwndFrame);
        QWidget* view = PmWidgetOfWindow(hwndView);
        ASSERT_TRUE(frame && view);
        // What the view leaves of a wheel over it reaches the frame; a made-up event is not
        // passed on by Qt, so it goes there directly.
        const QPointF at = frame->mapFromGlobal(view->mapToGlobal(QPointF(5, 5)));
        QWheelEvent wheel(at, view->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, turn),
            Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(frame, &wheel);
        Pump();
    }
};

TEST_F(ViewCommands, MenuEntriesAndCtrlWheelChangeTheRowHeightAndTheSizeIsKept)
{
    const LONG lNormal = LineHeight();
    Command(IDM_LARGER);
    Command(IDM_LARGER);
    EXPECT_STREQ(app->pszFont, "12.System Monospaced");
    const LONG l12 = LineHeight();
    EXPECT_GT(l12, lNormal);
    CtrlWheel(120);
    EXPECT_STREQ(app->pszFont, "14.System Monospaced");
    EXPECT_GT(LineHeight(), l12);
    CtrlWheel(-60); // half a notch: not yet a step
    EXPECT_STREQ(app->pszFont, "14.System Monospaced");
    CtrlWheel(-60);
    EXPECT_STREQ(app->pszFont, "12.System Monospaced");
    EXPECT_EQ(LineHeight(), l12);
    Command(IDM_SMALLER);
    EXPECT_STREQ(app->pszFont, "11.System Monospaced");

    // The size comes back from the profile's Font key.
    FreeString(app->pszFont);
    app->pszFont = nullptr;
    ASSERT_EQ(ReloadProfile(), 0u);
    EXPECT_STREQ(app->pszFont, "11.System Monospaced");

    Command(IDM_NORMALSIZE);
    EXPECT_STREQ(app->pszFont, "10.System Monospaced");
    EXPECT_EQ(LineHeight(), lNormal);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ViewCommands, DisconnectFreesThePortAndConnectTakesItAgainWithBreakAndInitString)
{
    SetInitString("XZzA1");
    peer.watchBreaks();
    ASSERT_EQ(StartLink(app.get()), 1u);
    Pump(); // the init string's characters
    EXPECT_EQ(peer.waitForBreaks(1, 5s), 1);
    EXPECT_EQ(Wire(6, 3s), "XZzA1\r");

    Command(IDM_DISCONNECT);
    EXPECT_EQ(app->hCom, 0u);
    EXPECT_EQ(QueryLinkState(app.get()), LinkState::Disconnected);
    // Another program can open the port now.
    const int fd = ::open(peer.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(testsupport::ExclusiveFlag(peer.slavePath()), 0);
    if (fd >= 0)
        ::close(fd);
    // A typed line has no device to go to.
    Type("V\r");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
        "Transmission error with command: V\r\nNot connected: use Connect in the context menu");
    EXPECT_EQ(Row(1), "[disconnected]") << "marked in the log";
    boxes.clear();

    Command(IDM_CONNECT);
    EXPECT_EQ(Row(3), "[connected]");
    EXPECT_NE(app->hCom, 0u);
    EXPECT_EQ(QueryLinkState(app.get()), LinkState::Connected);
    EXPECT_EQ(peer.waitForBreaks(2, 5s), 2) << "a break on the new start";
    EXPECT_EQ(Wire(6, 3s), "XZzA1\r");
    EXPECT_EQ(testsupport::ExclusiveFlag(peer.slavePath()), 1) << "held exclusively again";
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ViewCommands, TheStatusLineIsHiddenAndShownAndTheChoiceIsKept)
{
    app->fStatusLine = 1;
    ASSERT_TRUE(CreateStatusLine(app.get()));
    const HWND hwndStatus = WinWindowFromID(hwndFrame, FID_STATUSLINE);
    ASSERT_NE(hwndStatus, 0u);
    WinShowWindow(hwndFrame, TRUE);
    Pump();
    EXPECT_TRUE(WinIsWindowVisible(hwndStatus));
    for (ULONG fShown : { 0u, 1u }) {
        Command(IDM_STATUSLINE);
        EXPECT_EQ(bool(WinIsWindowVisible(hwndStatus)), bool(fShown));
        app->fStatusLine = 7;
        ASSERT_EQ(ReloadProfile(), 0u);
        EXPECT_EQ(ULONG(app->fStatusLine), fShown) << "kept in the profile";
    }
    DestroyStatusLine();
}

} // namespace
