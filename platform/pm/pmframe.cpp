// The frame window (WC_FRAME): a top-level Qt window with title, menu bar, icon, scroll bars and
// the client between them.
#include "platform/pm/cp437.h"
#include "platform/pm/pmstate.h"
#include "platform/pm/pmwidget.h"

#include <QAction>
#include <QGridLayout>
#include <QImage>
#include <QMenuBar>
#include <QPixmap>

namespace pm {

namespace {

// First size when the layer places the frame: about 80 columns by 25 rows of the terminal
// font, with room for the menu bar and the scroll bars.
constexpr QSize kShellSize(680, 440);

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

private:
    QGridLayout* m_grid;
};

MRESULT FrameWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

QString MenuText(PCSZ psz)
{
    // "~" marks the mnemonic in the resource, "&" in Qt; a literal "&" must be doubled.
    QString text = Cp437ToText(psz ? psz : "");
    text.replace(u'&', QStringLiteral("&&"));
    text.replace(u'~', u'&');
    return text;
}

QIcon BuildIcon(const ICONRES& res)
{
    QImage image(int(res.cx), int(res.cy), QImage::Format_ARGB32);
    for (ULONG y = 0; y < res.cy; ++y)
        for (ULONG x = 0; x < res.cx; ++x)
            image.setPixel(int(x), int(y), PmQueryIconPixel(&res, x, y));
    return QIcon(QPixmap::fromImage(image));
}

void BuildMenuBar(FrameWidget* widget, HWND hwndFrame, const MENURES& menu)
{
    auto* bar = new QMenuBar(widget);
    bar->setNativeMenuBar(false);
    bar->setObjectName(QStringLiteral("PmMenuBar"));
    for (ULONG i = 0; i < menu.cItems; ++i) {
        const MENUITEMRES& item = menu.pItems[i];
        QAction* action = bar->addAction(MenuText(item.pszText));
        action->setData(uint(item.id));
        QObject::connect(action, &QAction::triggered, bar, [hwndFrame, id = item.id] {
            Window* frame = Find(hwndFrame);
            if (!frame)
                return;
            const HWND target = frame->frame.hwndClient ? frame->frame.hwndClient : hwndFrame;
            WinPostMsg(target, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, FALSE));
        });
    }
    widget->grid()->setMenuBar(bar);
}

Qt::WindowFlags FrameFlags(ULONG fl)
{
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

} // namespace

void RegisterSystemClasses(Layer& layer)
{
    layer.classes[WC_FRAME] = WindowClass { WC_FRAME, FrameWndProc, 0, 4, WindowKind::Frame };
    layer.classes[WC_SCROLLBAR]
        = WindowClass { WC_SCROLLBAR, ScrollBarWndProc, 0, 4, WindowKind::ScrollBar };
}

bool BuildFrame(Window& w, const FRAMECDATA* pData)
{
    if (pData && pData->cb < sizeof(FRAMECDATA))
        return false;
    const ULONG fl = pData ? pData->flCreateFlags : 0;
    const ULONG idRes = pData ? pData->idResources : 0;
    w.frame.flCreateFlags = fl;
    w.frame.idResources = idRes;

    auto* widget = new FrameWidget(w.hwnd);
    w.widget = widget;
    widget->setWindowFlags(FrameFlags(fl));
    FrameTextChanged(w);
    if (fl & FCF_MENU) {
        if (const MENURES* menu = MenuResource(idRes))
            BuildMenuBar(widget, w.hwnd, *menu);
    }
    if ((fl & FCF_ACCELTABLE) && AccelResource(idRes))
        w.frame.idAccelTable = idRes;
    if (fl & FCF_ICON) {
        if (const ICONRES* icon = IconResource(idRes))
            widget->setWindowIcon(BuildIcon(*icon));
    }
    if (fl & FCF_SHELLPOSITION)
        widget->resize(kShellSize);
    if (!(fl & FCF_SIZEBORDER))
        widget->setFixedSize(widget->size());

    const HWND hwnd = w.hwnd;
    if (fl & FCF_VERTSCROLL) {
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

void PlaceInFrame(Window& frame, QWidget* part, ULONG id)
{
    auto* widget = dynamic_cast<FrameWidget*>(frame.widget.data());
    if (!widget)
        return;
    switch (id) {
    case FID_CLIENT:
        widget->grid()->addWidget(part, 0, 0);
        widget->setFocusProxy(part);
        break;
    case FID_VERTSCROLL:
        widget->grid()->addWidget(part, 0, 1);
        break;
    case FID_HORZSCROLL:
        widget->grid()->addWidget(part, 1, 0);
        break;
    default:
        break;
    }
}

void AttachClient(Window& frame, Window& client)
{
    frame.frame.hwndClient = client.hwnd;
    if (client.widget) {
        PlaceInFrame(frame, client.widget, FID_CLIENT);
        client.widget->setFocus();
    }
}

void FrameTextChanged(Window& frame)
{
    if (frame.widget)
        frame.widget->setWindowTitle(Cp437ToText(frame.text));
}

Window* FrameOf(HWND hwnd)
{
    for (Window* w = Find(hwnd); w; w = Find(w->hwndParent))
        if (w->kind == WindowKind::Frame)
            return w;
    return nullptr;
}

} // namespace pm
