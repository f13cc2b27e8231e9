// The frame window (WC_FRAME): a top-level Qt window with title, menu bar, icon, scroll bars and
// the client between them, and the accelerator table that turns its keys into commands.
#include "platform/pm/internal/core/cp437.h"
#include "platform/pm/internal/core/pmframeparts.h"
#include "platform/pm/internal/core/pmkeys.h"
#include "platform/pm/internal/core/pmreslookup.h"
#include "platform/pm/internal/core/pmwidget.h"
#include "platform/pm/internal/paint/pmicon.h"

#include <QAction>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMenuBar>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

namespace pm {

namespace {

// First size when the layer places the frame: about 80 columns by 25 rows of the terminal
// font, with room for the menu bar and the scroll bars.
constexpr QSize kShellSize(680, 440);

// The Qt side of a frame: a grid that PlaceChild fills, with the client at row 0, column 0, the
// vertical bar to its right, the horizontal bar below it and the status line in row 2. Only row 0
// and column 0 stretch, so extra space goes to the client.
class FrameWidget : public PmWidget {
public:
    FrameWidget(HWND hwnd)
        : PmWidget(hwnd, nullptr)
        , m_grid(new QGridLayout(this))
    {
        m_grid->setContentsMargins(0, 0, 0, 0);
        m_grid->setSpacing(0);
        m_grid->setRowStretch(0, 1);
        m_grid->setColumnStretch(0, 1);
        // Without a client the frame takes the keys itself; with one, the client does.
        setFocusPolicy(Qt::StrongFocus);
    }
    QGridLayout* grid() const { return m_grid; }

protected:
    // The wheel over the client turns the frame's scroll bar, which tells the client as it
    // does for any other line step.
    void wheelEvent(QWheelEvent* event) override
    {
        const QPoint delta = event->angleDelta();
        if (event->modifiers() & Qt::ControlModifier) {
            // Ctrl with the wheel means something to the client, not a scroll.
            const HWND client = WinWindowFromID(hwnd(), FID_CLIENT);
            // The vertical turn is preferred; the horizontal one counts only when there is no
            // vertical turn at all.
            const int turn = delta.y() != 0 ? delta.y() : delta.x();
            // The turn passes through SHORT so that its sign survives in the low 16 bits: -120
            // travels as 0xFF88, and the receiver must read it back as signed.
            if (client != 0 && turn != 0)
                WinSendMsg(client, WM_MOUSEWHEEL, MPFROMSHORT(USHORT(SHORT(turn))),
                    MPFROMSHORT(ShiftFlags(event->modifiers())));
            event->accept();
            return;
        }
        // The larger movement picks the bar, and a tie goes to the vertical one.
        const ULONG id
            = std::abs(delta.x()) > std::abs(delta.y()) ? FID_HORZSCROLL : FID_VERTSCROLL;
        QWidget* bar = WidgetOf(WinWindowFromID(hwnd(), id));
        if (bar && bar->isEnabled())
            QCoreApplication::sendEvent(bar, event);
        else
            event->ignore();
    }

private:
    QGridLayout* m_grid;
};

// The frame passes what its client is there for to the client.
MRESULT FrameWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_COMMAND:
    case WM_VSCROLL:
    case WM_HSCROLL:
    case WM_CLOSE:
        // The client is looked up for each message, since it is created after the frame and may be
        // absent. Without one, the message gets the default handling below.
        if (Window* w = Find(hwnd); w && FrameClient(*w))
            return WinSendMsg(FrameClient(*w), msg, mp1, mp2);
        break;
    default:
        break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

void BuildMenuBar(FrameWidget* widget, HWND hwndFrame, const MENURES& menu)
{
    auto* bar = new QMenuBar(widget);
    // Keeps the bar inside the frame's own layout, even on desktops that would move it to a global
    // menu.
    bar->setNativeMenuBar(false);
    bar->setObjectName(QStringLiteral("PmMenuBar"));
    for (ULONG i = 0; i < menu.cItems; ++i) {
        const MENUITEMRES& item = menu.pItems[i];
        QAction* action = bar->addAction(MnemonicText(item.pszText ? item.pszText : ""));
        action->setData(uint(item.id));
        // The handle is captured, not a Window pointer, so a frame that has gone by the time the
        // item is chosen is simply not found. With bar as the context object, the connection ends
        // when the bar is destroyed.
        QObject::connect(action, &QAction::triggered, bar, [hwndFrame, id = item.id] {
            Window* frame = Find(hwndFrame);
            if (!frame)
                return;
            // The target is chosen when the item is triggered because the menu bar is built before
            // any client exists. The command is posted, so Qt's signal handler returns before the
            // program acts on it.
            const HWND target = FrameClient(*frame) ? FrameClient(*frame) : hwndFrame;
            WinPostMsg(target, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, FALSE));
        });
    }
    widget->grid()->setMenuBar(bar);
}

Qt::WindowFlags FrameFlags(ULONG fl)
{
    // CustomizeWindowHint switches off Qt's default decorations, so the title bar and buttons
    // appear only where a creation flag below asks for them.
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint;
    if (fl & FCF_TITLEBAR)
        flags |= Qt::WindowTitleHint;
    if (fl & FCF_SYSMENU)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (fl & FCF_MINBUTTON)
        flags |= Qt::WindowMinimizeButtonHint;
    if (fl & FCF_MAXBUTTON)
        flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}

bool BuildFrame(Window& w, Window* parent, const CreateParams& params)
{
    const auto* pData = static_cast<const FRAMECDATA*>(params.pCtlData);
    // Creation data may be left out, which counts as no flags and resource id 0. A cb larger than
    // the structure is accepted, a smaller one is not.
    if (parent || (pData && pData->cb < sizeof(FRAMECDATA)))
        return false; // frames are top-level windows here
    auto data = std::make_unique<FrameData>();
    const ULONG fl = pData ? pData->flCreateFlags : 0;
    const ULONG idRes = pData ? pData->idResources : 0;
    data->flCreateFlags = fl;
    data->idResources = idRes;

    auto* widget = new FrameWidget(w.hwnd);
    w.widget = widget;
    widget->setWindowFlags(FrameFlags(fl));
    if (fl & FCF_MENU) {
        if (const MENURES* menu = MenuResource(idRes))
            BuildMenuBar(widget, w.hwnd, *menu);
    }
    // The id is kept only when the resource exists, so TranslateAccelerator can take 0 to mean
    // that there is nothing to match.
    if ((fl & FCF_ACCELTABLE) && AccelResource(idRes))
        data->idAccelTable = idRes;
    if (fl & FCF_ICON) {
        if (const ICONRES* icon = IconResource(idRes))
            widget->setWindowIcon(QIcon(IconPixmap(*icon)));
    }
    if (fl & FCF_SHELLPOSITION)
        widget->resize(kShellSize);
    // This must follow the resize above: it freezes whatever size the widget has now, so a frame
    // with FCF_SHELLPOSITION and no sizing border stays at 680 by 440.
    if (!(fl & FCF_SIZEBORDER))
        widget->setFixedSize(widget->size());
    w.data = std::move(data);
    State()->frames.push_back(w.hwnd);

    // The calls below re-enter window creation with this frame as parent and owner, so its widget
    // and data are already in place. From here on only the handle is used, not w.
    const HWND hwnd = w.hwnd;
    if (fl & FCF_VERTSCROLL) {
        // Position and size are zero because the frame's grid determines the bar's geometry once
        // PlaceChild has added it.
        if (!WinCreateWindow(hwnd, WC_SCROLLBAR, "", WS_VISIBLE | SBS_VERT, 0, 0, 0, 0, hwnd,
                HWND_TOP, FID_VERTSCROLL, nullptr, nullptr))
            return false;
    }
    if (fl & FCF_HORZSCROLL) {
        if (!WinCreateWindow(hwnd, WC_SCROLLBAR, "", WS_VISIBLE | SBS_HORZ, 0, 0, 0, 0, hwnd,
                HWND_TOP, FID_HORZSCROLL, nullptr, nullptr))
            return false;
    }
    return true;
}

// The client and the scroll bars take their places in the frame's layout.
void PlaceChild(Window& frame, Window& child)
{
    auto* widget = dynamic_cast<FrameWidget*>(frame.widget.data());
    QWidget* part = child.widget;
    if (!widget || !part)
        return;
    switch (child.id) {
    case FID_CLIENT:
        widget->grid()->addWidget(part, 0, 0);
        widget->setFocusProxy(part);
        part->setFocus();
        break;
    case FID_VERTSCROLL:
        widget->grid()->addWidget(part, 0, 1);
        break;
    case FID_HORZSCROLL:
        widget->grid()->addWidget(part, 1, 0);
        break;
    case FID_STATUSLINE:
        if (auto* label = qobject_cast<QLabel*>(part))
            label->setIndent(6);
        part->setContentsMargins(0, 2, 0, 2);
        part->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        widget->grid()->addWidget(part, 3, 0, 1, 2);
        break;
    case FID_FINDBAR:
        part->setFixedHeight(std::max(part->height(), 1));
        part->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        widget->grid()->addWidget(part, 2, 0, 1, 2);
        break;
    default:
        break;
    }
}

void SetTitle(Window& frame, std::string_view text)
{
    frame.widget->setWindowTitle(Cp437ToText(text));
}

} // namespace

// The address of this descriptor also serves as the mark of a frame: FrameOf compares each
// window's desc with it.
constinit const ClassDescriptor kFrameClass {
    .pszName = WC_FRAME,
    .pfnProc = FrameWndProc,
    .cbWindowData = 4,
    .build = BuildFrame,
    .childCreated = PlaceChild,
    .setText = SetTitle,
    .holdsClient = true,
};

} // namespace pm
