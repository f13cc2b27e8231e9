// The whole program on a real X server under a dark palette, set at start as a desktop's dark
// theme does and switched to while it runs: the log, a selected row, the status line, a match
// found and the find bar stay readable, text against its background at a contrast of at least
// 4.5:1 on the screen.
#include "platform/pm/pmwin.h"
#include "seams/pmqt.h"
#include "seams/pmtest.h"
#include "support/pm_fixture.h"
#include "support/program_run.h"
#include "support/pty.h"
#include "support/tempdir.h"
#include "support/xserver.h"
#include "ui/findbar.h"
#include "view/scrolldata.h"
#include "view/selection.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <string>

using namespace testsupport;

namespace {

// A dark palette as desktops ship one (the colours of a common dark theme).
QPalette DarkPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x2a, 0x2e, 0x32));
    p.setColor(QPalette::WindowText, QColor(0xfc, 0xfc, 0xfc));
    p.setColor(QPalette::Base, QColor(0x1b, 0x1e, 0x20));
    p.setColor(QPalette::AlternateBase, QColor(0x23, 0x26, 0x29));
    p.setColor(QPalette::Text, QColor(0xfc, 0xfc, 0xfc));
    p.setColor(QPalette::Button, QColor(0x31, 0x36, 0x3b));
    p.setColor(QPalette::ButtonText, QColor(0xfc, 0xfc, 0xfc));
    // This pair has a contrast of only about 2.4:1, so a selected row drawn straight from it would
    // miss the 4.5 bound below.
    p.setColor(QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
    p.setColor(QPalette::HighlightedText, QColor(0xfc, 0xfc, 0xfc));
    p.setColor(QPalette::ToolTipBase, QColor(0x31, 0x36, 0x3b));
    p.setColor(QPalette::ToolTipText, QColor(0xfc, 0xfc, 0xfc));
    p.setColor(QPalette::PlaceholderText, QColor(0xa1, 0xa9, 0xb1));
    // The calls without a group set a role for every group, so the Disabled colours must come
    // after them or be overwritten.
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x6e, 0x71, 0x73));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x6e, 0x71, 0x73));
    return p;
}

// Relative luminance of an sRGB colour, from 0 for black to 1 for white: each channel is made
// linear first, then weighted by how bright the eye sees it. The palette's Base comes to about
// 0.013, its Text to about 0.97.
double Luminance(QRgb rgb)
{
    auto channel = [](int c) {
        const double v = c / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb))
        + 0.0722 * channel(qBlue(rgb));
}

// The order of the arguments does not matter. Equal colours give 1, black on white 1.05 / 0.05 =
// 21, and the palette's Text on its Base about 16.
double Contrast(QRgb a, QRgb b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What a part of the screen shows: its background (the commonest colour) and its text (the
// colour that stands out most from the background).
struct Look {
    QRgb background = 0;
    QRgb text = 0;
    double contrast() const { return Contrast(background, text); }
};

// Counts the pixels of each colour, then picks from the counts. An image of one colour yields text
// equal to background and a contrast of 1, which callers can take as "no text here".
Look LookOf(const QImage& image)
{
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) | 0xFF000000u];
    Look look;
    int most = 0;
    for (const auto& [rgb, n] : counts)
        if (n > most) {
            most = n;
            look.background = rgb;
        }
    // Starting at contrast 1, each colour that beats the best so far replaces it, so the blended
    // edge pixels of smoothed letters lose to the full text colour.
    look.text = look.background;
    for (const auto& [rgb, n] : counts)
        if (Contrast(rgb, look.background) > look.contrast())
            look.text = rgb;
    return look;
}

// Grabs from the screen, not from the widget, so the picture holds what a user would see there,
// anything lying on top included. The part is in the widget's own coordinates.
QImage Screen(QWidget* widget, QRect part)
{
    const QPoint origin = widget->mapToGlobal(part.topLeft());
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, origin.x(), origin.y(), part.width(), part.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

std::string Hex(QRgb rgb)
{
    // Exactly '#', six digits and the terminating null; the mask drops the alpha byte, which would
    // need two digits more.
    char ach[8];
    std::snprintf(ach, sizeof ach, "#%06x", rgb & 0xFFFFFFu);
    return ach;
}

struct Seen {
    std::string part;
    Look look;
};

// The looks are gathered in atLoop, while the windows exist, and judged after the run has ended.
// Each round has its own profile, pty and program run; the X server serves both.
TEST(DarkPalette, LogSelectionStatusLineAndFindStayReadable)
{
    XServer server;
    ASSERT_TRUE(server.running()) << server.why();
    for (const bool atStart : { true, false }) {
        SCOPED_TRACE(atStart ? "dark from the start" : "switched to dark while running");
        TempDir tmp("pelmar-dark");
        PtyPair station;
        WriteFile(tmp.path() / "Pelmar.ini",
            "[Pelmar]\nDevice = \"" + station.slavePath()
                + "\"\nInitstring = \"\"\nDcbParameters = hex 01 00 00 00 00 00 00 00 00 00 00 "
                  "00 08 00 00 00 10 00 00 00\n");
        const std::string lines[]
            = { "V 3.2 \xDB\xDB\xDB\xDB", "L 3 64 1 f 0 0 0 0", "Q 928 ok \xDB\xDB\xDB\xDB" };
        std::vector<Seen> seen;
        bool shown = false;
        // The hook holds atStart by reference, so it is cleared after the run, before the round's
        // variable goes away.
        PmSetStartedHook([&] {
            if (atStart)
                QApplication::setPalette(DarkPalette());
        });
        ProgramRun program;
        program.atLoop = [&](HWND hwndFrame) {
            const HWND hwndView = WinWindowFromID(hwndFrame, FID_CLIENT);
            const auto* psd = static_cast<const ScrollData*>(WinQueryWindowPtr(hwndView, QWL_USER));
            QWidget* view = PmWidgetOfWindow(hwndView);
            QWidget* status = PmWidgetOfWindow(WinWindowFromID(hwndFrame, FID_STATUSLINE));
            ASSERT_NE(status, nullptr);
            station.send(lines[0] + "\r" + lines[1] + "\r" + lines[2] + "\r");
            // Gives the program time to take in the lines under its first palette, so that the
            // switch meets a log already in use.
            if (!atStart) {
                PumpFor(std::chrono::milliseconds(200));
                QApplication::setPalette(DarkPalette());
            }
            const int cw = int(psd->lCharWidth);
            const int lh = int(psd->lLineHeight);
            // The longest line has 18 characters, so 20 cells by 3 rows take in all the text sent.
            const QRect rows(0, 0, cw * 20, lh * 3);
            // The log once its rows show the lines on a dark background.
            shown = PumpUntil(
                [&] {
                    // A dark log without text has contrast 1. The low 1.5 only tells that some
                    // text is drawn; text that is too faint still gets past the wait and fails at
                    // the 4.5 check.
                    const Look look = LookOf(Screen(view, rows));
                    return Luminance(look.background) < 0.1 && look.contrast() > 1.5;
                },
                std::chrono::seconds(10));
            // The wait can be satisfied by the first row alone; this leaves time for the others.
            PumpFor(std::chrono::milliseconds(200));
            seen.push_back({ "log", LookOf(Screen(view, rows)) });
            // Starts one row clear of the three lines, so only the empty background is in the
            // picture.
            seen.push_back({ "log below the text",
                LookOf(Screen(view, QRect(0, lh * 4, view->width(), view->height() - lh * 4))) });
            seen.push_back({ "status line", LookOf(Screen(status, status->rect())) });
            // A match found in the log: the current one inverted, and the find bar itself.
            ASSERT_TRUE(OpenFindBar(psd->pAppData));
            for (const char ch : std::string("928"))
                WinSendMsg(FindBarWindow(), WM_CHAR, MPFROMSH2CH(KC_CHAR, 1, 0),
                    MPFROM2SHORT(UCHAR(ch), 0));
            PumpFor(std::chrono::milliseconds(200));
            // In "Q 928 ok" on row 2 the match takes columns 2 to 4, hence this offset and a width
            // of three cells.
            seen.push_back(
                { "find highlight", LookOf(Screen(view, QRect(cw * 2, lh * 2, cw * 3, lh))) });
            QWidget* bar = PmWidgetOfWindow(FindBarWindow());
            ASSERT_NE(bar, nullptr);
            seen.push_back({ "find bar", LookOf(Screen(bar, bar->rect())) });
            // Closed before the next grab, which would otherwise show the bar wherever it covers
            // the row.
            CloseFindBar(psd->pAppData);
            PumpFor(std::chrono::milliseconds(100));
            SelectAll(const_cast<ScrollData*>(psd));
            PumpFor(std::chrono::milliseconds(200));
            // Row 1 has 18 characters, so these 16 cells all lie within its text.
            seen.push_back({ "selected row", LookOf(Screen(view, QRect(0, lh, cw * 16, lh))) });
        };
        EXPECT_EQ(program.run((tmp.path() / "pelmar").string()), 0);
        PmSetStartedHook({});
        EXPECT_TRUE(program.boxes.empty()) << program.boxes.front().text;
        EXPECT_TRUE(shown) << "the log did not turn dark";
        // A failed ASSERT in atLoop leaves only the lambda, so seen may be short; this stops the
        // test before it is indexed. The indices below rely on the order of the push_back calls.
        ASSERT_EQ(seen.size(), 6u);
        for (const Seen& s : seen) {
            std::cout << (atStart ? "at start, " : "switched, ") << s.part << ": text "
                      << Hex(s.look.text) << " on " << Hex(s.look.background) << ", contrast "
                      << s.look.contrast() << ":1\n";
            // The empty part has no text, so its contrast says nothing; only its darkness is
            // checked.
            if (s.part != "log below the text") {
                EXPECT_GE(s.look.contrast(), 4.5) << s.part;
            }
        }
        // Under a dark theme nothing of the log stays light.
        EXPECT_LT(Luminance(seen[1].look.background), 0.1)
            << "the empty part of the log is " << Hex(seen[1].look.background);
        // Contrast alone would also pass dark text on a light line, so darkness needs its own
        // check. The palette's Window colour is at about 0.027, well under the bound.
        EXPECT_LT(Luminance(seen[2].look.background), 0.1)
            << "the status line is " << Hex(seen[2].look.background);
        // The match is drawn inverted: the log's light text colour behind its dark letters.
        EXPECT_GT(Luminance(seen[3].look.background), 0.5)
            << "the match is on " << Hex(seen[3].look.background);
    }
}

} // namespace
