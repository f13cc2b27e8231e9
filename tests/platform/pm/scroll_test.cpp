// The frame's scroll bars: silent setting, notifications for what the user does with the real
// QScrollBar, and navigation keys sent to a bar.
#include "frame_fixture.h"

#include <QApplication>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>

using namespace testsupport;

namespace {

// Drives a frame's two scroll bars from both sides, by window messages to their handles and by
// events and actions on the Qt widgets behind them. What comes back is read from the fixture's
// message log, reduced to Note values and compared whole, so a missing, extra or reordered
// notification fails a test. SetUp gives both bars known positions that the expected values rely
// on. Notes() returns everything since the log was last cleared, so a test that checks several
// steps clears the log before the next one.
struct Note {
    ULONG msg;
    USHORT id;
    USHORT value;
    USHORT cmd;
    bool operator==(const Note&) const = default;
};

// GoogleTest finds this operator by argument-dependent lookup when a comparison fails, so it has
// to stay in the namespace of Note.
std::ostream& operator<<(std::ostream& os, const Note& n)
{
    return os << "{msg " << n.msg << " id " << n.id << " value " << n.value << " cmd " << n.cmd
              << "}";
}

class ScrollBars : public FrameFixture {
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        // The handles are looked up from the frame, so the base SetUp has to run first.
        vert = WinWindowFromID(frame, FID_VERTSCROLL);
        horz = WinWindowFromID(frame, FID_HORZSCROLL);
        // 500 rows, 20 visible, at row 40; 100 columns, 80 visible, at column 0.
        SetBar(vert, 40, 480, 20, 500);
        SetBar(horz, 0, 20, 80, 100);
        vbar = qobject_cast<QScrollBar*>(PmWidgetOfWindow(vert));
        hbar = qobject_cast<QScrollBar*>(PmWidgetOfWindow(horz));
        // A cast to a widget of another class gives null; a failed assertion here keeps the test
        // body from running with a null pointer.
        ASSERT_TRUE(vbar && hbar);
    }

    // last is the highest position the thumb can take, not the number of the last row: with 500
    // rows and 20 visible it is 500 - 20 = 480.
    static void SetBar(HWND bar, USHORT pos, USHORT last, USHORT visible, USHORT total)
    {
        WinSendMsg(bar, SBM_SETSCROLLBAR, MPFROMSHORT(pos), MPFROM2SHORT(0, last));
        WinSendMsg(bar, SBM_SETTHUMBSIZE, MPFROM2SHORT(visible, total), 0);
    }

    // Keeps the log's order. The bar's id is the low half of mp1; mp2 holds the position in its
    // low half and the command in its high half.
    std::vector<Note> Notes() const
    {
        std::vector<Note> notes;
        for (const auto& m : log.all())
            if (m.msg == WM_VSCROLL || m.msg == WM_HSCROLL)
                notes.push_back(
                    Note { m.msg, SHORT1FROMMP(m.mp1), SHORT1FROMMP(m.mp2), SHORT2FROMMP(m.mp2) });
        return notes;
    }

    // The rectangle is in the bar's own coordinates, ready for QTest's mouse calls. It follows
    // from the bar's present size, range and position, so it has to be asked for again once one of
    // these changes.
    QRect Part(QScrollBar* bar, QStyle::SubControl sc) const
    {
        QStyleOptionSlider opt;
        opt.initFrom(bar);
        opt.subControls = QStyle::SC_All;
        opt.orientation = bar->orientation();
        if (bar->orientation() == Qt::Horizontal)
            opt.state |= QStyle::State_Horizontal;
        opt.minimum = bar->minimum();
        opt.maximum = bar->maximum();
        opt.sliderPosition = bar->sliderPosition();
        opt.sliderValue = bar->value();
        opt.singleStep = bar->singleStep();
        opt.pageStep = bar->pageStep();
        return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, sc, bar);
    }

    // Each bar is held twice: the handle takes window messages, the widget pointer takes Qt calls.
    HWND vert = 0;
    HWND horz = 0;
    QScrollBar* vbar = nullptr;
    QScrollBar* hbar = nullptr;
};

TEST_F(ScrollBars, SettingIsSilentAndReadsBack)
{
    EXPECT_EQ(vbar->minimum(), 0);
    EXPECT_EQ(vbar->maximum(), 480);
    EXPECT_EQ(vbar->value(), 40);
    EXPECT_EQ(vbar->pageStep(), 20);
    WinSendMsg(vert, SBM_SETPOS, MPFROMSHORT(77), 0);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(vert, SBM_QUERYPOS, 0, 0)), 77u);
    EXPECT_EQ(WinSendMsg(vert, SBM_QUERYRANGE, 0, 0), MPFROM2SHORT(0, 480));
    // A position beyond the range is pulled in, as the bar cannot show it.
    WinSendMsg(vert, SBM_SETPOS, MPFROMSHORT(900), 0);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(vert, SBM_QUERYPOS, 0, 0)), 480u);
    // Ten rows with room for twenty leave nothing to scroll, so the range shrinks to 0..0.
    SetBar(vert, 0, 0, 20, 10);
    // Gives a notification that was queued rather than sent the time to reach the log before it is
    // checked for being empty.
    PumpFor(std::chrono::milliseconds(20));
    EXPECT_TRUE(Notes().empty()) << "setting a bar never notifies";

    EXPECT_TRUE(WinEnableWindow(vert, FALSE));
    EXPECT_FALSE(vbar->isEnabled());
    EXPECT_TRUE(WinEnableWindow(vert, TRUE));
    EXPECT_TRUE(vbar->isEnabled());
}

TEST_F(ScrollBars, ActionsNotifyTheClientAndLeaveTheThumb)
{
    struct Case {
        const char* name;
        bool vertical;
        QAbstractSlider::SliderAction action;
        USHORT cmd;
    };
    const Case cases[] = {
        { "line down", true, QAbstractSlider::SliderSingleStepAdd, SB_LINEDOWN },
        { "line up", true, QAbstractSlider::SliderSingleStepSub, SB_LINEUP },
        { "page down", true, QAbstractSlider::SliderPageStepAdd, SB_PAGEDOWN },
        { "page up", true, QAbstractSlider::SliderPageStepSub, SB_PAGEUP },
        { "line right", false, QAbstractSlider::SliderSingleStepAdd, SB_LINERIGHT },
        { "page right", false, QAbstractSlider::SliderPageStepAdd, SB_PAGERIGHT },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        QScrollBar* bar = c.vertical ? vbar : hbar;
        // The notification carries the position before the action: page down at 40 reports 40, not
        // 60. As the thumb stays put, the cases do not depend on their order.
        const int before = bar->value();
        bar->triggerAction(c.action);
        const ULONG msg = c.vertical ? WM_VSCROLL : WM_HSCROLL;
        const USHORT id = c.vertical ? FID_VERTSCROLL : FID_HORZSCROLL;
        // No events are pumped between the action and this check, so a notification that was only
        // posted would be missing here.
        EXPECT_EQ(Notes(), std::vector<Note>({ { msg, id, USHORT(before), c.cmd } }))
            << "sent at once to the client";
        EXPECT_EQ(bar->value(), before) << "the client, not Qt, moves the thumb";
    }
}

TEST_F(ScrollBars, ClientAnswerMovesTheThumb)
{
    // A lambda converts to a plain window procedure only if it captures nothing, so the handle and
    // the previous procedure are passed through statics. They are assigned separately from their
    // declarations, so a repeated run gets the new window's values.
    static HWND s_vert;
    s_vert = vert;
    static PFNWP s_prev;
    s_prev = WinSubclassWindow(client, [](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
        if (msg == WM_VSCROLL && SHORT2FROMMP(mp2) == SB_LINEDOWN)
            WinSendMsg(s_vert, SBM_SETPOS, MPFROMSHORT(SHORT1FROMMP(mp2) + 1), 0);
        return s_prev(hwnd, msg, mp1, mp2);
    });
    vbar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // The first notification carries 40 and the client sets 41; the second therefore carries 41
    // and leads to 42.
    EXPECT_EQ(vbar->value(), 41);
    vbar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(vbar->value(), 42);
}

TEST_F(ScrollBars, WheelStepsByLinesWithoutTracking)
{
    // An angle delta of 120 is one notch of a common wheel; the negative sign turns it towards the
    // user, which scrolls down.
    QWheelEvent down(QPointF(5, 5), vbar->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(vbar, &down);
    std::vector<Note> notes = Notes();
    ASSERT_FALSE(notes.empty());
    for (const Note& n : notes) {
        EXPECT_EQ(n.cmd, SB_LINEDOWN);
        EXPECT_EQ(n.value, 40);
    }
    // One notch gives one notification per line: with a setting of 3, three line-downs, each still
    // carrying 40.
    EXPECT_EQ(notes.size(), size_t(QApplication::wheelScrollLines()));
    EXPECT_EQ(vbar->value(), 40);

    log.clear();
    QWheelEvent up(QPointF(5, 5), vbar->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120),
        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(vbar, &up);
    ASSERT_FALSE(Notes().empty());
    EXPECT_EQ(Notes()[0].cmd, SB_LINEUP);
}

TEST_F(ScrollBars, MouseOnTheBarTracksPositionsAndEnds)
{
    ShowFrame();
    // The parts of the bar have usable rectangles only after layout, and the drag below needs 60
    // pixels of travel.
    ASSERT_TRUE(PumpUntil([&] { return vbar->height() > 100; }));

    // Dragging the thumb: tracking values while it moves, the final value, then the end.
    const QRect thumb = Part(vbar, QStyle::SC_ScrollBarSlider);
    const QPoint grab = thumb.center();
    QTest::mousePress(vbar, Qt::LeftButton, Qt::NoModifier, grab);
    QTest::mouseMove(vbar, grab + QPoint(0, 30));
    QTest::mouseMove(vbar, grab + QPoint(0, 60));
    QTest::mouseRelease(vbar, Qt::LeftButton, Qt::NoModifier, grab + QPoint(0, 60));
    std::vector<Note> notes = Notes();
    // Two moves, the final position and the end make four at least.
    ASSERT_GE(notes.size(), 4u);
    USHORT last = 40;
    // Covers all but the last two notifications: with four, indexes 0 and 1. Adding to i instead
    // of subtracting from the unsigned size avoids a wrap below zero.
    for (size_t i = 0; i + 2 < notes.size(); ++i) {
        EXPECT_EQ(notes[i].cmd, SB_SLIDERTRACK);
        EXPECT_GT(notes[i].value, last) << "the dragged value grows";
        last = notes[i].value;
    }
    // The final position must equal the last one tracked, which the loop left in last.
    EXPECT_EQ(
        notes[notes.size() - 2], (Note { WM_VSCROLL, FID_VERTSCROLL, last, SB_SLIDERPOSITION }));
    EXPECT_EQ(notes.back().cmd, SB_ENDSCROLL);

    // A click in the trough below the thumb pages; a click on the arrow steps a line.
    WinSendMsg(vert, SBM_SETPOS, MPFROMSHORT(40), 0);
    log.clear();
    // Measured after the position is back at 40, because the trough begins where the thumb ends.
    const QRect trough = Part(vbar, QStyle::SC_ScrollBarAddPage);
    QTest::mouseClick(vbar, Qt::LeftButton, Qt::NoModifier, trough.center());
    EXPECT_EQ(Notes(),
        std::vector<Note>({ { WM_VSCROLL, FID_VERTSCROLL, 40, SB_PAGEDOWN },
            { WM_VSCROLL, FID_VERTSCROLL, 40, SB_ENDSCROLL } }));
    log.clear();
    const QRect arrow = Part(vbar, QStyle::SC_ScrollBarSubLine);
    QTest::mouseClick(vbar, Qt::LeftButton, Qt::NoModifier, arrow.center());
    EXPECT_EQ(Notes(),
        std::vector<Note>({ { WM_VSCROLL, FID_VERTSCROLL, 40, SB_LINEUP },
            { WM_VSCROLL, FID_VERTSCROLL, 40, SB_ENDSCROLL } }));
}

TEST_F(ScrollBars, NavigationKeysSentToABarComeBackAsItsNotification)
{
    struct Case {
        const char* name;
        bool vertical;
        USHORT fs;
        USHORT vk;
        USHORT cmd; // 0: no notification
    };
    const USHORT down = KC_VIRTUALKEY;
    // Page keys work on either bar, but arrow keys only along the bar's own direction; a key
    // release and Home give nothing.
    const Case cases[] = {
        { "PgUp", true, down, VK_PAGEUP, SB_PAGEUP },
        { "PgDn", true, down, VK_PAGEDOWN, SB_PAGEDOWN },
        { "Up", true, down, VK_UP, SB_LINEUP },
        { "Down", true, down, VK_DOWN, SB_LINEDOWN },
        { "Left to the vertical bar", true, down, VK_LEFT, 0 },
        { "released PgDn", true, KC_VIRTUALKEY | KC_KEYUP, VK_PAGEDOWN, 0 },
        { "Left", false, down, VK_LEFT, SB_LINELEFT },
        { "Right", false, down, VK_RIGHT, SB_LINERIGHT },
        { "PgUp to the horizontal bar", false, down, VK_PAGEUP, SB_PAGELEFT },
        { "PgDn to the horizontal bar", false, down, VK_PAGEDOWN, SB_PAGERIGHT },
        { "Up to the horizontal bar", false, down, VK_UP, 0 },
        { "Home", false, down, VK_HOME, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        const HWND bar = c.vertical ? vert : horz;
        WinSendMsg(bar, WM_CHAR, MPFROMSH2CH(c.fs, 1, 0), MPFROM2SHORT(0, c.vk));
        std::vector<Note> expected;
        if (c.cmd) {
            // The positions from SetUp; they hold for every case because no client here answers by
            // moving the thumb.
            const USHORT value = c.vertical ? 40 : 0;
            expected.push_back(Note { c.vertical ? WM_VSCROLL : WM_HSCROLL,
                USHORT(c.vertical ? FID_VERTSCROLL : FID_HORZSCROLL), value, c.cmd });
        }
        // With cmd 0 the expected list stays empty, so the bar must have been silent.
        EXPECT_EQ(Notes(), expected);
    }
}

} // namespace
