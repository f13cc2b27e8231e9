// The probe an outside benchmark watches the screen through: watched text is reported once it
// reaches the screen, and input once the screen has caught up with what the program made of it.
#include "platform/pm/pmwin.h"
#include "seams/pmqt.h"
#include "seams/pmtest.h"
#include "support/pm_fixture.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace testsupport;

namespace {

class Probe : public PmFixture {
protected:
    void SetUp() override
    {
        ASSERT_EQ(pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
        setenv("PMPROBE_FD", std::to_string(fds[1]).c_str(), 1);
        setenv("PMPROBE_TEXT", "@@", 1);
        PmFixture::SetUp();
        s_drawOnKey = false;
        ASSERT_TRUE(WinRegisterClass(hab, "ProbeTest", Proc, 0, 0));
        hwnd = WinCreateWindow(
            HWND_DESKTOP, "ProbeTest", "", 0, 0, 0, 200, 100, 0, HWND_TOP, 1, nullptr, nullptr);
        ASSERT_NE(hwnd, 0u);
        WinShowWindow(hwnd, TRUE);
        PumpFor(std::chrono::milliseconds(50));
        Reports();
    }
    void TearDown() override
    {
        WinDestroyWindow(hwnd);
        PmFixture::TearDown();
        unsetenv("PMPROBE_FD");
        unsetenv("PMPROBE_TEXT");
        close(fds[0]);
        close(fds[1]);
    }

    static void Draw(HWND hwnd, const std::string& text)
    {
        const HPS hps = WinGetPS(hwnd);
        const POINTL ptl { 0, 40 };
        GpiCharStringAt(hps, &ptl, LONG(text.size()), text.data());
        WinReleasePS(hps);
    }

    static MRESULT Proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
    {
        if (msg == WM_CHAR && s_drawOnKey)
            Draw(hwnd, "@@typed");
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }

    // The report lines that came since the last call, without their times.
    std::vector<std::string> Reports()
    {
        char buffer[4096];
        ssize_t n;
        while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
            m_pending.append(buffer, size_t(n));
        std::vector<std::string> lines;
        size_t end;
        while ((end = m_pending.find('\n')) != std::string::npos) {
            std::string line = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            const size_t first = line.find(' ');
            const size_t second = line.find(' ', first + 1);
            lines.push_back(
                line.substr(0, first) + (second == std::string::npos ? "" : line.substr(second)));
        }
        return lines;
    }

    void PressKey()
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(PmWidgetOfWindow(hwnd), &press);
    }

    int fds[2] = { -1, -1 };
    HWND hwnd = 0;
    static inline bool s_drawOnKey = false;

private:
    std::string m_pending;
};

TEST_F(Probe, ReportsWatchedTextOnceItIsOnTheScreen)
{
    Draw(hwnd, "plain");
    Draw(hwnd, "x @@covered");
    const HPS hps = WinGetPS(hwnd);
    GpiErase(hps); // before any frame: that text never reaches the screen
    WinReleasePS(hps);
    Draw(hwnd, "y @@shown 1");
    std::vector<std::string> got;
    EXPECT_TRUE(PumpUntil([&] {
        for (const std::string& line : Reports())
            got.push_back(line);
        return !got.empty();
    }));
    EXPECT_EQ(got, std::vector<std::string> { "text @@shown 1" });
}

TEST_F(Probe, AnswersInputOnceTheScreenShowsWhatTheProgramDrewForIt)
{
    // The key reaches the program as a posted WM_CHAR, which draws watched text: its report
    // comes with the frame that shows it, and the answer must not come before.
    s_drawOnKey = true;
    PressKey();
    std::vector<std::string> got;
    EXPECT_TRUE(PumpUntil([&] {
        for (const std::string& line : Reports())
            got.push_back(line);
        return got.size() >= 2;
    }));
    EXPECT_EQ(got, (std::vector<std::string> { "text @@typed", "answer" }));
}

TEST_F(Probe, AnswersInputThatChangesNothingAtOnce)
{
    PressKey();
    EXPECT_TRUE(PumpUntil([&] {
        const std::vector<std::string> lines = Reports();
        return !lines.empty() && lines.front() == "answer";
    }));
}

} // namespace
