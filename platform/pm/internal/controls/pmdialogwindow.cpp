// The dialog window: a QDialog that hands Esc, the close button and Tab to the window system's
// rules, and its units.
#include "platform/pm/internal/controls/pmdialogwindow.h"

#include "platform/pm/internal/controls/pmcontrol.h"
#include "platform/pm/internal/core/cp437.h"
#include "platform/pm/internal/core/pmtable.h"
#include "platform/pm/internal/core/pmwidget.h"
#include "platform/pm/pmframe.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QFontMetricsF>
#include <QPixmapCache>
#include <QScreen>

#include <algorithm>

namespace pm {

namespace {

class DialogWidget : public QDialog {
public:
    DialogWidget(HWND hwnd, QWidget* parent)
        : QDialog(parent)
        , m_hwnd(hwnd)
    {
        TagWidget(this, hwnd);
        if (s_cLiving++ == 0) {
            s_cacheLimit = QPixmapCache::cacheLimit();
            QPixmapCache::setCacheLimit(0);
        }
    }

    // The style keeps what it has drawn in the pixmap cache under keys that hold the palette,
    // and a dialog's controls get palettes of their own each time, so what a dialog left there
    // would never be used again: it piled up (some 80 KB an opening of the settings), and
    // emptying the cache still leaves Qt's table of its names behind. While a dialog lives the
    // cache takes nothing; a dialog draws seldom.
    ~DialogWidget() override
    {
        if (--s_cLiving == 0)
            QPixmapCache::setCacheLimit(s_cacheLimit);
    }
    DialogWidget(const DialogWidget&) = delete;
    DialogWidget& operator=(const DialogWidget&) = delete;

    // Esc: the window system's cancel, which the dialog procedure decides on.
    void reject() override
    {
        WinSendMsg(m_hwnd, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        WinSendMsg(m_hwnd, WM_CLOSE, 0, 0);
    }

    // Tab and Backtab go through the controls with WS_TABSTOP in the order they were created.
    bool focusNextPrevChild(bool next) override
    {
        const std::vector<HWND> controls = ChildrenOf(m_hwnd);
        if (controls.empty())
            return false;
        const HWND focus = HwndOfWidget(QApplication::focusWidget());
        auto at = std::find(controls.begin(), controls.end(), focus);
        const size_t n = controls.size();
        // Without a focused control the search starts just before the first (or after the last).
        const size_t from
            = at == controls.end() ? (next ? n - 1 : 0) : size_t(at - controls.begin());
        for (size_t step = 1; step <= n; ++step) {
            const HWND candidate = controls[(from + (next ? step : n - step)) % n];
            const Window* w = Find(candidate);
            if (w && (w->flStyle & WS_TABSTOP) && CanTakeFocus(candidate)) {
                w->widget->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                return true;
            }
        }
        return false;
    }

private:
    HWND m_hwnd;
    static inline int s_cLiving = 0; // dialogs that exist
    static inline int s_cacheLimit = 0; // the pixmap cache's limit before the first of them
};

void DialogLook(Window& w, ULONG)
{
    // A dialog always paints its background; its controls show it through.
    ApplyLook(w, Look::Dialog);
}

bool BuildDialog(Window& w, Window* parent, const CreateParams& params)
{
    if (parent)
        return false; // dialogs are top-level windows here
    // The owner is the Qt parent, so that the dialog stays above it and is modal to it.
    auto* widget = new DialogWidget(w.hwnd, WidgetOf(w.hwndOwner));
    widget->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint);
    widget->resize(std::max<int>(params.cx, 1), std::max<int>(params.cy, 1));
    w.widget = widget;
    w.data = std::make_unique<DialogData>();
    DialogLook(w, 0);
    return true;
}

void SetTitle(Window& w, std::string_view text)
{
    w.widget->setWindowTitle(Cp437ToText(text));
}

} // namespace

DialogData::~DialogData()
{
    // Destroyed while WinProcessDlg waits for it: the wait ends.
    if (run) {
        run->ended = true;
        if (run->loop)
            run->loop->exit();
    }
}

DialogUnits UnitsOf(const QFont& font)
{
    // Text is measured on the letters, as proportional text sets them; the font's own average
    // width figure is far narrower than real text in a proportional face.
    static const QString letters
        = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const QFontMetricsF metrics(font);
    const double average = metrics.horizontalAdvance(letters) / double(letters.size());
    return DialogUnits { average / 4, QFontMetrics(font).height() / 8.0 };
}

DialogData* DialogOf(HWND hwnd)
{
    Window* w = Find(hwnd);
    return w && w->desc == &kDialogClass ? DataOf<DialogData>(*w) : nullptr;
}

void SetDialogFrame(Window& w, ULONG flStyle, ULONG flCreateFlags)
{
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
    if (flCreateFlags & FCF_TITLEBAR)
        flags |= Qt::WindowTitleHint;
    if (flCreateFlags & FCF_SYSMENU)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    w.widget->setWindowFlags(flags);
    if (flStyle & FS_DLGBORDER)
        w.widget->setFixedSize(w.widget->size());
}

void ShowDialog(HWND hwndDlg, bool modal)
{
    const Window* w = Find(hwndDlg);
    if (!w || !w->widget)
        return;
    QWidget* widget = w->widget;
    // Inside centred on inside: the frames are not known before the window is shown, and a
    // dialog's title bar is as high as its owner's.
    const QWidget* owner = WidgetOf(w->hwndOwner);
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    QRect around = owner ? owner->window()->geometry() : QRect();
    if (around.isEmpty() && screen)
        around = screen->availableGeometry();
    QRect place(QPoint(0, 0), widget->size());
    place.moveCenter(around.center());
    if (screen) {
        // The whole dialog on the screen, however the owner lies.
        const QRect avail = screen->availableGeometry();
        place.moveLeft(std::clamp(
            place.left(), avail.left(), std::max(avail.left(), avail.right() + 1 - place.width())));
        place.moveTop(std::clamp(
            place.top(), avail.top(), std::max(avail.top(), avail.bottom() + 1 - place.height())));
    }
    widget->setGeometry(place);
    widget->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
    WinShowWindow(hwndDlg, TRUE);
    const DialogData* data = DialogOf(hwndDlg);
    if (QWidget* focus = data && data->hwndFocus ? WidgetOf(data->hwndFocus) : nullptr)
        focus->setFocus(Qt::ActiveWindowFocusReason);
}

constinit const ClassDescriptor kDialogClass {
    .pszName = "#Dialog",
    .pfnProc = WinDefDlgProc,
    .cbWindowData = 4,
    .build = BuildDialog,
    .setText = SetTitle,
    .presParamChanged = DialogLook,
    .ownLook = true,
};

} // namespace pm
