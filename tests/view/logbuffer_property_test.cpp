// Long random byte streams, with resizes and clears in between, against a plain model of the
// log's rows: after every call the store must be sound, hold the model's text, and have told
// the view the rows that the cursor moved over.
#include "log_fixture.h"

#include <algorithm>
#include <deque>
#include <random>

using namespace logtest;

namespace {

// The log as rows of text, with the same byte rules.
struct Model {
    ULONG ulLines = 0;
    ULONG ulWidth = 0;
    std::deque<std::string> rows;
    Cursor cursor { 0, 0 };

    void Create(ULONG lines, ULONG width)
    {
        ulLines = lines;
        ulWidth = width;
        rows.assign(lines, "");
        cursor = { 0, 0 };
    }

    // Returns the number of rows dropped.
    ULONG Append(const std::string& text)
    {
        ULONG cDropped = 0;
        const auto lineBreak = [&] {
            cursor.ulCol = 0;
            if (++cursor.ulRow == ulLines) {
                rows.pop_front();
                rows.emplace_back();
                --cursor.ulRow;
                ++cDropped;
            }
        };
        for (const char ch : text) {
            std::string& row = rows[cursor.ulRow];
            switch (BYTE(ch)) {
            case 0x08:
                if (cursor.ulCol > 0)
                    row[--cursor.ulCol] = ' ';
                break;
            case 0x0A:
                break;
            case 0x0C:
            case 0x0D:
                row.resize(std::min<size_t>(row.size(), cursor.ulCol));
                lineBreak();
                break;
            default:
                row.resize(cursor.ulCol);
                row += ch == 0 ? '\xA8' : ch;
                if (++cursor.ulCol == ulWidth)
                    lineBreak();
                break;
            }
        }
        return cDropped;
    }

    void Resize(ULONG lines, ULONG width)
    {
        lines = std::clamp(lines, LOG_LINES_MIN, LOG_LINES_MAX);
        width = std::clamp(width, LOG_WIDTH_MIN, LOG_WIDTH_MAX);
        // The newest lines written, the cursor's row among them when it holds text, and an
        // empty row after them for the cursor.
        const size_t cWritten = cursor.ulRow + (rows[cursor.ulRow].empty() ? 0 : 1);
        const size_t cKept = std::min<size_t>(cWritten, lines - 1);
        std::deque<std::string> kept(
            rows.begin() + long(cWritten - cKept), rows.begin() + long(cWritten));
        kept.resize(lines);
        for (auto& row : kept)
            row.resize(std::min<size_t>(row.size(), width));
        rows = std::move(kept);
        ulLines = lines;
        ulWidth = width;
        cursor = { ULONG(cKept), 0 };
    }

    void Clear()
    {
        for (auto& row : rows)
            row.clear();
        cursor = { 0, 0 };
    }
};

class LogProperty : public LogFixture, public ::testing::WithParamInterface<unsigned> {
protected:
    void SetUp() override { LogFixture::SetUp(100, 40); }

    void ExpectModel(const Model& model)
    {
        ASSERT_EQ(Lines(), model.ulLines);
        ASSERT_EQ(Width(), model.ulWidth);
        ASSERT_EQ(QueryCursor(), model.cursor);
        for (ULONG i = 0; i < model.ulLines; ++i)
            ASSERT_EQ(Row(app.get(), i), model.rows[i]) << "row " << i;
    }
};

// Half the bytes anywhere in 0 ... 255, the other half the bytes the log interprets, so that
// short lines, backspaces and drops happen often.
std::string RandomBlock(std::mt19937& rng, size_t cb)
{
    static constexpr char interpreted[] = { '\b', '\n', '\f', '\r', '\0', 'a', 'b', ' ' };
    std::uniform_int_distribution<int> anyByte(0, 255);
    std::uniform_int_distribution<size_t> pick(0, sizeof interpreted - 1);
    std::string block(cb, 0);
    for (auto& ch : block)
        ch = (rng() & 1) ? char(anyByte(rng)) : interpreted[pick(rng)];
    return block;
}

TEST_P(LogProperty, RandomStreamKeepsStoreAndNoticesConsistent)
{
    std::mt19937 rng(GetParam());
    Model model;
    model.Create(100, 40);
    std::uniform_int_distribution<int> action(0, 99);
    std::uniform_int_distribution<size_t> blockSize(0, 700);
    std::uniform_int_distribution<ULONG> lines(50, 320);
    std::uniform_int_distribution<ULONG> width(10, 140);

    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE(step);
        const int a = action(rng);
        if (a < 7) {
            const ULONG ulLines = lines(rng);
            const ULONG ulWidth = width(rng);
            ResizeLog(app.get(), ulLines, ulWidth);
            model.Resize(ulLines, ulWidth);
        } else if (a < 12) {
            ClearLog(hwndView);
            model.Clear();
        } else {
            const std::string block = RandomBlock(rng, blockSize(rng));
            const LONG lEntryRow = LONG(model.cursor.ulRow);
            Append(app.get(), block);
            const ULONG cDropped = model.Append(block);
            std::vector<Notice> expected;
            if (cDropped > 0)
                expected.push_back({ UM_SCROLLUP, LONG(cDropped), 0 });
            expected.push_back({ UM_DRAWLINES, lEntryRow - LONG(cDropped), model.cursor.ulRow });
            ASSERT_EQ(TakeNotices(), expected);
        }
        ExpectStoreSound();
        ExpectModel(model);
        if (HasFatalFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, LogProperty, ::testing::Values(1u, 42u, 20261222u));

} // namespace
