// Placement, colours, fonts and group navigation shared by the controls.
#include "platform/pm/internal/controls/pmcontrol.h"

#include "platform/pm/internal/core/pmpresstore.h"
#include "platform/pm/internal/core/pmtable.h"
#include "platform/pm/internal/paint/pmfont.h"
#include "platform/pm/pmbutton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QPalette>

#include <algorithm>
#include <cstring>
#include <optional>

namespace pm {

namespace {

// A colour parameter is a ULONG 0x00RRGGBB.
std::optional<QColor> ColorOf(const std::optional<std::string>& value)
{
    if (!value || value->size() < sizeof(ULONG))
        return std::nullopt;
    ULONG rgb = 0;
    std::memcpy(&rgb, value->data(), sizeof rgb);
    return QColor::fromRgb(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

std::optional<QColor> InheritedColor(const Window& w, ULONG id)
{
    return ColorOf(FindPresParam(w.hwnd, id));
}

std::optional<QColor> OwnColor(const Window& w, ULONG id)
{
    auto it = w.presParams.find(id);
    return it == w.presParams.end() ? std::nullopt : ColorOf(it->second);
}

// Active and inactive windows alike; a disabled control keeps the greyed colours of its style.
void SetColor(QPalette& palette, QPalette::ColorRole role, const std::optional<QColor>& color)
{
    if (!color)
        return;
    palette.setColor(QPalette::Active, role, *color);
    palette.setColor(QPalette::Inactive, role, *color);
}

} // namespace

QFont ControlFont(HWND hwnd)
{
    const std::optional<std::string> value = FindPresParam(hwnd, PP_FONTNAMESIZE);
    return value ? FontFromNameSize(*value) : DefaultDialogFont();
}

void ApplyLook(Window& w, Look look)
{
    QWidget* widget = w.widget;
    if (!widget)
        return;
    widget->setFont(ControlFont(w.hwnd));
    const auto fg = InheritedColor(w, PP_FOREGROUNDCOLOR);
    const auto bg = InheritedColor(w, PP_BACKGROUNDCOLOR);
    QPalette palette = QApplication::palette(widget);
    switch (look) {
    case Look::Dialog:
        // Not the text colour: Qt hands it on to every control, check marks included.
        SetColor(palette, QPalette::WindowText, fg);
        SetColor(palette, QPalette::Window, bg);
        break;
    case Look::Label:
        // A group box draws its title in the text colour.
        SetColor(palette, QPalette::WindowText, fg);
        SetColor(palette, QPalette::Text, fg);
        SetColor(palette, QPalette::Window, bg);
        break;
    case Look::Indicator:
        SetColor(palette, QPalette::WindowText, fg);
        SetColor(palette, QPalette::Window, bg);
        break;
    case Look::Button:
        SetColor(palette, QPalette::ButtonText, fg);
        SetColor(palette, QPalette::Button, bg);
        SetColor(palette, QPalette::Window, bg);
        break;
    case Look::Field:
        // The field keeps the light background of an entry field unless the control has one
        // of its own: the dialog's background behind its text would hide it.
        // The arrows of a spin button or combo box take the text colour too.
        SetColor(palette, QPalette::Text, fg);
        SetColor(palette, QPalette::WindowText, fg);
        SetColor(palette, QPalette::ButtonText, fg);
        SetColor(palette, QPalette::Base, OwnColor(w, PP_BACKGROUNDCOLOR));
        SetColor(palette, QPalette::HighlightedText, InheritedColor(w, PP_HILITEFOREGROUNDCOLOR));
        SetColor(palette, QPalette::Highlight, InheritedColor(w, PP_HILITEBACKGROUNDCOLOR));
        break;
    }
    widget->setPalette(palette);
    // A static control or button with a background of its own paints it; otherwise its
    // parent's shows through.
    if (look != Look::Field && look != Look::Dialog)
        widget->setAutoFillBackground(OwnColor(w, PP_BACKGROUNDCOLOR).has_value());
}

void FieldLookChanged(Window& w, ULONG)
{
    ApplyLook(w, Look::Field);
}

void PlaceControl(Window& w, const Window* parent, const CreateParams& params)
{
    QWidget* widget = w.widget;
    if (!(w.flStyle & WS_VISIBLE))
        widget->hide();
    const int parentHeight = parent && parent->widget ? parent->widget->height() : 0;
    widget->setGeometry(
        params.x, parent ? parentHeight - params.y - params.cy : params.y, params.cx, params.cy);
}

std::vector<HWND> GroupOf(HWND hwnd)
{
    const Window* w = Find(hwnd);
    if (!w)
        return {};
    const std::vector<HWND> siblings = ChildrenOf(w->hwndParent);
    const auto at = std::find(siblings.begin(), siblings.end(), hwnd);
    if (at == siblings.end())
        return { hwnd };
    auto first = at;
    while (first != siblings.begin() && !(Find(*first)->flStyle & WS_GROUP))
        --first;
    auto last = at + 1;
    while (last != siblings.end() && !(Find(*last)->flStyle & WS_GROUP))
        ++last;
    return std::vector<HWND>(first, last);
}

bool CanTakeFocus(HWND hwnd)
{
    // Visible to its window: a control of a dialog that is still hidden counts as shown.
    const QWidget* widget = WidgetOf(hwnd);
    return widget && widget->isVisibleTo(widget->window()) && widget->isEnabled()
        && (widget->focusPolicy() & Qt::TabFocus);
}

bool MoveFocusInGroup(HWND hwnd, bool forward)
{
    const std::vector<HWND> group = GroupOf(hwnd);
    const auto at = std::find(group.begin(), group.end(), hwnd);
    if (at == group.end())
        return false;
    const size_t n = group.size();
    const size_t from = size_t(at - group.begin());
    for (size_t step = 1; step < n; ++step) {
        const HWND next = group[(from + (forward ? step : n - step)) % n];
        if (!CanTakeFocus(next))
            continue;
        Window* target = Find(next);
        QWidget* widget = target->widget;
        // Arrow keys are keyboard navigation: the focus is shown as after Tab.
        widget->window()->setAttribute(Qt::WA_KeyboardFocusChange);
        widget->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        if (target->className == WC_BUTTON
            && (target->flStyle & BS_PRIMARYSTYLES) == BS_AUTORADIOBUTTON)
            if (auto* button = qobject_cast<QAbstractButton*>(widget))
                button->click();
        return true;
    }
    return false;
}

} // namespace pm
