// The log's interpretation of text, its notices to the view, clearing and resizing, against a
// real window on the offscreen window system.
#include "log_fixture.h"

#include <gmock/gmock.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

using namespace logtest;
using ::testing::ElementsAre;

namespace {

std::string Repeat(char ch, size_t n)
{
    return std::string(n, ch);
}

// "r7": the text of line 7 of NumberedLines. Built by appending, because g++ 12 at -O3 warns
// (-Wrestrict, a false positive inside libstdc++) on "r" + std::to_string(i).
std::string LineName(ULONG i)
{
    std::string name(1, 'r');
    name += std::to_string(i);
    return name;
}

// "r0\r", "r1\r", ... up to rN - 1: one short line in each of the first n rows.
std::string NumberedLines(ULONG n)
{
    std::string text;
    for (ULONG i = 0; i < n; ++i) {
        text += LineName(i);
        text += '\r';
    }
    return text;
}

// Only the rows listed are compared, so a trailing "" in rows is there to show that nothing
// spilled into the next row.
struct TextCase {
    const char* name;
    ULONG ulWidth;
    std::string input;
    std::vector<std::string> rows; // rows 0 ... from the top
    Cursor cursor;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.name;
}

class LogText : public LogFixture, public ::testing::WithParamInterface<TextCase> {
protected:
    // The parameter is already set when SetUp runs, so each case gets a log of its own width, 30
    // where it has to wrap.
    void SetUp() override { LogFixture::SetUp(100, GetParam().ulWidth); }
};

TEST_P(LogText, InterpretsBytes)
{
    const TextCase& c = GetParam();
    Append(app.get(), c.input);
    for (size_t i = 0; i < c.rows.size(); ++i)
        EXPECT_EQ(Row(app.get(), ULONG(i)), c.rows[i]) << "row " << i;
    EXPECT_EQ(QueryCursor(), c.cursor);
    ExpectStoreSound();
}

// In "abc\b\bx" the backspaces blank c and b and leave the cursor at column 1; x goes there and
// ends the row behind it, giving "ax". Without the x the row keeps its three characters, "a  ". A
// full row wraps at once: after 30 characters the cursor is at row 1, column 0, so a CR then ends
// an empty row and b lands on row 2. Input with a NUL needs an explicit length, and "\xA8" stands
// apart from "b" because the hex escape would take the b in.
INSTANTIATE_TEST_SUITE_P(Bytes, LogText,
    ::testing::Values(
        TextCase { "BackspacesBlankAndNextCharEndsLine", 100, "abc\b\bx", { "ax", "" }, { 0, 2 } },
        TextCase { "BackspaceThenCrCutsLine", 100, "abc\b\r", { "ab", "" }, { 1, 0 } },
        TextCase { "BackspaceKeepsLineLength", 100, "abc\b\b", { "a  " }, { 0, 1 } },
        TextCase { "BackspaceAtColumnZero", 100, "\b\ba", { "a" }, { 0, 1 } },
        TextCase { "BackspaceAfterWrapStaysOnNewRow", 30, Repeat('w', 30) + "\b",
            { Repeat('w', 30), "" }, { 1, 0 } },
        TextCase { "CrLfGoesToStartOfNextRow", 100, "a\r\nb", { "a", "b" }, { 1, 1 } },
        TextCase { "LineFeedAloneDoesNotAdvance", 100, "a\n\nb", { "ab", "" }, { 0, 2 } },
        TextCase { "FormFeedActsAsCr", 100, "abc\b\fx", { "ab", "x" }, { 1, 1 } },
        TextCase { "NulShownAsA8", 100, std::string("a\0b", 3),
            { "a\xA8"
              "b" },
            { 0, 3 } },
        TextCase { "ControlAndHighBytesStoredAsReceived", 100, "\t\x1b[1m\x7f\x80\xff",
            { "\t\x1b[1m\x7f\x80\xff" }, { 0, 8 } },
        TextCase { "WrapRightAfterLastColumnThenCrLeavesEmptyRow", 30, Repeat('a', 30) + "\rb",
            { Repeat('a', 30), "", "b" }, { 2, 1 } },
        TextCase { "LongTextWrapsOverSeveralRows", 30, Repeat('a', 65),
            { Repeat('a', 30), Repeat('a', 30), "aaaaa" }, { 2, 5 } }),
    [](const auto& info) { return std::string(info.param.name); });

struct NoticeCase {
    const char* name;
    std::string prepare; // brings the cursor to its entry row; its notices are dropped
    std::string input;
    std::vector<Notice> notices;
    Cursor cursor;
};

void PrintTo(const NoticeCase& c, std::ostream* os)
{
    *os << c.name;
}

class LogNotices : public LogFixture, public ::testing::WithParamInterface<NoticeCase> {
protected:
    // With 100 lines the last row is 99, where the next line break drops the oldest line.
    void SetUp() override { LogFixture::SetUp(100, 30); }
};

TEST_P(LogNotices, PostsScrollUpBeforeDrawLines)
{
    const NoticeCase& c = GetParam();
    if (!c.prepare.empty())
        Prepare(c.prepare);
    Append(app.get(), c.input);
    // Comparing whole vectors checks the order too: the scroll has to come before the draw, whose
    // rows are numbered as they are after the drop.
    EXPECT_EQ(TakeNotices(), c.notices);
    EXPECT_EQ(QueryCursor(), c.cursor);
}

// n is the number of lines dropped by one append.
constexpr Notice Scroll(ULONG n)
{
    return { UM_SCROLLUP, LONG(n), 0 };
}
// first is signed: it is the entry row less the lines dropped, and falls below zero when more
// lines were dropped than lay above that row.
constexpr Notice Draw(LONG first, ULONG last)
{
    return { UM_DRAWLINES, first, last };
}

// From row 5, 200 breaks use 94 to reach row 99 and the other 106 each drop a line, so the first
// changed row is 5 - 106 = -101. In the full log the cursor enters on row 99 and 150 breaks give
// 99 - 150 = -51. An empty append still posts a draw of the cursor's row.
INSTANTIATE_TEST_SUITE_P(Notices, LogNotices,
    ::testing::Values(
        NoticeCase { "ChangedRowsWithoutDrop", "", "ab\rcd\re", { Draw(0, 2) }, { 2, 1 } },
        NoticeCase {
            "EmptyCallDrawsCursorRow", std::string(3, '\r'), "", { Draw(3, 3) }, { 3, 0 } },
        NoticeCase { "CrOnLastRowDropsOne", std::string(99, '\r'), "x\r",
            { Scroll(1), Draw(98, 99) }, { 99, 0 } },
        NoticeCase { "WrapOnLastRowDropsOne", std::string(99, '\r'), Repeat('y', 30),
            { Scroll(1), Draw(98, 99) }, { 99, 0 } },
        NoticeCase { "MoreBreaksThanEntryRowGiveNegativeFirst", std::string(5, '\r'),
            std::string(200, '\r'), { Scroll(106), Draw(-101, 99) }, { 99, 0 } },
        NoticeCase { "FullLogManyBreaks", std::string(150, '\r'), std::string(150, '\f'),
            { Scroll(150), Draw(-51, 99) }, { 99, 0 } }),
    [](const auto& info) { return std::string(info.param.name); });

class LogBuffer : public LogFixture { };

TEST_F(LogBuffer, DroppingOldestLineShiftsRowsAndReusesItsBuffer)
{
    Prepare(NumberedLines(499)); // rows 0 ... 498, cursor on the last row
    // The pointers are compared as sets before and after: lines may change places, but a drop must
    // neither allocate a buffer nor lose one.
    const std::vector<PSZ> buffers = LineBuffers();
    const std::set<PSZ> buffersBefore(buffers.begin(), buffers.end());
    Append(app.get(), "last\r");
    // The text went into row 499, which is row 498 once the oldest line is gone.
    EXPECT_THAT(TakeNotices(), ElementsAre(Scroll(1), Draw(498, 499)));
    EXPECT_EQ(Row(app.get(), 0), "r1");
    EXPECT_EQ(Row(app.get(), 497), "r498");
    EXPECT_EQ(Row(app.get(), 498), "last");
    EXPECT_EQ(Row(app.get(), 499), "");
    const std::vector<PSZ> buffersAfter = LineBuffers();
    EXPECT_EQ(std::set<PSZ>(buffersAfter.begin(), buffersAfter.end()), buffersBefore);
    ExpectStoreSound();
}

// The ring's top wraps round the array many times; rows still read oldest first.
TEST_F(LogBuffer, RowsStayInOrderWhileTheRingWraps)
{
    // 499 breaks bring the cursor to the last row and the other 1234 - 499 = 735 each drop a line,
    // so r735 is the oldest left.
    Prepare(NumberedLines(1234)); // rows hold r735 ... r1233 and an empty last row
    for (ULONG i = 0; i < 499; ++i)
        ASSERT_EQ(Row(app.get(), i), LineName(735 + i)) << "row " << i;
    EXPECT_EQ(Row(app.get(), 499), "");
    ExpectStoreSound();
}

TEST_F(LogBuffer, RowsAreReadFromAColumnOnAndCut)
{
    Prepare("0123456789");
    // Room for four characters and the terminating NUL, so a read from column 3 stops after
    // "3456". Column 10 is just past the text and row 500 just past the log; both give length 0
    // and an empty string.
    char buffer[5];
    EXPECT_EQ(QueryLogText(app.get(), 0, 3, buffer, sizeof buffer), 4u);
    EXPECT_STREQ(buffer, "3456");
    EXPECT_EQ(QueryLogText(app.get(), 0, 10, buffer, sizeof buffer), 0u);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(QueryLogText(app.get(), 500, 0, buffer, sizeof buffer), 0u);
    EXPECT_STREQ(buffer, "");
}

TEST_F(LogBuffer, ClearEmptiesEveryRowAndInvalidatesTheView)
{
    Prepare(NumberedLines(150) + "partial");
    // Messages still queued are dispatched before the record is emptied, so that they do not mix
    // with what the clear causes.
    testsupport::PumpFor(std::chrono::milliseconds(20));
    log.clear();
    ClearLog(hwndView);
    for (ULONG i = 0; i < 500; ++i)
        ASSERT_EQ(Row(app.get(), i), "") << "row " << i;
    EXPECT_EQ(QueryCursor(), (Cursor { 0, 0 }));
    // The paint arrives only when messages are dispatched, hence the wait instead of a plain
    // check.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return cViewPaints > 0; }));
    Append(app.get(), "new");
    EXPECT_THAT(TakeNotices(), ElementsAre(Draw(0, 0)));
    EXPECT_EQ(Row(app.get(), 0), "new");
}

TEST_F(LogBuffer, ClearWithoutViewRecordChangesNothing)
{
    Prepare("kept");
    // ClearLog is given only the window. With the pointer gone from its window words the log must
    // stay as it is, which the test can still see through app.
    WinSetWindowPtr(hwndView, QWL_USER, nullptr);
    ClearLog(hwndView);
    EXPECT_EQ(Row(app.get(), 0), "kept");
    EXPECT_EQ(QueryCursor(), (Cursor { 0, 4 }));
}

struct GeometryCase {
    const char* name;
    ULONG ulLines, ulWidth; // asked for
    ULONG ulGotLines, ulGotWidth; // in force afterwards
};

void PrintTo(const GeometryCase& c, std::ostream* os)
{
    *os << c.name;
}

class LogGeometry : public LogFixture, public ::testing::WithParamInterface<GeometryCase> { };

TEST_P(LogGeometry, ResizeClampsAndSendsResized)
{
    const GeometryCase& c = GetParam();
    ResizeLog(app.get(), c.ulLines, c.ulWidth);
    // Sent, not posted: it is there before anything has been dispatched.
    EXPECT_EQ(log.only(UM_RESIZED).size(), 1u);
    EXPECT_EQ(Lines(), c.ulGotLines);
    EXPECT_EQ(Width(), c.ulGotWidth);
    ExpectStoreSound();
    // A full row and a CR write up to the last column in force and then break the line twice, once
    // by the wrap and once by the CR.
    Append(app.get(), Repeat('z', c.ulGotWidth) + "\r");
    ExpectStoreSound();
}

TEST_P(LogGeometry, CreateClampsWhatTheProfileHeld)
{
    const GeometryCase& c = GetParam();
    // The fixture has already made a store; it is released so that CreateLogStore builds one from
    // the parameters set here.
    ReleaseLogStore(app.get());
    app->PresentationParameters.ulLines = c.ulLines;
    app->PresentationParameters.ulWidth = c.ulWidth;
    CreateLogStore(app.get());
    EXPECT_EQ(Lines(), c.ulGotLines);
    EXPECT_EQ(Width(), c.ulGotWidth);
    ExpectStoreSound();
    // The length of 4 keeps the NUL in the string. The backspace comes first, at column 0 of a new
    // store, where there is nothing to its left.
    Append(app.get(), std::string("\b\0z\r", 4));
    ExpectStoreSound();
}

// Lines are held to 100 ... 9999 and width to 30 ... 999, each by itself: 50 by 1200 becomes 100
// by 999.
INSTANTIATE_TEST_SUITE_P(Clamping, LogGeometry,
    ::testing::Values(GeometryCase { "FewLinesWideLines", 50, 1200, 100, 999 },
        GeometryCase { "ManyLinesNarrowLines", 20000, 10, 9999, 30 },
        GeometryCase { "Zero", 0, 0, 100, 30 }, GeometryCase { "Limits", 9999, 999, 9999, 999 },
        GeometryCase { "InRange", 250, 80, 250, 80 }),
    [](const auto& info) { return std::string(info.param.name); });

// A resize keeps the newest lines written that fit, the cursor's row last, and output goes on
// at the start of the empty row after them.
struct ResizeCase {
    const char* name;
    std::string text; // written into a log of 500 lines of 100 characters
    ULONG ulLines, ulWidth;
    ULONG ulFirstName; // the first kept numbered line, on row 0
    ULONG cNamed; // numbered lines kept
    // As cut to the new width.
    std::string tail; // the row after them, when it holds text
};

void PrintTo(const ResizeCase& c, std::ostream* os)
{
    *os << c.name;
}

class LogResize : public LogFixture, public ::testing::WithParamInterface<ResizeCase> { };

TEST_P(LogResize, KeepsTheNewestLinesAndGoesOnAfterThem)
{
    const ResizeCase& c = GetParam();
    Prepare(c.text);
    Cursor cursorSeen {};
    // cursorSeen starts at row 0 and no case ends there, so the comparison below also fails if the
    // handler never ran.
    onResized = [&] { cursorSeen = QueryCursor(); };
    ResizeLog(app.get(), c.ulLines, c.ulWidth);
    // A kept half line takes a row of its own and the cursor goes below it: 98 numbered lines and
    // "half" put it on row 99.
    const ULONG ulCursorRow = c.cNamed + (c.tail.empty() ? 0 : 1);
    EXPECT_EQ(QueryCursor(), (Cursor { ulCursorRow, 0 }));
    EXPECT_EQ(cursorSeen, QueryCursor()) << "the view is told once the store is settled";
    ASSERT_EQ(Lines(), c.ulLines);
    for (ULONG i = 0; i < c.ulLines; ++i) {
        const std::string expected = i < c.cNamed ? LineName(c.ulFirstName + i)
            : i == c.cNamed                       ? c.tail
                                                  : "";
        ASSERT_EQ(Row(app.get(), i), expected) << "row " << i;
    }
    ExpectStoreSound();
    // The new text must not continue the half line, though the cursor stood at its end before the
    // resize.
    Append(app.get(), "d");
    EXPECT_EQ(Row(app.get(), ulCursorRow), "d");
    ExpectStoreSound();
}

// One row is set aside for the cursor, so 100 lines keep 99: of r0 ... r498 that leaves r400
// onwards. With "half" written too, it takes one of the 99 and the names start at r401. After the
// wrap, 300 lines keep 299, from 1234 - 299 = 935.
INSTANTIATE_TEST_SUITE_P(Geometries, LogResize,
    ::testing::Values(ResizeCase { "ShrinkingAFullLog", NumberedLines(499), 100, 100, 400, 99, "" },
        ResizeCase { "ShrinkingAfterTheRingWrapped", NumberedLines(1234), 300, 100, 935, 299, "" },
        ResizeCase {
            "ShrinkingKeepsAHalfLineLast", NumberedLines(499) + "half", 100, 100, 401, 98, "half" },
        ResizeCase { "ShrinkingAndNarrowingAtTheCursor", NumberedLines(499) + Repeat('c', 90), 100,
            30, 401, 98, Repeat('c', 30) },
        ResizeCase { "ShrinkingALogThatFits", NumberedLines(50), 100, 100, 0, 50, "" },
        ResizeCase {
            "GrowingKeepsEveryLine", NumberedLines(499) + "half", 800, 200, 0, 499, "half" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LogBuffer, NarrowingCutsLongLines)
{
    // Lines longer than, exactly as long as and shorter than the new width of 30. The cut part is
    // lost and not wrapped, so the three lines still fill three rows and the cursor is on row 3.
    Prepare(Repeat('L', 80) + "\r" + Repeat('s', 30) + "\r" + "short\r");
    ResizeLog(app.get(), 500, 30);
    EXPECT_EQ(Row(app.get(), 0), Repeat('L', 30));
    EXPECT_EQ(Row(app.get(), 1), Repeat('s', 30));
    EXPECT_EQ(Row(app.get(), 2), "short");
    EXPECT_EQ(QueryCursor(), (Cursor { 3, 0 }));
    ExpectStoreSound();
}

} // namespace
