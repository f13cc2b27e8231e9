// The recorder's conversion of received bytes, as the log interprets them: line ends, backspaces,
// NUL, rows that wrap at the log's width, and blocks that split anywhere.
#include "platform/dos/dosdevice.h"
#include "support/pm_fixture.h"
#include "support/tempdir.h"
#include "view/recorder.h"

#include <string>

using namespace testsupport;

namespace {

class Recorder : public PmFixture {
protected:
    // One step of a recording: bytes received, or a command line sent.
    struct Step {
        bool fSent;
        std::string text;
    };

    // The file a recording of the blocks leaves, with a log 10 characters wide.
    std::string Record(const std::vector<std::string>& blocks)
    {
        std::vector<Step> steps;
        for (const std::string& b : blocks)
            steps.push_back({ false, b });
        return Record(steps);
    }

    std::string Record(const std::vector<Step>& steps)
    {
        const std::string path = (tmp.path() / "rec.log").string();
        std::filesystem::remove(path);
        HFILE hf = 0;
        ULONG ulAction = 0;
        EXPECT_EQ(DosOpen(path.c_str(), &hf, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_CREATE_IF_NEW,
                      OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, nullptr),
            0u);
        StartRecorder(hf, false, 10, 0);
        for (const Step& step : steps) {
            if (step.fSent)
                RecordSent(step.text.data(), ULONG(step.text.size()));
            else
                RecordReceived(step.text.data(), ULONG(step.text.size()));
        }
        EXPECT_EQ(StopRecorder(), 0u);
        return ReadFile(path);
    }

    TempDir tmp { "pelmar-recorder" };
};

TEST_F(Recorder, BytesBecomeTheLinesTheLogShows)
{
    struct Case {
        const char* name;
        std::vector<std::string> blocks;
        std::string file;
    };
    const Case cases[] = {
        { "CR LF and FF end lines, LF alone is dropped", { "a\r\nb\fc\nd\r" }, "a\nb\ncd\n" },
        { "code page 437", { "\x81\xC9\x01\r" }, "ü╔☺\n" },
        { "NUL as its stand-in", { std::string("x\0y\r", 4) }, "x¿y\n" },
        { "backspace and overwrite", { "abcd\b\bX\r" }, "abX\n" },
        { "backspace, then the line ends", { "abc\b\r" }, "ab\n" },
        { "a row that wraps goes on", { "0123456789abc\r" }, "0123456789abc\n" },
        { "a full row then CR", { "0123456789\rz\r" }, "0123456789\nz\n" },
        { "blocks split anywhere", { "ab", "c\r", "\nd", "e\r" }, "abc\nde\n" },
        { "an unfinished line is kept at the end", { "end\rpro", "mpt" }, "end\nprompt" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Record(c.blocks), c.file);
    }
    EXPECT_FALSE(RecorderRunning());
    RecordReceived("ignored", 7); // nothing runs: nothing happens
}

// A command sent while a station line waits for its end: the station's line ends before it, and
// the CR that follows adds no line the station never sent.
TEST_F(Recorder, ACommandBeforeAStationLinesEndAddsNoEmptyLine)
{
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::string file;
    };
    const Case cases[] = {
        { "CR LF after the command", { { false, "abc" }, { true, "V" }, { false, "\r\n" } },
            "abc\n[sent] V\n" },
        { "FF after the command", { { false, "abc" }, { true, "V" }, { false, "\f" } },
            "abc\n[sent] V\n" },
        { "a full row before the command",
            { { false, "0123456789" }, { true, "V" }, { false, "\r" } }, "0123456789\n[sent] V\n" },
        { "the line goes on after the command",
            { { false, "abc" }, { true, "V" }, { false, "def\r" } }, "abc\n[sent] V\ndef\n" },
        { "an empty line the station sends after it stays",
            { { false, "abc" }, { true, "V" }, { false, "\r\r" } }, "abc\n[sent] V\n\n" },
        { "a command between whole lines", { { false, "abc\r" }, { true, "V" }, { false, "\r" } },
            "abc\n[sent] V\n\n" },
        { "two commands before the end",
            { { false, "abc" }, { true, "V" }, { true, "W" }, { false, "\r\nnext\r" } },
            "abc\n[sent] V\n[sent] W\nnext\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Record(c.steps), c.file);
    }
}

} // namespace
