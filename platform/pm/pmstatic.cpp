// The static control: a text, an icon or a group box. It never takes the focus or the mouse:
// clicks go through to whatever lies under it, as a group box holds other controls.
#include "platform/pm/pmstatic.h"

#include "platform/pm/internal/controls/pmcontrol.h"
#include "platform/pm/internal/core/cp437.h"
#include "platform/pm/internal/core/pmreslookup.h"
#include "platform/pm/internal/core/pmtable.h"
#include "platform/pm/internal/core/pmwidget.h"
#include "platform/pm/internal/paint/pmicon.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QScreen>
#include <QToolTip>

#include <algorithm>
#include <charconv>

namespace pm {

namespace {

// Builds and updates a control that shows a text, an icon or a group box frame. The low style bits
// pick the kind at creation: text and icon both become a QLabel, a group box becomes a QGroupBox.
// Later text changes find the kind again from the widget's type and the same bits. The kinds are
// numbers, not flags (SS_ICON is 3, SS_TEXT 1 and SS_GROUPBOX 2), so compare the masked value and
// never test single bits.
constexpr ULONG kKindMask = 0x000F;

// Left and top are zero flags and so serve as the fallbacks. When both flags of an axis are set,
// DT_CENTER beats DT_RIGHT and DT_VCENTER beats DT_BOTTOM.
Qt::Alignment AlignmentOf(ULONG fl)
{
    Qt::Alignment a = (fl & DT_CENTER) ? Qt::AlignHCenter
        : (fl & DT_RIGHT)              ? Qt::AlignRight
                                       : Qt::AlignLeft;
    a |= (fl & DT_VCENTER) ? Qt::AlignVCenter : (fl & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
    return a;
}

// The tooltip's text: the whole text in rows as wide as half the screen, so that a long name
// without spaces can be read; one that would not fit the screen's height even so is shortened
// in the middle to what does.
QString ToolTipRows(const QString& text, const QWidget& near)
{
    const QScreen* screen = near.screen();
    const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QFontMetrics fm(QToolTip::font());
    const int cxRow = std::max(200, avail.width() / 2);
    const int cRows = std::max(1, avail.height() * 3 / 4 / std::max(1, fm.lineSpacing()));
    QString whole = text;
    if (fm.horizontalAdvance(whole) > cxRow * cRows)
        whole = fm.elidedText(whole, Qt::ElideMiddle, cxRow * cRows * 9 / 10);
    QString rows;
    int cx = 0;
    for (const QChar ch : whole) {
        const int cxChar = fm.horizontalAdvance(ch);
        if (cx + cxChar > cxRow && cx > 0) {
            rows += QLatin1Char('\n');
            cx = 0;
        }
        rows += ch;
        cx += cxChar;
    }
    return rows;
}

// A static text lets the mouse through to what lies under it, which gets the tooltip's request
// in its place: a text that the control shows only in part shows whole as the tooltip there.
class WholeTextTip : public QObject {
public:
    explicit WholeTextTip(QLabel* label)
        : QObject(label)
        , m_label(label)
    {
        if (QWidget* under = label->parentWidget())
            under->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip || watched != m_label->parentWidget()
            || !m_label->isVisible())
            return false;
        const auto* help = static_cast<QHelpEvent*>(event);
        if (!m_label->geometry().contains(help->pos()))
            return false;
        const QString text = m_label->text();
        if (m_label->fontMetrics().horizontalAdvance(text) <= m_label->contentsRect().width())
            return false;
        QToolTip::showText(help->globalPos(), ToolTipRows(text, *m_label), m_label);
        return true;
    }

private:
    QLabel* m_label;
};

// "#1" names icon resource 1.
const ICONRES* IconNamed(std::string_view text)
{
    ULONG id = 0;
    if (text.size() < 2 || text[0] != '#')
        return nullptr;
    const auto [end, ec] = std::from_chars(text.data() + 1, text.data() + text.size(), id);
    // The whole rest of the text must be digits: "#12" gives 12, while "#12x" stops early and a
    // number too large sets ec, so both give nullptr.
    return ec == std::errc() && end == text.data() + text.size() ? IconResource(id) : nullptr;
}

bool BuildStatic(Window& w, Window* parent, const CreateParams& params)
{
    QWidget* parentWidget = parent ? parent->widget.data() : nullptr;
    QWidget* widget = nullptr;
    switch (w.flStyle & kKindMask) {
    case SS_TEXT: {
        auto* label = new QLabel(parentWidget);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(AlignmentOf(w.flStyle));
        label->setWordWrap(w.flStyle & DT_WORDBREAK);
        if (!(w.flStyle & DT_WORDBREAK))
            new WholeTextTip(label);
        widget = label;
        break;
    }
    case SS_ICON: {
        auto* label = new QLabel(parentWidget);
        label->setAlignment(Qt::AlignCenter);
        widget = label;
        break;
    }
    case SS_GROUPBOX: {
        auto* box = new QGroupBox(parentWidget);
        // Drawn beneath the controls it holds, whatever their order of creation.
        box->lower();
        widget = box;
        break;
    }
    default:
        return false;
    }
    TagWidget(widget, w.hwnd);
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    widget->setFocusPolicy(Qt::NoFocus);
    w.widget = widget;
    PlaceControl(w, parent, params);
    ApplyLook(w, Look::Label);
    return true;
}

void SetStaticText(Window& w, std::string_view text)
{
    if (auto* box = qobject_cast<QGroupBox*>(w.widget.data())) {
        box->setTitle(MnemonicText(text));
        return;
    }
    // A widget that is already gone gives a null label here, and the text is dropped.
    auto* label = qobject_cast<QLabel*>(w.widget.data());
    if (!label)
        return;
    if ((w.flStyle & kKindMask) != SS_ICON) {
        label->setText(Cp437ToText(text));
        return;
    }
    const ICONRES* icon = IconNamed(text);
    // A text that names no icon clears the picture instead of leaving the old one.
    label->setPixmap(icon ? IconPixmap(*icon) : QPixmap());
}

void StaticLook(Window& w, ULONG)
{
    ApplyLook(w, Look::Label);
}

} // namespace

constinit const ClassDescriptor kStaticClass {
    .pszName = WC_STATIC,
    .pfnProc = WinDefWindowProc,
    .cbWindowData = 4,
    .build = BuildStatic,
    .setText = SetStaticText,
    .presParamChanged = StaticLook,
};

} // namespace pm
