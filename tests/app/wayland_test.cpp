// The whole program on a Wayland compositor (weston, headless, scales 1 and 2) beside the same
// run on an X server: it starts on Wayland, paints the station's lines, opens and closes its
// dialogs and its context menu, shows the status line, keeps its first size and follows a new
// text size, and the compositor's screenshot holds the same pixels as the X11 run's window.
// Input reaches it through Qt (keys sent to its widgets); wayland_keys_test.sh types through
// the compositor.
#include "platform/pm/pmwin.h"
#include "seams/pmqt.h"
#include "support/pm_fixture.h"
#include "support/process.h"
#include "support/program_run.h"
#include "support/pty.h"
#include "support/tempdir.h"
#include "support/wait.h"
#include "support/xserver.h"
#include "ui/commands.h"
#include "view/scrolldata.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace std::chrono_literals;
using namespace testsupport;
namespace fs = std::filesystem;

// Qt 6.4's Wayland client leaves objects of its display behind when the application ends; the
// program's own leaks never have only these frames. Some of them are reached through frames
// without frame pointers, which only the slow unwinder gets past to the library.
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libQt6WaylandClient.so\nleak:libwayland-client.so\nleak:libqwayland-generic.so\n";
}

namespace {

// A headless weston of its own, its socket in a runtime directory of its own, pointed at by
// this process's environment while it runs.
class Weston {
public:
    explicit Weston(int scale)
    {
        chmod(m_runtime.path().c_str(), 0700);
        const std::string size = scale == 1 ? "1024" : "2048";
        // timeout ends a compositor that a test which died left behind; it passes the end on.
        m_pid = Spawn({ "timeout", "-k", "5", "300", "weston", "--backend=headless-backend.so",
                          "--use-pixman", "--socket=" + m_socket, "--width=" + size,
                          "--height=" + std::string(scale == 1 ? "768" : "1536"),
                          "--scale=" + std::to_string(scale), "--idle-time=0", "--debug",
                          "--log=" + (m_runtime.path() / "weston.log").string() },
            { "XDG_RUNTIME_DIR=" + m_runtime.path().string() });
        if (m_pid <= 0 || !WaitUntil([&] { return fs::exists(m_runtime.path() / m_socket); }, 10s))
            return;
        m_running = true;
        Save("QT_QPA_PLATFORM", "wayland");
        Save("WAYLAND_DISPLAY", m_socket);
        Save("XDG_RUNTIME_DIR", m_runtime.path().string());
        Save("DISPLAY", std::nullopt);
        Save("XDG_SESSION_TYPE", "wayland");
    }
    ~Weston()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
            it->second ? setenv(it->first.c_str(), it->second->c_str(), 1)
                       : unsetenv(it->first.c_str());
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            if (!WaitForExit(m_pid, &status, 10s)) {
                ::kill(m_pid, SIGKILL);
                waitpid(m_pid, &status, 0);
            }
        }
    }
    Weston(const Weston&) = delete;
    Weston& operator=(const Weston&) = delete;

    bool running() const { return m_running; }
    std::string log() const { return ReadFile(m_runtime.path() / "weston.log"); }

    // What the compositor shows, taken by weston-screenshooter; null when that fails.
    QImage screenshot() const
    {
        const fs::path dir = m_runtime.path() / "shots";
        fs::remove_all(dir);
        fs::create_directories(dir);
        if (!RunWhilePumping(
                { "sh", "-c", "cd \"$0\" && exec weston-screenshooter", dir.string() }))
            return QImage();
        for (const auto& entry : fs::directory_iterator(dir))
            return QImage(QString::fromStdString(entry.path().string()))
                .convertToFormat(QImage::Format_RGB32);
        return QImage();
    }

private:
    void Save(const char* name, std::optional<std::string> value)
    {
        const char* old = std::getenv(name);
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    }

    TempDir m_runtime { "pelmar-weston" };
    std::string m_socket = "pelmar-wl-" + std::to_string(getpid());
    pid_t m_pid = -1;
    bool m_running = false;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// What one run of the program showed.
struct Observed {
    std::string platform;
    qreal ratio = 0;
    qreal dpi = 0;
    QSize frame, view;
    LONG charWidth = 0, lineHeight = 0;
    LONG largerCharWidth = 0, largerLineHeight = 0;
    bool linesShown = false;
    QImage rows; // the view's first rows, at the screen's ratio
    bool settingsShown = false, aboutShown = false;
    bool menuShown = false, menuClosed = false;
    std::string status;
    bool statusVisible = false;
    QImage compositor;
    bool compositorShows = false;
};

// The glyphs of the view's first rows hold ink (not only the background).
bool HasInk(const QImage& image)
{
    const QRgb background = image.pixel(image.width() - 1, image.height() - 1);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background)
                return true;
    return false;
}

// Whether the picture holds the patch anywhere, pixel for pixel.
bool Contains(const QImage& picture, const QImage& patch)
{
    if (picture.isNull() || patch.isNull())
        return false;
    const QRgb first = patch.pixel(0, 0);
    for (int y = 0; y + patch.height() <= picture.height(); ++y)
        for (int x = 0; x + patch.width() <= picture.width(); ++x) {
            if (picture.pixel(x, y) != first)
                continue;
            bool same = true;
            for (int py = 0; same && py < patch.height(); ++py)
                for (int px = 0; same && px < patch.width(); ++px)
                    same = picture.pixel(x + px, y + py) == patch.pixel(px, py);
            if (same)
                return true;
        }
    return false;
}

const std::string kLines[] = { "V 3.2 Intellibox", "L 3 64 1 f 0 0 0 0", "Q 928 ok" };

Observed RunProgram(const std::function<QImage()>& compositorShot = {})
{
    Observed seen;
    TempDir tmp("pelmar-wayland");
    PtyPair station;
    WriteFile(tmp.path() / "Pelmar.ini",
        "[Pelmar]\nDevice = \"" + station.slavePath()
            + "\"\nInitstring = \"\"\nDcbParameters = hex 01 00 00 00 00 00 00 00 00 00 00 00 "
              "08 00 00 00 10 00 00 00\n");
    ProgramRun program;
    program.atLoop = [&](HWND hwndFrame) {
        seen.platform = QGuiApplication::platformName().toStdString();
        const HWND hwndView = WinWindowFromID(hwndFrame, FID_CLIENT);
        const auto* psd = static_cast<const ScrollData*>(WinQueryWindowPtr(hwndView, QWL_USER));
        QWidget* view = PmWidgetOfWindow(hwndView);
        QWidget* frame = PmWidgetOfWindow(hwndFrame);
        QWidget* status = PmWidgetOfWindow(WinWindowFromID(hwndFrame, FID_STATUSLINE));
        seen.ratio = view->devicePixelRatioF();
        seen.dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
        seen.frame = frame->size();
        seen.view = view->size();
        seen.charWidth = psd->lCharWidth;
        seen.lineHeight = psd->lLineHeight;

        station.send(kLines[0] + "\r" + kLines[1] + "\r" + kLines[2] + "\r");
        const QRect rows(0, 0, int(psd->lCharWidth) * 20, int(psd->lLineHeight) * 3);
        seen.linesShown = PumpUntil(
            [&] {
                // The third line's row has glyphs in it.
                return HasInk(view->grab(QRect(0, 2 * int(psd->lLineHeight), rows.width(),
                                             int(psd->lLineHeight)))
                                  .toImage());
            },
            10s);
        PumpFor(200ms);
        seen.rows = view->grab(rows).toImage().convertToFormat(QImage::Format_RGB32);
        char ach[256] = "";
        WinQueryWindowText(WinWindowFromID(hwndFrame, FID_STATUSLINE), sizeof ach, ach);
        seen.status = ach;
        seen.statusVisible = status && status->isVisible() && status->height() > 0;
        // The compositor shows the rows once it has composed the frame that brought them.
        if (compositorShot) {
            const QImage patch = seen.rows.copy(0, 0, seen.rows.width(), seen.rows.height() / 3);
            seen.compositorShows = WaitUntil(
                [&] {
                    seen.compositor = compositorShot();
                    return Contains(seen.compositor, patch);
                },
                15s);
        }

        // The dialogs open, show and close again.
        for (auto [command, shown] : { std::pair { IDM_SETTINGS, &seen.settingsShown },
                 std::pair { IDM_ABOUT, &seen.aboutShown } }) {
            // A compositor without a seat activates no window: the dialog is watched from a
            // timer in its own loop, not from the keyboard focus.
            QTimer watch;
            watch.setInterval(5);
            bool dismissed = false;
            QObject::connect(&watch, &QTimer::timeout, [&, shown = shown] {
                QWidget* dialog = QApplication::activeModalWidget();
                if (!dialog || !dialog->isVisible() || dismissed)
                    return;
                *shown = dialog->width() > 50 && dialog->height() > 30;
                dismissed = true;
                WinDismissDlg(PmHwndOfWidget(dialog), DID_CANCEL);
            });
            watch.start();
            WinPostMsg(hwndView, WM_COMMAND, MPFROMSHORT(command), 0);
            PumpUntil([&] { return dismissed && !QApplication::activeModalWidget(); }, 10s);
            watch.stop();
        }

        // The context menu, from its key, and Esc closes it.
        QTest::keyClick(view, Qt::Key_F10, Qt::ShiftModifier);
        seen.menuShown = PumpUntil(
            [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }, 5s);
        if (QWidget* menu = QApplication::activePopupWidget())
            QTest::keyClick(menu, Qt::Key_Escape);
        seen.menuClosed
            = PumpUntil([] { return QApplication::activePopupWidget() == nullptr; }, 5s);

        // A larger text size.
        WinPostMsg(hwndView, WM_COMMAND, MPFROMSHORT(IDM_LARGER), 0);
        PumpUntil([&] { return psd->lLineHeight != seen.lineHeight; }, 5s);
        seen.largerCharWidth = psd->lCharWidth;
        seen.largerLineHeight = psd->lLineHeight;
    };
    EXPECT_EQ(program.run((tmp.path() / "pelmar").string()), 0);
    EXPECT_TRUE(program.boxes.empty()) << program.boxes.front().text;
    return seen;
}

// Which cells of the first rows hold ink, a row of '#' and '.' per text row.
std::string InkedCells(const Observed& s)
{
    std::string map;
    const int cw = int(s.charWidth * s.ratio);
    const int lh = int(s.lineHeight * s.ratio);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 20; ++col)
            map += HasInk(s.rows.copy(col * cw, row * lh, cw, lh)) ? '#' : '.';
        map += '\n';
    }
    return map;
}

void Print(const char* name, const Observed& s)
{
    std::cout << name << ": platform " << s.platform << ", ratio " << s.ratio << ", " << s.dpi
              << " dpi, frame " << s.frame.width() << "x" << s.frame.height() << ", view "
              << s.view.width() << "x" << s.view.height() << ", cell " << s.charWidth << "x"
              << s.lineHeight << ", larger " << s.largerCharWidth << "x" << s.largerLineHeight
              << ", status \"" << s.status << "\"\n";
}

TEST(Wayland, TheProgramRunsOnWestonAsOnX11AtScalesOneAndTwo)
{
    Observed x11;
    {
        XServer server;
        ASSERT_TRUE(server.running()) << server.why();
        x11 = RunProgram();
    }
    Print("X11", x11);
    ASSERT_EQ(x11.platform, "xcb");
    ASSERT_TRUE(x11.linesShown);

    for (const int scale : { 1, 2 }) {
        SCOPED_TRACE("weston at scale " + std::to_string(scale));
        Weston weston(scale);
        ASSERT_TRUE(weston.running()) << weston.log();
        const Observed wl = RunProgram([&] { return weston.screenshot(); });
        Print(scale == 1 ? "Wayland, scale 1" : "Wayland, scale 2", wl);
        EXPECT_EQ(wl.platform, "wayland");
        EXPECT_EQ(wl.ratio, qreal(scale));
        EXPECT_TRUE(wl.linesShown) << "the station's lines were not painted";
        // The same first size in cells as on X11, and the same larger text size. (The cells
        // themselves may differ by a pixel: fonts are hinted by the platform's own rules.)
        EXPECT_EQ(wl.frame.width(), x11.frame.width());
        EXPECT_EQ(wl.view.width() / wl.charWidth, x11.view.width() / x11.charWidth);
        EXPECT_EQ(wl.view.height() / wl.lineHeight, x11.view.height() / x11.lineHeight);
        EXPECT_EQ(wl.charWidth, x11.charWidth);
        EXPECT_LE(std::abs(wl.lineHeight - x11.lineHeight), 1);
        EXPECT_EQ(wl.largerCharWidth, x11.largerCharWidth);
        EXPECT_EQ(wl.largerLineHeight, x11.largerLineHeight);
        EXPECT_GT(wl.largerLineHeight, wl.lineHeight) << "the text size did not grow";
        EXPECT_TRUE(wl.settingsShown) << "the settings dialog did not show";
        EXPECT_TRUE(wl.aboutShown) << "the About box did not show";
        EXPECT_TRUE(wl.menuShown) << "the context menu did not open";
        EXPECT_TRUE(wl.menuClosed) << "the context menu did not close";
        EXPECT_TRUE(wl.statusVisible);
        // The same line settings and link state; each run has a pseudo-terminal of its own.
        auto settings
            = [](const std::string& status) { return status.substr(status.find('\xB3')); };
        EXPECT_EQ(settings(wl.status), settings(x11.status));
        EXPECT_NE(wl.status.find("connected"), std::string::npos) << wl.status;
        // The window's pixels: the same cells inked as in the X11 run, at the screen's ratio.
        EXPECT_EQ(wl.rows.width(), x11.rows.width() * scale);
        EXPECT_EQ(InkedCells(wl), InkedCells(x11));
        if (wl.lineHeight == x11.lineHeight && scale == 1) {
            EXPECT_TRUE(wl.rows == x11.rows) << "the rows differ from the X11 run's";
        }
        // And the compositor shows them.
        EXPECT_FALSE(wl.compositor.isNull()) << "weston-screenshooter failed";
        EXPECT_TRUE(wl.compositorShows) << "the compositor's screen lacks the window's rows";
    }
}

} // namespace
