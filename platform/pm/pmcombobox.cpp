// The combo box over QComboBox. What is typed stays as typed: no completion, and nothing typed
// is added to the list.
#include "platform/pm/pmcombobox.h"

#include "platform/pm/internal/controls/pmcontrol.h"
#include "platform/pm/internal/core/cp437.h"
#include "platform/pm/internal/core/pmtable.h"
#include "platform/pm/internal/core/pmwidget.h"
#include "platform/pm/pmentryfield.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolTip>

#include <algorithm>
#include <cstring>

namespace pm {

namespace {

// The opened list highlights the entry that the field stands for, so that Enter keeps it; the
// list would otherwise highlight its first entry under a typed or set text. That is the entry of
// the field's text, unless the owner names another when told that the list opens
// (CBN_SHOWLIST, LM_SELECTITEM). With none, nothing is highlighted and Enter only closes the list.
class ComboBox : public QComboBox {
public:
    ComboBox(HWND hwnd, QWidget* parent)
        : QComboBox(parent)
        , m_hwnd(hwnd)
    {
        // After the list's own filter, so that this one sees Enter first.
        view()->installEventFilter(this);
    }

    void Highlight(int at) { m_highlight = at; }

    void showPopup() override
    {
        const QString shown = currentText();
        m_highlight = findText(shown);
        if (const Window* self = Find(m_hwnd)) {
            const HWND target = self->hwndOwner ? self->hwndOwner : self->hwndParent;
            WinSendMsg(target, WM_CONTROL, MPFROM2SHORT(USHORT(self->id), CBN_SHOWLIST),
                MPFROMLONG(m_hwnd));
        }
        const int at = m_highlight < count() ? m_highlight : -1;
        if (at >= 0 && at != currentIndex())
            setCurrentIndex(at);
        QComboBox::showPopup();
        if (at < 0) {
            view()->setCurrentIndex(QModelIndex());
            view()->clearSelection();
        }
        if (isEditable() && currentText() != shown)
            setEditText(shown);
    }

protected:
    // A text wider than the entry field shows whole as the tooltip.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::ToolTip && isEditable()) {
            const QLineEdit* field = lineEdit();
            const QString text = field->text();
            if (field->fontMetrics().horizontalAdvance(text) > field->contentsRect().width() - 4) {
                QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text, this);
                return true;
            }
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        return QComboBox::event(event);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == view() && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if ((key == Qt::Key_Return || key == Qt::Key_Enter)
                && !view()->currentIndex().isValid()) {
                hidePopup();
                return true;
            }
        }
        return QComboBox::eventFilter(watched, event);
    }

private:
    HWND m_hwnd;
    int m_highlight = -1;
};

QComboBox* ComboOf(HWND hwnd)
{
    return qobject_cast<QComboBox*>(WidgetOf(hwnd));
}

bool BuildComboBox(Window& w, Window* parent, const CreateParams& params)
{
    auto* combo = new ComboBox(w.hwnd, parent ? parent->widget.data() : nullptr);
    TagWidget(combo, w.hwnd);
    if (!(w.flStyle & CBS_DROPDOWNLIST)) {
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setCompleter(nullptr);
        combo->lineEdit()->setMaxLength(int(CCH_ENTRYFIELD_DEFAULT));
    }
    combo->setFocusPolicy(Qt::StrongFocus);
    const HWND hwnd = w.hwnd;
    QObject::connect(combo, qOverload<int>(&QComboBox::activated), combo, [hwnd] {
        const Window* self = Find(hwnd);
        if (!self)
            return;
        const HWND target = self->hwndOwner ? self->hwndOwner : self->hwndParent;
        WinSendMsg(
            target, WM_CONTROL, MPFROM2SHORT(USHORT(self->id), CBN_LBSELECT), MPFROMLONG(hwnd));
    });
    w.widget = combo;
    ApplyLook(w, Look::Field);
    // The rectangle holds the entry field at its top and the opened list below it.
    const int entryHeight = std::min<int>(combo->sizeHint().height(), params.cy);
    PlaceControl(w, parent, params);
    combo->resize(combo->width(), entryHeight);
    const int rowHeight = std::max(1, combo->fontMetrics().height() + 4);
    combo->setMaxVisibleItems(std::max(1, (int(params.cy) - entryHeight) / rowHeight));
    return true;
}

// Where LM_INSERTITEM puts text: the given index, the end, or its place in sorted order.
int InsertPosition(const QComboBox& combo, SHORT where, const QString& text)
{
    if (where >= 0)
        return std::min<int>(where, combo.count());
    if (where == LIT_END)
        return combo.count();
    int at = 0;
    while (at < combo.count()) {
        const int order = QString::compare(combo.itemText(at), text, Qt::CaseInsensitive);
        if (where == LIT_SORTASCENDING ? order > 0 : order < 0)
            break;
        ++at;
    }
    return at;
}

MRESULT ComboBoxWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    QComboBox* combo = ComboOf(hwnd);
    if (!combo)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case LM_QUERYITEMCOUNT:
        return MRFROMSHORT(USHORT(combo->count()));
    case LM_INSERTITEM: {
        const auto* psz = static_cast<PCSZ>(PVOIDFROMMP(mp2));
        const SHORT where = SHORT(SHORT1FROMMP(mp1));
        if (!psz || where < LIT_SORTDESCENDING)
            return MRFROMLONG(ULONG(LONG(LIT_ERROR)));
        const QString text = Cp437ToGlyphs(psz);
        const int at = InsertPosition(*combo, where, text);
        // The entry field keeps its text while the list grows.
        const QString typed = combo->currentText();
        combo->insertItem(at, text);
        if (combo->isEditable())
            combo->setEditText(typed);
        // The opened list is as wide as its widest entry, however narrow the field.
        combo->view()->setMinimumWidth(combo->view()->sizeHintForColumn(0) + 24);
        return MRESULT(at);
    }
    case LM_QUERYITEMTEXT: {
        const int index = SHORT1FROMMP(mp1);
        const int cchMax = SHORT2FROMMP(mp1);
        auto* pch = static_cast<PCH>(PVOIDFROMMP(mp2));
        if (!pch || cchMax <= 0 || index >= combo->count())
            return 0;
        const std::string text = TextToCp437(combo->itemText(index));
        const size_t n = std::min(text.size(), size_t(cchMax - 1));
        std::memcpy(pch, text.data(), n);
        pch[n] = '\0';
        return MRESULT(n);
    }
    case LM_QUERYSELECTION: {
        const int index = combo->currentIndex();
        // An entry field whose text was typed shows no entry.
        if (index < 0 || (combo->isEditable() && combo->itemText(index) != combo->currentText()))
            return MRFROMSHORT(USHORT(LIT_NONE));
        return MRFROMSHORT(USHORT(index));
    }
    case LM_SELECTITEM:
        if (auto* own = dynamic_cast<ComboBox*>(combo); own && SHORT1FROMMP(mp2))
            own->Highlight(SHORT(SHORT1FROMMP(mp1)));
        return TRUE;
    case EM_SETSEL:
        if (QLineEdit* field = combo->lineEdit())
            SelectFieldText(field, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
        return TRUE;
    case LM_DELETEALL: {
        const QString typed = combo->currentText();
        combo->clear();
        if (combo->isEditable())
            combo->setEditText(typed);
        return TRUE;
    }
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// The window text is the entry field's; a drop-down list without one shows the item of that
// text, if any.
void SetComboText(Window& w, std::string_view text)
{
    QComboBox* combo = ComboOf(w.hwnd);
    if (!combo)
        return;
    if (combo->isEditable())
        combo->setEditText(Cp437ToGlyphs(text));
    else
        combo->setCurrentIndex(combo->findText(Cp437ToGlyphs(text)));
}

std::string QueryComboText(const Window& w)
{
    const QComboBox* combo = ComboOf(w.hwnd);
    return combo ? TextToCp437(combo->currentText()) : std::string();
}

} // namespace

constinit const ClassDescriptor kComboBoxClass {
    .pszName = WC_COMBOBOX,
    .pfnProc = ComboBoxWndProc,
    .cbWindowData = 4,
    .build = BuildComboBox,
    .setText = SetComboText,
    .queryText = QueryComboText,
    .presParamChanged = FieldLookChanged,
};

} // namespace pm
