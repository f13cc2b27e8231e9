// The About and Help dialogs as their templates give them, and all three dialogs laid out
// tidily: every text fits its control, nothing overlaps, and group boxes hold what lies in them.
#include "platform/pm/pmwin.h"
#include "seams/pmqt.h"
#include "support/dialog_script.h"
#include "support/pm_fixture.h"
#include "ui/dialogs.h"
#include "ui/resources.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest/QTest>

#include <string>
#include <vector>

using namespace testsupport;

namespace {

// Loads the dialogs from their templates and compares them with tables of expected texts, colours,
// fonts and alignments. ExpectControls finds each control by its id, or by its text when it has
// none, and checks the stored presentation parameters as well as what the Qt widget really uses.
// ExpectDialogColours does the same for the dialog window itself. The layout test needs no table:
// it measures the controls against their texts and against each other. A dialog loaded with
// WinLoadDlg is not run, so the tests that use it destroy it themselves.
constexpr ULONG kYellow = 0xFFFF00;
constexpr ULONG kRed = 0xFF0000;

// The colour is written as 0xRRGGBB. A size of 0 stands for the ordinary 10 point font, which is
// not bold; a control with a size of its own is expected to be bold as well.
struct Look {
    ULONG fg;
    int points; // 0: the dialog font
    Qt::Alignment align;
};

// With IDC_NONE as id the text is also the search key, so a wrong text shows up as a control that
// cannot be found.
struct Expected {
    USHORT id;
    const char* text;
    Look look;
};

QColor Rgb(ULONG rgb)
{
    // Takes the bytes from the top down: 0xC8C800 gives red 200, green 200 and blue 0.
    return QColor::fromRgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

std::string WindowText(HWND hwnd)
{
    // The buffer holds 127 characters and the closing NUL; a longer text would come back cut.
    char text[128];
    WinQueryWindowText(hwnd, sizeof text, text);
    return text;
}

// The dialog's controls in creation order, those without an id of their own included.
std::vector<HWND> ControlsOf(HWND hwndDlg)
{
    std::vector<HWND> controls;
    // Only direct children are taken, so the inner parts of a compound widget do not count as
    // controls. Children without a window handle, and those that answer with the dialog's own
    // handle, are left out.
    for (QWidget* w : PmWidgetOfWindow(hwndDlg)->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (const HWND hwnd = PmHwndOfWidget(w); hwnd && hwnd != hwndDlg)
            controls.push_back(hwnd);
    return controls;
}

HWND ByText(HWND hwndDlg, const std::string& text)
{
    // The first match in creation order wins. Texts that occur twice, such as "Open context menu"
    // in the help, therefore lead to the same control both times.
    for (HWND hwnd : ControlsOf(hwndDlg))
        if (WindowText(hwnd) == text)
            return hwnd;
    return 0;
}

ULONG Colour(HWND hwnd, ULONG id, ULONG fs = 0)
{
    // The start value has bits above the 24 of a colour, so a parameter that is not set cannot
    // pass for any expected colour. Without QPP_NOSEARCH in fs, the query may also find a colour
    // inherited from an owner.
    ULONG rgb = 0xFFFFFFFF;
    WinQueryPresParam(hwnd, id, 0, nullptr, sizeof rgb, &rgb, fs);
    return rgb;
}

class Dialogs : public PmFixture {
protected:
    void SetUp() override
    {
        PmFixture::SetUp();
        RegisterResources();
    }

    void ExpectControls(HWND dlg, const std::vector<Expected>& controls)
    {
        for (const Expected& e : controls) {
            SCOPED_TRACE(e.text);
            const HWND hwnd = e.id == IDC_NONE ? ByText(dlg, e.text) : WinWindowFromID(dlg, e.id);
            // A missing control ends this helper but not the test that called it, so the entries
            // after it in the table go unchecked.
            ASSERT_NE(hwnd, 0u);
            EXPECT_EQ(WindowText(hwnd), e.text);
            EXPECT_EQ(Colour(hwnd, PP_FOREGROUNDCOLOR), e.look.fg);
            const QWidget* widget = PmWidgetOfWindow(hwnd);
            const auto* label = qobject_cast<const QLabel*>(widget);
            // Labels draw their text with the WindowText role and buttons with ButtonText, so the
            // colour has to be read from the role that fits the widget.
            const QPalette::ColorRole role = label ? QPalette::WindowText : QPalette::ButtonText;
            EXPECT_EQ(widget->palette().color(role), Rgb(e.look.fg));
            const QFontInfo font(widget->font());
            EXPECT_EQ(font.family(), QStringLiteral("DejaVu Sans"));
            EXPECT_EQ(font.pointSize(), e.look.points ? e.look.points : 10);
            EXPECT_EQ(font.bold(), e.look.points != 0);
            // Only labels have an alignment to compare, which is why the Ok button's entry leaves
            // that field empty.
            if (label) {
                EXPECT_EQ(label->alignment() & Qt::AlignHorizontal_Mask, e.look.align);
            }
        }
    }

    void ExpectDialogColours(HWND dlg)
    {
        // QPP_NOSEARCH limits the query to the dialog itself, so a colour that was only inherited
        // does not count.
        EXPECT_EQ(Colour(dlg, PP_FOREGROUNDCOLOR, QPP_NOSEARCH), kYellow);
        EXPECT_EQ(Colour(dlg, PP_BACKGROUNDCOLOR, QPP_NOSEARCH), 0x00007Fu);
        EXPECT_EQ(Colour(dlg, PP_HILITEFOREGROUNDCOLOR, QPP_NOSEARCH), kRed);
        EXPECT_EQ(Colour(dlg, PP_HILITEBACKGROUNDCOLOR, QPP_NOSEARCH), 0u);
        EXPECT_EQ(PmWidgetOfWindow(dlg)->palette().color(QPalette::Window), Rgb(0x00007F));
    }
};

TEST_F(Dialogs, AboutShowsTheIconTheNameAndTheCredits)
{
    const HWND dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, 0, IDD_ABOUT, nullptr);
    ASSERT_NE(dlg, 0u);
    EXPECT_EQ(WindowText(dlg), "About Pelmar");
    ExpectDialogColours(dlg);
    ExpectControls(dlg,
        {
            { IDC_NONE, "Pelmar", { kRed, 14, Qt::AlignLeft } },
            { IDC_NONE, "Terminal Emulator", { 0xC8C800, 0, Qt::AlignHCenter } },
            { IDC_NONE, "for Uhlenbrock Intellibox", { 0xC8C800, 0, Qt::AlignHCenter } },
            { IDC_NONE, "by Marlowin", { 0x00C8C8, 0, Qt::AlignHCenter } },
            { IDC_NONE, "Questions and ideas are welcome", { 0x009696, 0, Qt::AlignHCenter } },
            { IDC_NONE, "After an idea of the Tuesday club", { 0x007F7F, 0, Qt::AlignHCenter } },
            { DID_CANCEL, "Ok", { kYellow, 0, {} } },
        });
    const auto* icon = qobject_cast<const QLabel*>(ControlWidget(dlg, 1));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->pixmap().size(), QSize(32, 32)) << "icon resource 1";
    // The button that reads "Ok" has the id DID_CANCEL. As the default button it also answers
    // Enter.
    EXPECT_TRUE(qobject_cast<const QPushButton*>(ControlWidget(dlg, DID_CANCEL))->isDefault());
    WinDestroyWindow(dlg);
}

TEST_F(Dialogs, HelpListsEveryKeyWithWhatItDoes)
{
    const HWND dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, 0, IDD_HELP, nullptr);
    ASSERT_NE(dlg, 0u);
    EXPECT_EQ(WindowText(dlg), "Help for Pelmar");
    ExpectDialogColours(dlg);
    // Keys are aligned right and descriptions left, so the two columns meet at the gap between
    // them.
    const Look key { kYellow, 0, Qt::AlignRight };
    const Look what { kYellow, 0, Qt::AlignLeft };
    ExpectControls(dlg,
        {
            { IDC_NONE, "Pelmar", { kRed, 18, Qt::AlignHCenter } },
            { 301, "PgUp", key },
            { 307, "Show previous page", what },
            { 302, "PgDn", key },
            { 308, "Show next page", what },
            { 303, "Up", key },
            { 309, "Scroll one line up", what },
            { 304, "Down", key },
            { 310, "Scroll one line down", what },
            { 305, "Left", key },
            { 311, "Scroll 1 column left", what },
            { 306, "Right", key },
            { 312, "Scroll 1 column right", what },
            { 316, "Escape", key },
            { 317, "Generate RS232 break", what },
            { 314, "-----", key },
            { 315, "---------------------", what },
            { IDC_NONE, "F3", key },
            { 313, "Terminate program", what },
            { IDC_NONE, "F2", key },
            { IDC_NONE, "Recall older command", what },
            { IDC_NONE, "Shift+F2", key },
            { IDC_NONE, "Recall newer command", what },
            { IDC_NONE, "Home", key },
            { IDC_NONE, "Show oldest text", what },
            { IDC_NONE, "End", key },
            { IDC_NONE, "Show newest text", what },
            { IDC_NONE, "Ctrl+wheel", key },
            { IDC_NONE, "Larger or smaller text", what },
            { IDC_NONE, "Ctrl+Insert", key },
            { IDC_NONE, "Copy selection", what },
            { IDC_NONE, "Shift+Insert", key },
            { IDC_NONE, "Paste clipboard", what },
            { IDC_NONE, "Middle click", key },
            { IDC_NONE, "Paste X selection", what },
            { IDC_NONE, "Shift+F10", key },
            { IDC_NONE, "Open context menu", what },
            { IDC_NONE, "Menu", key },
            { IDC_NONE, "Open context menu", what },
            { IDC_NONE, "F5 - F12", key },
            { IDC_NONE, "Send the key's command", what },
            { IDC_NONE, "Pause", key },
            { IDC_NONE, "Stop all (power off)", what },
            { IDC_NONE, "Ctrl+Shift+F", key },
            { IDC_NONE, "Find in the log", what },
            { DID_CANCEL, "Ok", { kYellow, 0, {} } },
        });
    // One row per key, top to bottom, each key beside its description, the Ok button below.
    const std::vector<HWND> controls = ControlsOf(dlg);
    // One heading, 22 pairs of key and description and the Ok button make 46. The loop below
    // relies on this order and would pair the wrong controls if one were added alone.
    ASSERT_EQ(controls.size(), 46u);
    int lastTop = -1;
    // Starts behind the heading and moves on by whole pairs, from 1 and 2 to 43 and 44. The
    // condition i + 1 < size keeps out the Ok button at 45.
    for (size_t i = 1; i + 1 < controls.size(); i += 2) {
        const QRect key = PmWidgetOfWindow(controls[i])->geometry();
        const QRect what = PmWidgetOfWindow(controls[i + 1])->geometry();
        EXPECT_GT(key.top(), lastTop) << WindowText(controls[i]);
        EXPECT_EQ(key.top(), what.top()) << WindowText(controls[i]);
        EXPECT_LT(key.right(), what.left()) << WindowText(controls[i]);
        // Holds the bottom edge of the row just checked, despite its name, so the next row must
        // begin below it and not merely lower than its top.
        lastTop = key.bottom();
    }
    EXPECT_GT(PmWidgetOfWindow(controls.back())->geometry().top(), lastTop) << "Ok";
    WinDestroyWindow(dlg);
}

TEST_F(Dialogs, EnterAndEscEndAboutAndHelpWithOk)
{
    for (ULONG id : { IDD_ABOUT, IDD_HELP }) {
        for (Qt::Key key : { Qt::Key_Return, Qt::Key_Escape }) {
            SCOPED_TRACE(id);
            // The script is set up first because WinDlgBox returns only when the dialog has ended.
            // The key goes to whichever control has the focus, as it would for a user.
            const DialogScript script(
                [key](HWND) { QTest::keyClick(QApplication::focusWidget(), key); });
            EXPECT_EQ(
                WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, 0, id, nullptr), DID_CANCEL)
                << "\"Ok\" is DID_CANCEL";
        }
    }
}

// Clipped or overlapping controls, in whatever font this machine gives the dialogs.
TEST_F(Dialogs, EveryDialogIsLaidOutTidily)
{
    for (ULONG id : { IDD_SETTINGS, IDD_ABOUT, IDD_HELP }) {
        SCOPED_TRACE(id);
        const HWND dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, 0, id, nullptr);
        ASSERT_NE(dlg, 0u);
        QWidget* dialog = PmWidgetOfWindow(dlg);
        std::vector<const QWidget*> boxes;
        std::vector<const QWidget*> others;
        for (HWND hwnd : ControlsOf(dlg)) {
            const QWidget* w = PmWidgetOfWindow(hwnd);
            // Asks whether the control would show if the dialog did, so it also works on a dialog
            // that is not on the screen. Controls hidden on purpose may lie anywhere.
            if (!w->isVisibleTo(dialog))
                continue;
            const std::string text = WindowText(hwnd);
            SCOPED_TRACE(text);
            EXPECT_TRUE(dialog->rect().contains(w->geometry())) << "inside the dialog";
            const QFontMetrics fm(w->font());
            // Group boxes are kept apart because they are meant to overlap the controls they hold,
            // and would fail the pairwise check below.
            if (qobject_cast<const QGroupBox*>(w)) {
                boxes.push_back(w);
                EXPECT_LE(fm.horizontalAdvance(QString::fromLatin1(text)), w->width());
                continue;
            }
            others.push_back(w);
            if (const auto* label = qobject_cast<const QLabel*>(w)) {
                // A label shows either a picture or text. The picture is measured by its own size,
                // as the text width says nothing about it.
                if (label->pixmap().isNull())
                    EXPECT_LE(fm.horizontalAdvance(label->text()), w->width()) << "text fits";
                else
                    EXPECT_TRUE(w->rect().contains(QRect(QPoint(), label->pixmap().size())));
                EXPECT_LE(fm.height(), w->height());
            } else if (qobject_cast<const QAbstractButton*>(w)) {
                // A button's size hint also covers its frame or check mark, so it asks for more
                // room than the text width alone.
                EXPECT_LE(w->sizeHint().width(), w->width()) << "text fits";
                EXPECT_LE(fm.height(), w->height());
            } else {
                // With a font height of 16 the field must be at least 20 pixels high.
                EXPECT_LE(fm.height() + 4, w->height()) << "a field shows its text whole";
            }
        }
        // Starting j at i + 1 compares each pair once and no control with itself.
        for (size_t i = 0; i < others.size(); ++i)
            for (size_t j = i + 1; j < others.size(); ++j)
                EXPECT_FALSE(others[i]->geometry().intersects(others[j]->geometry())) << WindowText(
                    PmHwndOfWidget(others[i])) << " and " << WindowText(PmHwndOfWidget(others[j]));
        for (const QWidget* box : boxes)
            for (const QWidget* w : others) {
                // A control may lie wholly outside a group box or wholly inside it; only one that
                // crosses the edge fails.
                if (box->geometry().intersects(w->geometry())) {
                    EXPECT_TRUE(box->geometry().contains(w->geometry()))
                        << WindowText(PmHwndOfWidget(w)) << " half in a group box";
                }
            }
        WinDestroyWindow(dlg);
    }
}

} // namespace
