// Recording to a file on a real pseudo-terminal: every byte of a flood converted, time stamps,
// commands and link events marked, the file written at least once a second and at each event,
// and recordings that cannot go on: a folder that disappears, a full disk.
#include "client_fixture.h"

#include "serial/link.h"
#include "serial/linkstate.h"
#include "support/answerwatch.h"
#include "ui/commands.h"
#include "ui/record.h"
#include "ui/savelog.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <poll.h>
#include <regex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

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

// A recording appended to a file starts on a line of its own, whatever the file's end.
TEST_F(Recording, AnAppendedRecordingStartsOnANewLine)
{
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    };
    const Case cases[] = {
        { "a new file", "", "new\n" },
        { "a file that ends with its line", "old\n", "old\nnew\n" },
        { "a file that ends mid-line", "no end", "no end\nnew\n" },
        { "one that ends with a CR", "old\r", "old\r\nnew\n" },
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(path);
        if (!c.before.empty())
            WriteFile(path, c.before);
        ASSERT_EQ(RecordTo(app.get(), path.c_str(), false), 0u);
        peer.send("new\r");
        EXPECT_TRUE(PumpUntil([&] { return LogShows("new"); }));
        StopRecordingByUser(app.get());
        EXPECT_EQ(RecordFile(), c.after);
        WinSendMsg(hwndView, UM_CLEARLOG, 0, 0);
    }
    EXPECT_TRUE(boxes.empty());
}

// Each file dialog opens in the folder of the file last chosen in either of them.
TEST_F(Recording, TheFileDialogsOpenInTheFolderLastUsed)
{
    // Runs one dialog; once it shows, its folder is noted and pathTyped (when given) is typed
    // into its name field and taken, or else it is cancelled.
    auto run = [&](void (*open)(PAPPDATA), const std::string& pathTyped) {
        std::string folder;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || !folder.empty())
                return;
            folder = dialog->directory().absolutePath().toStdString();
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (edit && !pathTyped.empty()) {
                edit->setText(QString::fromStdString(pathTyped));
                QMetaObject::invokeMethod(dialog, "accept");
            } else {
                dialog->reject();
            }
        });
        look.start(10);
        open(app.get());
        return folder;
    };
    fs::create_directories(dir.path() / "logs");
    fs::create_directories(dir.path() / "recordings");
    const std::string saved = (dir.path() / "logs" / "saved.log").string();
    const std::string recorded = (dir.path() / "recordings" / "rec.log").string();
    EXPECT_EQ(run(SaveLogAs, saved), fs::current_path().string()) << "the first opens where we are";
    EXPECT_TRUE(fs::exists(saved));
    EXPECT_EQ(run(RecordToFile, recorded), (dir.path() / "logs").string());
    EXPECT_TRUE(::Recording());
    StopRecordingByUser(app.get());
    EXPECT_EQ(run(SaveLogAs, ""), (dir.path() / "recordings").string());
    EXPECT_EQ(run(RecordToFile, ""), (dir.path() / "recordings").string())
        << "a cancelled dialog changes nothing";
    EXPECT_TRUE(boxes.empty());
}

// The reader of a pipe that stops taking anything for a while whenever it is told to; until the
// pipe's writer closes it, what it reads is kept.
class PausingReader {
public:
    explicit PausingReader(int fd)
        : m_fd(fd)
        , m_thread([this] { Run(); })
    {
    }
    ~PausingReader()
    {
        m_fEnd = true;
        m_thread.join();
        ::close(m_fd);
    }
    PausingReader(const PausingReader&) = delete;
    PausingReader& operator=(const PausingReader&) = delete;

    void pauseFor(std::chrono::milliseconds ms)
    {
        m_pauseUntil = (std::chrono::steady_clock::now() + ms).time_since_epoch().count();
    }
    std::string got()
    {
        std::lock_guard lock(m_mutex);
        return m_got;
    }
    bool ended() const { return m_fEof; }

private:
    void Run()
    {
        while (!m_fEnd && !m_fEof) {
            if (std::chrono::steady_clock::now().time_since_epoch().count() < m_pauseUntil) {
                std::this_thread::sleep_for(5ms);
                continue;
            }
            pollfd pfd { m_fd, POLLIN, 0 };
            if (::poll(&pfd, 1, 20) <= 0)
                continue;
            char ach[65536];
            const ssize_t n = ::read(m_fd, ach, sizeof ach);
            if (n == 0)
                m_fEof = true;
            if (n > 0) {
                std::lock_guard lock(m_mutex);
                m_got.append(ach, size_t(n));
            }
        }
    }

    const int m_fd;
    std::atomic<bool> m_fEnd { false };
    std::atomic<bool> m_fEof { false };
    std::atomic<long long> m_pauseUntil { 0 };
    std::mutex m_mutex;
    std::string m_got;
    std::thread m_thread;
};

// A pipe whose reader stops for 3 s holds neither the window (its posted messages, its typed
// commands, the flush) nor Stop Recording; what the reader took is the recording's text in order.
TEST_F(Recording, APipeWhoseReaderStopsHoldsNeitherTheWindowNorStop)
{
    Start();
    const std::string fifo = (dir.path() / "pipe").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int fdRead = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fdRead, 0);
    ASSERT_EQ(RecordTo(app.get(), fifo.c_str(), false), 0u);
    PausingReader reader(fdRead);
    auto flood = [&](int iFirst, int cLines) {
        std::string text;
        for (int i = iFirst; i < iFirst + cLines; ++i)
            text += "line " + std::to_string(i) + " " + std::string(60, 'x') + "\r\n";
        peer.send(text);
    };

    // Far more than the pipe holds, while its reader stops.
    reader.pauseFor(3s);
    std::thread station([&] { flood(0, 8000); });
    long msLongest = 0;
    {
        testsupport::AnswerWatch watch(hab);
        const auto end = std::chrono::steady_clock::now() + 3500ms;
        while (std::chrono::steady_clock::now() < end) {
            Type("V\r");
            testsupport::PumpFor(100ms);
        }
        watch.stop();
        msLongest = watch.longestMs();
    }
    station.join();
    std::cout << "longest wait for the window's answer while the pipe's reader stopped: "
              << msLongest << " ms (bound 1500 ms)\n";
    EXPECT_LT(msLongest, 1500) << "the window waited for the pipe";
    EXPECT_TRUE(
        PumpUntil([&] { return reader.got().find("line 7999 ") != std::string::npos; }, 10s))
        << "the text the pipe could not take at first did not follow";

    // Stop while the reader stops again and the pipe is full: the rest is given up at once.
    reader.pauseFor(3s);
    flood(8000, 4000);
    PumpFor(1s);
    Wire(4096, 50ms);
    const auto t0 = std::chrono::steady_clock::now();
    StopRecordingByUser(app.get());
    const auto msStop = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - t0)
                            .count();
    std::cout << "Stop Recording with a stalled pipe took " << msStop << " ms (bound 1500 ms)\n";
    EXPECT_LT(msStop, 1500) << "Stop waited for the pipe's reader";
    EXPECT_FALSE(::Recording());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(
        boxes[0].text, "Recording to '" + fifo + "' stopped\nIts reader took nothing for too long");
    EXPECT_TRUE(PumpUntil([&] { return reader.ended(); }, 10s)) << "the pipe was not closed";

    // What the reader got: the station's lines and the commands, in order, none twice; a
    // command sent while a line came ends that line early, so the lines are compared joined.
    // The flood has no prompt: the commands' "[no answer]" marks are lines of their own too.
    std::istringstream in(reader.got());
    std::string stationText;
    int cSent = 0;
    for (std::string line; std::getline(in, line);) {
        if (line == "[sent] V")
            ++cSent;
        else if (line != "[no answer]")
            stationText += line;
    }
    std::string expected;
    for (int i = 0; i < 12000; ++i)
        expected += "line " + std::to_string(i) + " " + std::string(60, 'x');
    EXPECT_GT(stationText.size(), expected.size() * 2 / 3) << "less than the first flood";
    EXPECT_TRUE(expected.compare(0, stationText.size(), stationText) == 0)
        << "the station's text is not what it sent, in order";
    EXPECT_GE(cSent, 10);
}

} // namespace
