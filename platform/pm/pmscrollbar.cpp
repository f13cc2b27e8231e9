#include "platform/pm/internal/controls/pmscrollwidget.h"

#include "platform/pm/internal/core/pmtable.h"
#include "platform/pm/internal/core/pmwidget.h"

#include <QMouseEvent>
#include <QStyleFactory>

#include <cstdlib>

namespace pm {

namespace {

PmScrollBar* BarOf(HWND hwnd)
{
    return qobject_cast<PmScrollBar*>(WidgetOf(hwnd));
}

// Clicks in the trough page in Fusion; some styles jump to the click instead.
QStyle* ScrollStyle()
{
    Layer* layer = State();
    if (!layer->scrollStyle)
        layer->scrollStyle = QStyleFactory::create(QStringLiteral("Fusion"));
    return layer->scrollStyle;
}

USHORT KeyCommand(Qt::Orientation orientation, USHORT vk)
{
    switch (vk) {
    case VK_PAGEUP:
        return SB_PAGEUP;
    case VK_PAGEDOWN:
        return SB_PAGEDOWN;
    case VK_UP:
        return orientation == Qt::Vertical ? SB_LINEUP : 0;
    case VK_DOWN:
        return orientation == Qt::Vertical ? SB_LINEDOWN : 0;
    case VK_LEFT:
        return orientation == Qt::Horizontal ? SB_LINELEFT : 0;
    case VK_RIGHT:
        return orientation == Qt::Horizontal ? SB_LINERIGHT : 0;
    default:
        return 0;
    }
}

} // namespace

PmScrollBar::PmScrollBar(HWND hwnd, Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent)
    , m_hwnd(hwnd)
{
    TagWidget(this, hwnd);
    setStyle(ScrollStyle());
    // Keys belong to the client; the client hands navigation keys to the bar as WM_CHAR.
    setFocusPolicy(Qt::NoFocus);
    // Its "Scroll here", "Top" and "Bottom" would move the thumb behind the owner's back.
    setContextMenuPolicy(Qt::NoContextMenu);
    setRange(0, 0);
    setSingleStep(1);
    connect(this, &QAbstractSlider::actionTriggered, this, &PmScrollBar::onAction);
    connect(this, &QAbstractSlider::sliderReleased, this,
        [this] { notify(SB_SLIDERPOSITION, sliderPosition()); });
}

void PmScrollBar::notify(USHORT cmd, int value)
{
    Window* w = Find(m_hwnd);
    if (!w)
        return;
    const HWND target = w->hwndOwner ? w->hwndOwner : w->hwndParent;
    const ULONG msg = orientation() == Qt::Vertical ? WM_VSCROLL : WM_HSCROLL;
    WinSendMsg(target, msg, MPFROMSHORT(USHORT(w->id)), MPFROM2SHORT(USHORT(value), cmd));
}

void PmScrollBar::onAction(int action)
{
    const int target = sliderPosition();
    const int current = value();
    if (action == SliderMove && isSliderDown()) {
        // A drag moves the thumb with the mouse; the owner scrolls along without answering.
        notify(SB_SLIDERTRACK, target);
        return;
    }
    // Every other action only reports; Qt's own step is undone before the owner answers.
    setSliderPosition(current);
    switch (action) {
    case SliderSingleStepAdd:
        notify(SB_LINEDOWN, current);
        break;
    case SliderSingleStepSub:
        notify(SB_LINEUP, current);
        break;
    case SliderPageStepAdd:
        notify(SB_PAGEDOWN, current);
        break;
    case SliderPageStepSub:
        notify(SB_PAGEUP, current);
        break;
    case SliderMove: {
        // The wheel: a move without a press, one line step for each line the wheel turned.
        const int lines = std::max(1, std::abs(target - current) / std::max(1, singleStep()));
        for (int i = 0; i < lines && Find(m_hwnd); ++i)
            notify(target > current ? SB_LINEDOWN : SB_LINEUP, value());
        break;
    }
    case SliderToMinimum:
    case SliderToMaximum:
        notify(SB_SLIDERPOSITION, action == SliderToMinimum ? minimum() : maximum());
        break;
    default:
        break;
    }
}

void PmScrollBar::mousePressEvent(QMouseEvent* event)
{
    m_mouseAction = true;
    QScrollBar::mousePressEvent(event);
}

void PmScrollBar::mouseReleaseEvent(QMouseEvent* event)
{
    QScrollBar::mouseReleaseEvent(event);
    if (m_mouseAction && Find(m_hwnd)) {
        m_mouseAction = false;
        notify(SB_ENDSCROLL, value());
    }
}

namespace {

bool BuildScrollBar(Window& w, Window* parent, const CreateParams&)
{
    w.widget = new PmScrollBar(w.hwnd, (w.flStyle & SBS_VERT) ? Qt::Vertical : Qt::Horizontal,
        parent ? parent->widget.data() : nullptr);
    return true;
}

MRESULT ScrollBarWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    PmScrollBar* bar = BarOf(hwnd);
    if (!bar)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    // Setting the bar never notifies anybody.
    const QSignalBlocker quiet(bar);
    switch (msg) {
    case SBM_SETSCROLLBAR: {
        const int first = SHORT1FROMMP(mp2);
        const int last = SHORT2FROMMP(mp2);
        bar->setRange(first, std::max(first, last));
        bar->setValue(SHORT1FROMMP(mp1));
        return TRUE;
    }
    case SBM_SETTHUMBSIZE:
        // The visible part is the page; Qt sizes the thumb as page / (range + page), which is
        // visible / total when the range ends at total - visible.
        bar->setPageStep(std::max<int>(1, SHORT1FROMMP(mp1)));
        return TRUE;
    case SBM_SETPOS:
        bar->setValue(SHORT1FROMMP(mp1));
        return TRUE;
    case SBM_QUERYPOS:
        return MRFROMSHORT(USHORT(bar->value()));
    case SBM_QUERYRANGE:
        return MPFROM2SHORT(USHORT(bar->minimum()), USHORT(bar->maximum()));
    case WM_CHAR: {
        const USHORT fs = SHORT1FROMMP(mp1);
        if ((fs & KC_KEYUP) || !(fs & KC_VIRTUALKEY))
            return FALSE;
        const USHORT cmd = KeyCommand(bar->orientation(), SHORT2FROMMP(mp2));
        if (!cmd)
            return FALSE;
        bar->notify(cmd, bar->value());
        return TRUE;
    }
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

} // namespace

constinit const ClassDescriptor kScrollBarClass {
    .pszName = WC_SCROLLBAR,
    .pfnProc = ScrollBarWndProc,
    .cbWindowData = 4,
    .build = BuildScrollBar,
};

} // namespace pm
