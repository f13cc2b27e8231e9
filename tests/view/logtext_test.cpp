// The log's text as Copy and Save give it: code page 437 as UTF-8, rows joined, a wrapped row
// joined to the next, and only the spaces the row holds.
#include "log_fixture.h"

#include "view/logtext.h"

using namespace logtest;

namespace {

class LogText30 : public LogFixture {
protected:
    void SetUp() override { LogFixture::SetUp(100, 30); }

    // From the first character to the end that LogEnd reports, so unused rows below add no line
    // feeds.
    std::string Whole() { return LogText(app.get(), LOGPOS { 0, 0 }, LogEnd(app.get())); }
};

TEST_F(LogText30, RowsAsTheyHoldTheirText)
{
    struct Case {
        const char* name;
        std::string received;
        std::string text;
    };
    const std::string wide(30, 'w');
    // The 30 w's fill a row and wrap, so a CR after them ends the empty row that follows. The
    // wrapped row adds no line feed and the empty one adds one, hence a single "\n" before "next".
    // In "abcd\b\b\r" the CR cuts the blanks off at column 2; without a CR, as in "abc\b\b", they
    // stay.
    const Case cases[] = {
        { "box drawing and accented letters", "\xC9\xCD\xBB \x81\x84\xE1\r", "╔═╗ üäß" },
        { "glyphs of control bytes", "\x01\x02\x7F\x1A\r", "☺☻⌂→" },
        { "NUL shows as its stand-in", std::string("a\0b\r", 4), "a¿b" },
        { "rows joined with a line feed", "one\rtwo\r\nthree", "one\ntwo\nthree" },
        { "a row that wrapped goes on without a line end", wide + "rest\r", wide + "rest" },
        { "a full row ended by CR", wide + "\rnext", wide + "\nnext" },
        { "trailing spaces the row holds", "abc   \rx", "abc   \nx" },
        { "backspaces cut the row where the cursor is", "abcd\b\b\rabcd\b\bX\r", "ab\nabX" },
        { "a blank left by a backspace stays", "abc\b\b", "a  " },
        { "empty rows between", "a\r\r\rb", "a\n\n\nb" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts at row 0 again, or Whole would return the earlier cases' text as well.
        ClearLog(hwndView);
        Prepare(c.received);
        EXPECT_EQ(Whole(), c.text);
    }
}

TEST_F(LogText30, PartsOfRowsAndPlacesOutsideTheLog)
{
    Prepare("first row\rsecond row\rthird");
    // Places are row and column, and the end column is not included.
    EXPECT_EQ(LogText(app.get(), { 0, 6 }, { 1, 6 }), "row\nsecond");
    EXPECT_EQ(LogText(app.get(), { 1, 7 }, { 1, 20 }), "row") << "nothing past the row's end";
    // Rows 97, 98 and 99 are empty and give one line feed each.
    EXPECT_EQ(LogText(app.get(), { 97, 0 }, { 150, 0 }), "\n\n\n") << "cut at the log's end";
    EXPECT_EQ(LogText(app.get(), { 1, 3 }, { 1, 3 }), "");
    EXPECT_EQ(LogEnd(app.get()), (LOGPOS { 2, 5 }));
    ClearLog(hwndView);
    EXPECT_EQ(LogEnd(app.get()), (LOGPOS { 0, 0 }));
}

} // namespace
