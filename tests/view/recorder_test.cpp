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
    // The file a recording of the blocks leaves, with a log 10 characters wide.
    std::string Record(const std::vector<std::string>& blocks)
    {
        const std::string path = (tmp.path() / "rec.log").string();
        std::filesystem::remove(path);
        HFILE hf = 0;
        ULONG ulAction = 0;
        EXPECT_EQ(DosOpen(path.c_str(), &hf, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_CREATE_IF_NEW,
                      OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, nullptr),
            0u);
        StartRecorder(hf, false, 10, 0);
        for (const std::string& b : blocks)
            RecordReceived(b.data(), ULONG(b.size()));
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

} // namespace
