// The message box and the task title.
#include "platform/pm/internal/core/cp437.h"
#include "platform/pm/internal/core/pmapp.h"
#include "platform/pm/internal/core/pmextend.h"
#include "platform/pm/internal/core/pmloop.h"
#include "platform/pm/internal/core/pmtable.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QScreen>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The parts of a box's style: which buttons, which icon.
constexpr ULONG BUTTONS_MASK = 0x000F;
constexpr ULONG ICON_MASK = 0x00F0;

// The box's label wraps only between words and grows to fit the widest word, so a word wider
// than the box (a long path) would run past its edge. Such a word gets a zero-width space after
// each character, which lets it break anywhere; the width is the one the box wraps its text at.
QString BreakWideWords(const QString& text, const QFont& font)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int cxWrap = std::min(screen ? screen->availableGeometry().width() / 2 : 500, 500);
    const QFontMetrics fm(font);
    QString out;
    qsizetype iWord = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !text[i].isSpace())
            continue;
        const QString word = text.mid(iWord, i - iWord);
        if (fm.horizontalAdvance(word) > cxWrap) {
            for (const QChar ch : word)
                out += QString(ch) + QChar(0x200B);
        } else {
            out += word;
        }
        if (i < text.size())
            out += text[i];
        iWord = i + 1;
    }
    return out;
}

// A text too long for the screen (a name of thousands of characters) would make a box taller
// than the screen, its button out of reach: each line of it that would take more than its share
// of the screen's rows, or more than a few, is shortened in the middle, where a long name says
// least. The whole text
// stays where it was reported from (the status line's tooltip, standard error).
QString FitScreen(const QString& text, const QFont& font)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const int cxWrap = std::min(avail.width() / 2, 500);
    const QFontMetrics fm(font);
    // Room for the title bar, the button and the margins.
    constexpr int kFrameRoom = 200;
    const QStringList lines = text.split(QLatin1Char('\n'));
    const int cRows = std::max(1, (avail.height() - kFrameRoom) / std::max(1, fm.lineSpacing()));
    // A few rows of a name say all a reader takes in.
    constexpr int kRowsPerLineMax = 10;
    const int cRowsPerLine = std::clamp(cRows / int(lines.size()), 1, kRowsPerLineMax);
    // Wrapping between words leaves part of each row empty.
    const int cxLine = cRowsPerLine * cxWrap * 3 / 4;
    QStringList fitted;
    for (const QString& line : lines)
        fitted << (fm.horizontalAdvance(line) > cxLine
                ? fm.elidedText(line, Qt::ElideMiddle, cxLine)
                : line);
    return fitted.join(QLatin1Char('\n'));
}

// The window a box belongs to, which it is centred over: its owner's, or else the program's
// window in front; nullptr before any is shown.
QWidget* BoxParent(HWND hwndOwner)
{
    if (QWidget* owner = pm::WidgetOf(hwndOwner); owner && owner->isVisible())
        return owner->window();
    if (QWidget* active = QApplication::activeWindow())
        return active;
    const pm::Layer* layer = pm::State();
    for (HWND hwnd : layer ? layer->frames : std::vector<HWND> {})
        if (QWidget* frame = pm::WidgetOf(hwnd); frame && frame->isVisible())
            return frame;
    return nullptr;
}

// A box as narrow as a short message would cut its caption in the title bar: it is made wide
// enough for the caption, with room for the window manager's buttons.
void KeepTitleWhole(QMessageBox& box)
{
    constexpr int kTitleButtonsRoom = 120;
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    const int cx = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar"))
                       .horizontalAdvance(box.windowTitle())
        + kTitleButtonsRoom;
    grid->addItem(new QSpacerItem(cx, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
        grid->rowCount(), 0, 1, grid->columnCount());
}

} // namespace

using namespace pm;

ULONG WinMessageBox(
    HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow, ULONG flStyle)
{
    (void)hwndParent;
    const auto standIn = Extensions().messageBox;
    if (ULONG ulResult = 0;
        standIn && standIn(hwndOwner, pszText, pszCaption, idWindow, flStyle, &ulResult))
        return ulResult;
    if (!OnWindowThread())
        return MBID_ERROR;
    // The program is ending: nobody would read the box, and it would hold the shutdown back.
    if (Ending())
        return MBID_CANCEL;
    const bool fOkCancel = (flStyle & BUTTONS_MASK) == MB_OKCANCEL;
    const ULONG flIcon = flStyle & ICON_MASK;
    const QMessageBox::Icon icon = flIcon == MB_ICONEXCLAMATION ? QMessageBox::Warning
        : flIcon == MB_ICONQUESTION                             ? QMessageBox::Question
                                                                : QMessageBox::NoIcon;
    QMessageBox box(icon, Cp437ToText(pszCaption ? pszCaption : ""),
        Cp437ToText(pszText ? pszText : ""),
        fOkCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok, BoxParent(hwndOwner));
    KeepTitleWhole(box);
    box.setTextFormat(Qt::PlainText);
    const QString fitted = FitScreen(box.text(), box.font());
    // What the box cannot show whole is there to read in full.
    if (fitted != box.text())
        std::fprintf(stderr, "%s: %s: %s\n", ProgramFileName().c_str(),
            box.windowTitle().toLocal8Bit().constData(), box.text().toLocal8Bit().constData());
    box.setText(BreakWideWords(fitted, box.font()));
    box.setWindowModality(Qt::ApplicationModal);
    // No minimise or maximise: a window manager minimises a box's owner along with it, and a
    // box has nothing to show larger.
    box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    if (flStyle & MB_SYSTEMMODAL)
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.setObjectName(QStringLiteral("PmMessageBox"));
    const NestedLoop nested;
    const int iButton = box.exec();
    return Ending() || (fOkCancel && iButton != QMessageBox::Ok) ? MBID_CANCEL : MBID_OK;
}

ULONG WinQueryTaskTitle(ULONG, PSZ pszTitle, ULONG cbTitle)
{
    if (!pszTitle || cbTitle == 0)
        return 0;
    std::string title;
    const Layer* layer = OnWindowThread() ? State() : nullptr;
    if (Window* frame = layer && !layer->frames.empty() ? Find(layer->frames.front()) : nullptr)
        title = frame->text;
    else
        title = ProgramFileName();
    const size_t n = std::min<size_t>(title.size(), cbTitle - 1);
    std::memcpy(pszTitle, title.data(), n);
    pszTitle[n] = '\0';
    return 0;
}
