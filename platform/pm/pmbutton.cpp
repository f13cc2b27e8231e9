// The button control over QPushButton, QCheckBox and QRadioButton. Qt's exclusive radio groups
// follow the parent widget, which here is the whole dialog; the window system's groups follow
// WS_GROUP among siblings, so the buttons keep their check state themselves.
#include "platform/pm/pmbutton.h"

#include "platform/pm/internal/controls/pmcontrol.h"
#include "platform/pm/internal/core/cp437.h"
#include "platform/pm/internal/core/pmtable.h"
#include "platform/pm/internal/core/pmwidget.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>

namespace pm {

namespace {

ULONG KindOf(const Window& w)
{
    return w.flStyle & BS_PRIMARYSTYLES;
}

QAbstractButton* ButtonOf(HWND hwnd)
{
    return qobject_cast<QAbstractButton*>(WidgetOf(hwnd));
}

// An auto radio button that becomes checked unchecks the auto radio buttons of its group.
void UncheckGroupOf(HWND hwnd)
{
    for (HWND other : GroupOf(hwnd)) {
        const Window* w = Find(other);
        if (other != hwnd && w->desc == &kButtonClass && KindOf(*w) == BS_AUTORADIOBUTTON)
            if (QAbstractButton* button = ButtonOf(other))
                button->setChecked(false);
    }
}

template <typename Base> class Button : public Base {
public:
    Button(HWND hwnd, QWidget* parent)
        : Base(parent)
        , m_hwnd(hwnd)
    {
        TagWidget(this, hwnd);
    }

protected:
    // The arrow keys move through the group, as in every dialog of the window system.
    void keyPressEvent(QKeyEvent* event) override
    {
        const bool plain = !(event->modifiers() & ~Qt::KeypadModifier);
        switch (plain ? event->key() : 0) {
        case Qt::Key_Up:
        case Qt::Key_Left:
            MoveFocusInGroup(m_hwnd, false);
            return;
        case Qt::Key_Down:
        case Qt::Key_Right:
            MoveFocusInGroup(m_hwnd, true);
            return;
        default:
            Base::keyPressEvent(event);
        }
    }

    // What a click does to the check state: only auto buttons change it, and a checked auto
    // radio button stays checked.
    void nextCheckState() override
    {
        const Window* w = Find(m_hwnd);
        if (!w)
            return;
        switch (KindOf(*w)) {
        case BS_AUTOCHECKBOX:
            Base::nextCheckState();
            break;
        case BS_AUTORADIOBUTTON:
            if (!this->isChecked()) {
                this->setChecked(true);
                UncheckGroupOf(m_hwnd);
            }
            break;
        default:
            break;
        }
    }

private:
    HWND m_hwnd;
};

bool BuildButton(Window& w, Window* parent, const CreateParams& params)
{
    QWidget* parentWidget = parent ? parent->widget.data() : nullptr;
    QAbstractButton* button = nullptr;
    Look look = Look::Indicator;
    switch (KindOf(w)) {
    case BS_PUSHBUTTON: {
        auto* push = new Button<QPushButton>(w.hwnd, parentWidget);
        push->setDefault(w.flStyle & BS_DEFAULT);
        const HWND hwnd = w.hwnd;
        QObject::connect(push, &QAbstractButton::clicked, push, [hwnd] {
            const Window* self = Find(hwnd);
            if (!self)
                return;
            const HWND target = self->hwndOwner ? self->hwndOwner : self->hwndParent;
            WinPostMsg(target, WM_COMMAND, MPFROMSHORT(USHORT(self->id)),
                MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
        });
        button = push;
        look = Look::Button;
        break;
    }
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
        button = new Button<QCheckBox>(w.hwnd, parentWidget);
        break;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        button = new Button<QRadioButton>(w.hwnd, parentWidget);
        button->setAutoExclusive(false);
        break;
    default:
        return false;
    }
    button->setFocusPolicy(Qt::StrongFocus);
    w.widget = button;
    PlaceControl(w, parent, params);
    ApplyLook(w, look);
    return true;
}

MRESULT ButtonWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    QAbstractButton* button = ButtonOf(hwnd);
    if (!button)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case BM_QUERYCHECK:
        return button->isChecked() ? 1 : 0;
    case BM_SETCHECK: {
        const MRESULT was = button->isChecked() ? 1 : 0;
        if (button->isCheckable())
            button->setChecked(SHORT1FROMMP(mp1) != 0);
        return was;
    }
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

void SetButtonText(Window& w, std::string_view text)
{
    if (QAbstractButton* button = ButtonOf(w.hwnd))
        button->setText(MnemonicText(text));
}

void ButtonLook(Window& w, ULONG)
{
    ApplyLook(w, KindOf(w) == BS_PUSHBUTTON ? Look::Button : Look::Indicator);
}

} // namespace

constinit const ClassDescriptor kButtonClass {
    .pszName = WC_BUTTON,
    .pfnProc = ButtonWndProc,
    .cbWindowData = 4,
    .build = BuildButton,
    .setText = SetButtonText,
    .presParamChanged = ButtonLook,
};

} // namespace pm
