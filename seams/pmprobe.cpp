// The probe's reports: what reached the screen, and when the screen caught up with input.
#include "seams/pmprobe.h"

#include "platform/internal/dossys.h"
#include "platform/pm/internal/core/pmextend.h"
#include "platform/pm/internal/core/pmtable.h"
#include "platform/pm/internal/paint/pmcanvas.h"
#include "platform/pm/internal/paint/pmclient.h"
#include "platform/pm/pmwin.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <string>

namespace pmseams {

using namespace pm;

namespace {

class Probe : public QObject {
public:
    Probe(int fd, std::string text)
        : m_fd(fd)
        , m_text(std::move(text))
    {
        m_settle.setSingleShot(true);
        m_settle.setInterval(0);
        // Once Qt has handled the event: what it posted for the program is queued by then, and
        // the marker goes behind it.
        connect(&m_settle, &QTimer::timeout, this, [] { PostQueueMark(); });
        QCoreApplication::instance()->installEventFilter(this);
    }

    const std::string& text() const { return m_text; }

    void framePresented(std::string_view watched)
    {
        if (!watched.empty())
            report("text", watched);
        if (m_answerAtFrame) {
            m_answerAtFrame = false;
            report("answer", {});
        }
    }

    // The program has had every message the input posted.
    void inputHandled()
    {
        if (UpdatePending())
            m_answerAtFrame = true;
        else
            report("answer", {});
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
            // An event that travels up to the parents passes here once for each of them; the
            // timer runs once it has been handled by all.
            if (!m_settle.isActive())
                m_settle.start();
            break;
        default:
            break;
        }
        return false;
    }

private:
    static bool UpdatePending()
    {
        Layer* layer = State();
        if (!layer)
            return false;
        for (const auto& [hwnd, w] : layer->windows)
            if (const Canvas* canvas = CanvasOf(hwnd); canvas && canvas->updatePending())
                return true;
        return false;
    }

    void report(std::string_view what, std::string_view bytes)
    {
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
        std::string line(what);
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, ns).ptr;
        line += ' ';
        line.append(digits, end);
        if (!bytes.empty()) {
            line += ' ';
            for (char c : bytes)
                line += c == '\n' || c == '\r' ? ' ' : c;
        }
        line += '\n';
        // One write, so that a reader never sees half a line; a reader that has gone away
        // costs nothing more than the failed write.
        dossys::Write(m_fd, line.data(), line.size());
    }

    int m_fd;
    std::string m_text;
    QTimer m_settle;
    bool m_answerAtFrame = false;
};

Probe* g_probe = nullptr;

} // namespace

void StartProbe()
{
    // The program changes no environment variable; a test that does so starts the window
    // system afterwards, on the same thread.
    // NOLINTNEXTLINE(concurrency-mt-unsafe)
    const char* fd = std::getenv("PMPROBE_FD");
    if (!fd || !*fd || g_probe)
        return;
    int n = -1;
    const std::string_view digits(fd);
    if (std::from_chars(digits.data(), digits.data() + digits.size(), n).ec != std::errc() || n < 0)
        return;
    const char* text = std::getenv("PMPROBE_TEXT"); // NOLINT(concurrency-mt-unsafe): as above
    g_probe = new Probe(n, text ? text : "");
}

void StopProbe()
{
    delete g_probe;
    g_probe = nullptr;
}

std::string_view ProbeText()
{
    return g_probe ? std::string_view(g_probe->text()) : std::string_view();
}

void ProbeFramePresented(std::string_view watched)
{
    if (g_probe)
        g_probe->framePresented(watched);
}

void ProbeMarkReached()
{
    if (g_probe)
        g_probe->inputHandled();
}

} // namespace pmseams
