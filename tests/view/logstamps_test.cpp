// The rows' time stamps in the log store, from a known clock: a row takes the time of the block
// that brought its first character, keeps it while later blocks fill it, and keeps it through the
// ring's turns and a resize; an echoed command line takes the time of its Enter.
#include "log_fixture.h"

#include "seams/logclocktest.h"

#include <ostream>
#include <vector>

using namespace logtest;

namespace {

std::vector<int64_t> Times(ULONG cRows)
{
    const LogAccess log = LockLog();
    std::vector<int64_t> times;
    for (ULONG i = 0; i < cRows; ++i)
        times.push_back(QueryLogTimeLocked(log, i));
    return times;
}

struct Block {
    int64_t llTime;
    std::string text;
};

struct StampCase {
    const char* name;
    std::vector<Block> blocks;
    std::vector<int64_t> times; // of the first rows, -1 for a row without text
};

void PrintTo(const StampCase& c, std::ostream* os)
{
    *os << c.name;
}

// A log of 100 rows of 30 characters, and the real clock back afterwards.
class RowStamps : public LogFixture {
protected:
    void SetUp() override { LogFixture::SetUp(100, 30); }
    void TearDown() override
    {
        LogTestSetClock(-1);
        LogFixture::TearDown();
    }
};

class LogStamps : public RowStamps, public ::testing::WithParamInterface<StampCase> { };

TEST_P(LogStamps, ARowTakesTheTimeOfItsFirstCharactersBlock)
{
    for (const Block& block : GetParam().blocks) {
        LogTestSetClock(block.llTime);
        Prepare(block.text);
    }
    EXPECT_EQ(Times(ULONG(GetParam().times.size())), GetParam().times);
}

INSTANTIATE_TEST_SUITE_P(Blocks, LogStamps,
    ::testing::Values(StampCase { "OneBlockTwoRows", { { 100, "ab\rcd" } }, { 100, 100, -1 } },
        StampCase { "FilledOverTimeKeepsTheFirst",
            { { 100, "ab" }, { 200, "cd\r" }, { 300, "ef" } }, { 100, 300 } },
        StampCase { "ALineEndAloneBeginsNoRow", { { 100, "ab\r" }, { 200, "\r" }, { 300, "c" } },
            { 100, -1, 300 } },
        StampCase { "AWrapInTheBlockTakesTheBlocksTime",
            { { 100, std::string(35, 'x') }, { 200, "y\rz" } }, { 100, 100, 200 } },
        StampCase {
            "BackspacesToTheStartKeepTheTime", { { 100, "ab" }, { 200, "\b\bcd" } }, { 100, -1 } },
        StampCase { "FormFeedAndNulAsElsewhere", { { 100, "a\f" }, { 200, std::string(1, '\0') } },
            { 100, 200 } },
        StampCase { "ANoticeLineHasItsOwnTime", { { 100, "ab" }, { 200, "\r[break]\r" } },
            { 100, 200, -1 } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RowStamps, StampsMoveWithTheirRowsWhenTheRingTurns)
{
    for (int i = 0; i < 150; ++i) {
        LogTestSetClock(1000 + i);
        Prepare("row\r");
    }
    // 150 rows and the cursor's: the oldest 51 were dropped.
    const std::vector<int64_t> times = Times(100);
    EXPECT_EQ(times.front(), 1051);
    EXPECT_EQ(times[98], 1149);
    EXPECT_EQ(times[99], -1) << "the cursor's empty row";
}

TEST_F(RowStamps, AResizeKeepsTheStampsOfTheRowsItKeeps)
{
    for (int i = 0; i < 5; ++i) {
        LogTestSetClock(1000 + i);
        Prepare("row " + std::to_string(i) + "\r");
    }
    ResizeLog(app.get(), 200, 40);
    EXPECT_EQ(Times(6), (std::vector<int64_t> { 1000, 1001, 1002, 1003, 1004, -1 }));
    ResizeLog(app.get(), 100, 30);
    EXPECT_EQ(Row(app.get(), 0), "row 0");
    EXPECT_EQ(Times(2), (std::vector<int64_t> { 1000, 1001 }));
}

TEST_F(RowStamps, ATypedLineTakesTheTimeOfItsEnter)
{
    struct Case {
        const char* name;
        std::string typed; // after the station's "answer\r]", one key a block
        std::vector<int64_t> times; // rows 0 ...
    };
    const Case cases[] = {
        { "on the prompt's row", "Y", { 100, 300, -1 } },
        { "wrapped over two rows", std::string(40, 'L'), { 100, 300, 300, -1 } },
        { "an empty line", "", { 100, 300, -1 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearLog(hwndView);
        LogTestSetClock(100);
        Prepare("answer\r]");
        LogTestSetClock(200);
        for (char ch : c.typed)
            Prepare(std::string(1, ch));
        LogTestSetClock(300);
        StampTypedLine(app.get(), ULONG(c.typed.size()));
        EXPECT_EQ(TakeNotices().back().ulLast, QueryCursor().ulRow) << "the rows are redrawn";
        Prepare("\r");
        EXPECT_EQ(Times(ULONG(c.times.size())), c.times);
    }
}

} // namespace
