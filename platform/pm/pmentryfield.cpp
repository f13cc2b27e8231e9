// The entry field over QLineEdit.
#include "platform/pm/pmentryfield.h"

#include "platform/pm/internal/controls/pmcontrol.h"
#include "platform/pm/internal/core/cp437.h"
#include "platform/pm/internal/core/pmtable.h"
#include "platform/pm/internal/core/pmwidget.h"

#include <QLineEdit>

#include <algorithm>

namespace pm {

namespace {

// The field's largest text limit: what a QLineEdit can hold is far more, what a profile string
// or a device name needs far less.
constexpr int kMaxTextLimit = 32767;

// Gives nullptr for a window without a widget as well as for one whose widget is not a QLineEdit,
// so each caller tests the result before using it.
QLineEdit* FieldOf(HWND hwnd)
{
    return qobject_cast<QLineEdit*>(WidgetOf(hwnd));
}

bool BuildEntryField(Window& w, Window* parent, const CreateParams& params)
{
    // The Qt parent owns the field and deletes it along with itself.
    auto* field = new QLineEdit(parent ? parent->widget.data() : nullptr);
    TagWidget(field, w.hwnd);
    field->setMaxLength(int(CCH_ENTRYFIELD_DEFAULT));
    field->setFrame(w.flStyle & ES_MARGIN);
    // ES_LEFT is 0 and cannot be tested for, so left is what remains; with both ES_RIGHT and
    // ES_CENTER set, right wins.
    field->setAlignment((w.flStyle & ES_RIGHT) ? Qt::AlignRight
            : (w.flStyle & ES_CENTER)          ? Qt::AlignHCenter
                                               : Qt::AlignLeft);
    field->setReadOnly(w.flStyle & ES_READONLY);
    if (w.flStyle & ES_UNREADABLE)
        field->setEchoMode(QLineEdit::Password);
    w.widget = field;
    PlaceControl(w, parent, params);
    ApplyLook(w, Look::Field);
    return true;
}

MRESULT EntryFieldWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    QLineEdit* field = FieldOf(hwnd);
    if (field && msg == EM_SETSEL) {
        SelectFieldText(field, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
        return TRUE;
    }
    if (field && msg == EM_SETTEXTLIMIT) {
        // A limit of 0 becomes 1. QLineEdit cuts text that is already longer than the new limit.
        field->setMaxLength(std::clamp(int(SHORT1FROMMP(mp1)), 1, kMaxTextLimit));
        return TRUE;
    }
    // The +1 turns the index -1, for no such character, into 0, and a first character without a
    // byte into 1.
    if (field && msg == EM_QUERYFOREIGNCHAR)
        return MRESULT(FirstWithoutCp437Byte(field->text()) + 1);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

void SetFieldText(Window& w, std::string_view text)
{
    if (QLineEdit* field = FieldOf(w.hwnd))
        field->setText(Cp437ToGlyphs(text));
}

std::string QueryFieldText(const Window& w)
{
    // Characters that code page 437 lacks are lost here; EM_QUERYFOREIGNCHAR lets a caller find
    // them beforehand.
    const QLineEdit* field = FieldOf(w.hwnd);
    return field ? TextToCp437(field->text()) : std::string();
}

} // namespace

void SelectFieldText(QLineEdit* field, USHORT usFirst, USHORT usLimit)
{
    const int cch = int(field->text().size());
    const int first = std::min<int>(usFirst, cch);
    // first is already at most cch, as std::clamp needs its bounds in order. With five characters,
    // (2, 0xFFFF) selects three from 2, and (4, 2) gives limit 4, an empty selection.
    const int limit = std::clamp<int>(usLimit, first, cch);
    field->setSelection(first, limit - first);
}

constinit const ClassDescriptor kEntryFieldClass {
    .pszName = WC_ENTRYFIELD,
    .pfnProc = EntryFieldWndProc,
    .cbWindowData = 4,
    .build = BuildEntryField,
    .setText = SetFieldText,
    .queryText = QueryFieldText,
    .presParamChanged = FieldLookChanged,
};

} // namespace pm
