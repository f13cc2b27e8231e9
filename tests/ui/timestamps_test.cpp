// "Show Time Stamps": the menu row shows the gutter beside the log's columns, the frame grows by
// it and the profile keeps the choice; an echoed command is stamped with its Enter; Copy and
// Save Log As leave the stamps out.
#include "client_fixture.h"

#include "platform/pm/pmclip.h"
#include "seams/logclocktest.h"
#include "support/tempdir.h"
#include "ui/commands.h"
#include "ui/savelog.h"
#include "view/scrolldata.h"
#include "view/selection.h"
#include "view/viewgutter.h"

using namespace clienttest;

namespace {

// Each test sends the view the messages that a menu or a key would cause, and Pump() dispatches
// what follows from them before anything is checked.
class TimeStamps : public ClientFixture {
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        // SWP_SIZE alone applies the 640 by 400; the zero position and the window to stand behind
        // are ignored.
        WinSetWindowPos(hwndFrame, 0, 0, 0, 640, 400, SWP_SIZE);
        WinShowWindow(hwndFrame, TRUE);
        Pump();
    }
    void TearDown() override
    {
        // Runs after a test that stopped at an ASSERT too, so no fixed time is carried into the
        // next one.
        LogTestSetClock(-1);
        ClientFixture::TearDown();
    }
    void Command(USHORT id)
    {
        WinSendMsg(hwndView, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, FALSE));
        Pump();
    }
    PSCROLLDATA Data() const
    {
        return static_cast<PSCROLLDATA>(WinQueryWindowPtr(hwndView, QWL_USER));
    }
    LONG FrameWidth() const
    {
        SWP swp {};
        WinQueryWindowPos(hwndFrame, &swp);
        return swp.cx;
    }
    // The lock is passed as a temporary, which lasts until the query has returned.
    int64_t RowTime(ULONG ulRow) const { return QueryLogTimeLocked(LockLog(), ulRow); }
};

TEST_F(TimeStamps, TheMenuRowAddsTheGutterBesideTheColumnsAndTheProfileKeepsIt)
{
    ASSERT_EQ(ReloadProfile(), 0u);
    EXPECT_EQ(app->fTimeStamps, 0u) << "a profile without the key: off";
    const LONG cxFrame = FrameWidth();
    const LONG lCols = Data()->lVisibleCols;
    // The extra cell is the blank between a stamp and its row's text.
    const LONG cxGutter = LONG(TIME_STAMP_CHARS + 1) * Data()->lCharWidth;
    // The command toggles, so the order 1, 0 relies on the stamps being off at the start, as
    // checked above.
    for (const ULONG fShown : { 1u, 0u }) {
        SCOPED_TRACE(fShown ? "shown" : "hidden");
        Command(IDM_TIMESTAMPS);
        EXPECT_EQ(app->fTimeStamps, fShown);
        EXPECT_EQ(Data()->fGutter, BOOL(fShown));
        EXPECT_EQ(FrameWidth(), cxFrame + (fShown ? cxGutter : 0)) << "the frame grows by it";
        EXPECT_EQ(Data()->lVisibleCols, lCols) << "the log keeps its columns";
        EXPECT_EQ(ULONG(app->PresentationParameters.ulWidth), 200u);
        // 7 is neither choice: the check below passes only if the reload really overwrites the
        // field.
        app->fTimeStamps = 7;
        ASSERT_EQ(ReloadProfile(), 0u);
        EXPECT_EQ(app->fTimeStamps, fShown) << "kept in the profile";
    }
    // The last round turned the stamps off, and that is written out as "0" rather than by dropping
    // the key.
    EXPECT_NE(testsupport::ReadFile(dir.path() / "Pelmar.ini").find("TimeStamps = \"0\""),
        std::string::npos);
}

TEST_F(TimeStamps, AnEchoedCommandIsStampedWithItsEnter)
{
    Open();
    for (const ULONG fEcho : { 1u, 0u }) {
        SCOPED_TRACE(fEcho ? "echo on" : "echo off");
        app->PresentationParameters.fEcho = fEcho;
        WinSendMsg(hwndView, UM_CLEARLOG, MPVOID, MPVOID);
        LogTestSetClock(1000);
        // The CR ends row 0 as "ok", and "]" opens row 1, both at 1000.
        AppendText(app.get(), "ok\r]", 4);
        LogTestSetClock(2000);
        Type("Y");
        LogTestSetClock(3000);
        Type("\r");
        EXPECT_EQ(Wire(2), "Y\r");
        EXPECT_EQ(Row(1), fEcho ? "]Y" : "]");
        EXPECT_EQ(RowTime(0), 1000);
        // No row may show 2000, the time of the "Y". With the echo, row 1 moves from 1000 to the
        // Enter's 3000; without it, the row keeps the time of its "]".
        EXPECT_EQ(RowTime(1), fEcho ? 3000 : 1000);
    }
}

TEST_F(TimeStamps, CopyAndSaveLogAsLeaveTheStampsOut)
{
    Command(IDM_TIMESTAMPS);
    // With the gutter hidden, the checks below would prove nothing about the stamps.
    ASSERT_TRUE(Data()->fGutter);
    LogTestSetClock(45296789); // 12:34:56.789 UTC
    AppendText(app.get(), "alpha\rbeta", 10);
    Pump();
    SelectAll(Data());
    Command(IDM_COPY);
    std::string strCopied;
    ASSERT_TRUE(WinQueryClipbrdText(hab, CLIPBRD_CLIPBOARD, &strCopied));
    EXPECT_EQ(strCopied, "alpha\nbeta");
    const std::string path = (dir.path() / "saved.log").string();
    ASSERT_EQ(SaveLogTo(app.get(), path.c_str()), 0u);
    // The file ends its last row with a newline too, which the clipboard's text does not.
    EXPECT_EQ(testsupport::ReadFile(path), "alpha\nbeta\n");
}

} // namespace
