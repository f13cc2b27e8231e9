// Recording to a file on a real pseudo-terminal: every byte of a flood converted, time stamps,
// commands and link events marked, the file written at least once a second and at each event,
// and recordings that cannot go on: a folder that disappears, a full disk.
#include "client_fixture.h"

#include "serial/link.h"
#include "ui/commands.h"
#include "ui/record.h"

#include <filesystem>
#include <regex>
#include <thread>

using namespace clienttest;
using namespace testsupport;
using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

class Recording : public ClientFixture {
protected:
    void TearDown() override
    {
        StopRecordingByUser(app.get());
        ClientFixture::TearDown();
    }

    // The link as start-up makes it, with its watch, after its break and init string.
    void Start()
    {
        ASSERT_EQ(StartLink(app.get()), 1u);
        PumpFor(50ms);
        Wire(64, 50ms); // the init string's line end
    }

    std::string RecordFile() const { return fs::exists(path) ? ReadFile(path) : std::string(); }

    bool LogShows(const std::string& text)
    {
        for (ULONG r = 0; r < app->PresentationParameters.ulLines; ++r)
            if (Row(r).find(text) != std::string::npos)
                return true;
        return false;
    }

    std::string path = (dir.path() / "session.log").string();
};

TEST_F(Recording, AFloodIsRecordedWholeAndConverted)
{
    Start();
    ASSERT_EQ(RecordTo(app.get(), path.c_str(), false), 0u);
    // Lines longer than the log's width too, which wrap in the log but not in the file.
    std::string sent;
    std::string expected;
    for (int i = 0; i < 5000; ++i) {
        const std::string n = std::to_string(i);
        const std::string line = "Lok " + n
            + " \x81"
              "ber \xC9\xCD\xBB Stra\xE1"
              "e "
            + std::string(size_t(i % 250), 'x');
        sent += line + "\r\n";
        expected += "Lok " + n + " über ╔═╗ Straße " + std::string(size_t(i % 250), 'x') + "\n";
    }
    sent += "END\r";
    expected += "END\n";
    std::thread station([&] { peer.send(sent); });
    const bool fAll = PumpUntil([&] { return LogShows("END"); }, 60s);
    station.join();
    ASSERT_TRUE(fAll) << "the flood's end never reached the log";
    StopRecordingByUser(app.get());
    const std::string got = RecordFile();
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected) << "the recording differs from what the station sent";
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Recording, TimeStampsCommandsAndLinkEventsAreMarkedAndWrittenInTime)
{
    Start();
    ASSERT_EQ(RecordTo(app.get(), path.c_str(), true), 0u);
    peer.send("first\r\n");
    PumpUntil([&] { return LogShows("first"); });
    Type("V\r");
    EXPECT_EQ(Wire(2), "V\r");
    Key(KC_VIRTUALKEY, 0, VK_ESC);
    EXPECT_NE(RecordFile().find("[break]\n"), std::string::npos) << "written at the event";

    peer.send("prompt>");
    EXPECT_TRUE(
        PumpUntil([&] { return RecordFile().find("prompt>") != std::string::npos; }, 1500ms))
        << "a line still being received is written within a second";

    peer.hangUp();
    // The link's watch tries the device again every second. Pseudo-terminal numbers are reused
    // at once, so under the old name it would claim another test's new pty.
    FreeString(app->pszDevice);
    app->pszDevice = CopyString("ttyPelmarUnplugged");
    EXPECT_TRUE(
        PumpUntil([&] { return RecordFile().find("[link lost]") != std::string::npos; }, 5s));
    StopRecordingByUser(app.get());

    const std::regex stamp(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z )");
    std::vector<std::string> lines;
    std::istringstream in(RecordFile());
    for (std::string line; std::getline(in, line);) {
        EXPECT_TRUE(std::regex_search(line, stamp)) << line;
        lines.push_back(line.size() > 25 ? line.substr(25) : line);
    }
    EXPECT_EQ(lines,
        (std::vector<std::string> { "first", "[sent] V", "[break]", "prompt>", "[link lost]" }));
}

TEST_F(Recording, AFolderThatDisappearsOrAFullDiskStopsItWithABox)
{
    fs::create_directory(dir.path() / "sub");
    const std::string inSub = (dir.path() / "sub" / "rec.log").string();
    ASSERT_EQ(RecordTo(app.get(), inSub.c_str(), false), 0u);
    fs::remove_all(dir.path() / "sub");
    EXPECT_TRUE(PumpUntil([&] { return !boxes.empty(); }, 2s)) << "no box within a second";
    EXPECT_FALSE(::Recording());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Recording to '" + inSub + "' stopped\nThe folder does not exist");

    ASSERT_EQ(RecordTo(app.get(), "/dev/full", false), 0u);
    Key(KC_VIRTUALKEY, 0, VK_ESC); // a break, which is written at once
    EXPECT_TRUE(PumpUntil([&] { return boxes.size() == 2; }, 2s));
    EXPECT_FALSE(::Recording());
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "Recording to '/dev/full' stopped\nThe disk is full");

    EXPECT_NE(RecordTo(app.get(), (dir.path() / "gone" / "x.log").c_str(), false), 0u);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[2].text.substr(0, 17), "Could not record ");
}

// A line is recorded after its write, as it went.
TEST_F(Recording, ALineWhoseWriteFailedIsRecordedAsNotSent)
{
    Start();
    ASSERT_EQ(RecordTo(app.get(), path.c_str(), false), 0u);
    Type("Y\r");
    EXPECT_EQ(Wire(2), "Y\r");
    StopLink(app.get());
    Type("V\r");
    EXPECT_EQ(boxes.size(), 1u);
    StopRecordingByUser(app.get());
    EXPECT_EQ(RecordFile(), "[sent] Y\n[not sent] V\n");
}

} // namespace
