// The accessible face of a painted window: a terminal whose text the program gives on request.
#include "platform/pm/pmaccess.h"

#include "platform/pm/internal/core/pmtable.h"
#include "platform/pm/internal/paint/pmclient.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QTimer>

#include <map>
#include <memory>

namespace pm {

namespace {

// One display frame: what arrives within it is announced together.
constexpr int ANNOUNCE_DELAY_MS = 16;

// What the program registered for one window. Erasing the entry destroys the timer with it, so an
// announcement still pending is dropped.
struct Face {
    PFNACCESSTEXT pfn = nullptr;
    PFNACCESSARRIVED pfnArrived = nullptr;
    QString name;
    bool fEntry = false; // a one-line field typed into, not the log
    QString lastText; // an entry's text as a screen reader was last told it
    std::unique_ptr<QTimer> timer; // runs while something is pending
};

// Window thread only.
std::map<HWND, Face>& Faces()
{
    static std::map<HWND, Face> faces;
    return faces;
}

// An entry without a text callback counts as no face, so callers need only test for nullptr.
const Face* FaceOf(HWND hwnd)
{
    const auto it = Faces().find(hwnd);
    return it == Faces().end() || !it->second.pfn ? nullptr : &it->second;
}

// The window's text now, with the byte offsets turned into character offsets.
struct Text {
    QString text;
    int caret = 0;
    int selStart = 0;
    int selEnd = 0;
};

// Asks the program afresh on each call and keeps nothing. Without a face, or when the callback
// declines, the result is empty text with all offsets 0.
Text QueryText(HWND hwnd)
{
    Text t;
    const Face* face = FaceOf(hwnd);
    // Zeroed first, so that an offset the callback leaves alone reads as 0.
    ACCESSTEXT at {};
    if (!face || !face->pfn(hwnd, &at))
        return t;
    // Decodes the bytes before the offset and counts the resulting UTF-16 units, which is how Qt
    // counts characters: in "éa" byte offset 2 becomes 1, as é takes two bytes. An offset past the
    // end is cut to the text's length.
    const auto offset = [&](ULONG ul) {
        const size_t cb = std::min<size_t>(ul, at.strText.size());
        return int(QString::fromUtf8(at.strText.data(), qsizetype(cb)).size());
    };
    t.text = QString::fromStdString(at.strText);
    t.caret = offset(at.ulCaret);
    t.selStart = offset(at.ulSelStart);
    t.selEnd = offset(at.ulSelEnd);
    return t;
}

// Holds the window handle rather than a pointer to its Face, and looks the face up on each
// request. Once the face is taken away, an interface a client still holds answers with empty text.
class TerminalFace : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    TerminalFace(QWidget* widget, HWND hwnd, bool fEntry)
        : QAccessibleWidget(widget, fEntry ? QAccessible::EditableText : QAccessible::Terminal)
        , m_hwnd(hwnd)
        , m_fEntry(fEntry)
    {
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: the text interface is a second base at its own address, and the caller
        // gets only a void pointer, so returning plain this would hand over the wrong base.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            const Face* face = FaceOf(m_hwnd);
            return face ? face->name : QString();
        }
        if (t == QAccessible::Value)
            return QueryText(m_hwnd).text;
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        // Starts from the widget's own state, so that flags not set here, such as focus, still
        // come from Qt.
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = !m_fEntry;
        s.multiLine = !m_fEntry;
        s.editable = m_fEntry;
        s.focusable = true;
        return s;
    }

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        const Text t = QueryText(m_hwnd);
        // There is at most one selection, index 0; any other index, or an empty selection, leaves
        // both offsets at 0.
        if (selectionIndex == 0 && t.selStart != t.selEnd) {
            *startOffset = t.selStart;
            *endOffset = t.selEnd;
        }
    }
    int selectionCount() const override
    {
        const Text t = QueryText(m_hwnd);
        return t.selStart != t.selEnd ? 1 : 0;
    }
    // The selection is the mouse's; a screen reader reads it but does not set it.
    void addSelection(int, int) override { }
    void removeSelection(int) override { }
    void setSelection(int, int, int) override { }
    int cursorPosition() const override { return QueryText(m_hwnd).caret; }
    // The caret is the write cursor: it goes where the text goes.
    void setCursorPosition(int) override { }
    QString text(int startOffset, int endOffset) const override
    {
        const QString all = QueryText(m_hwnd).text;
        // A start equal to the length is allowed and gives an empty string. An end past the text
        // is cut by mid: for "abc", 1 to 9 gives "bc".
        if (startOffset < 0 || endOffset < startOffset || startOffset > all.size())
            return QString();
        return all.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(QueryText(m_hwnd).text.size()); }
    // The program hands over text without positions, so there is no geometry to give: an empty
    // rectangle here, and -1 for a point.
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override { }
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return QString();
    }

private:
    HWND m_hwnd;
    bool m_fEntry;
};

// Qt calls this when it needs an interface for an object. Returning nullptr leaves the object to
// Qt's other factories, so a client widget without a registered face keeps its ordinary one.
QAccessibleInterface* FaceFactory(const QString& className, QObject* object)
{
    if (className != QLatin1String("pm::PmClientWidget"))
        return nullptr;
    auto* widget = qobject_cast<PmClientWidget*>(object);
    const Face* face = widget ? FaceOf(widget->hwnd()) : nullptr;
    if (!face)
        return nullptr;
    return new TerminalFace(widget, widget->hwnd(), face->fEntry);
}

// Runs when the window's timer fires. Both the face and the widget are looked up again, since
// either may have gone during the delay.
void Announce(HWND hwnd)
{
    const auto it = Faces().find(hwnd);
    if (it == Faces().end())
        return;
    std::string arrived;
    QWidget* widget = WidgetOf(hwnd);
    // The program is asked for the arrived text before the listener is checked, so text fetched
    // after the last client has left is dropped, not kept for a later announcement.
    if (!widget || !it->second.pfnArrived || !it->second.pfnArrived(hwnd, &arrived)
        || arrived.empty() || !QAccessible::isActive())
        return;
    const QString pending = QString::fromStdString(arrived);
    // The lines are where the text shows them; a flood longer than the window starts at 0.
    const QString all = QueryText(hwnd).text;
    // The last match is taken because new text is at the end: in "one\ntwo\ntwo" an arrived "two"
    // is placed at 8, not 4. No match gives -1, which becomes 0 below.
    const qsizetype at = all.lastIndexOf(pending);
    QAccessibleTextInsertEvent event(widget, int(std::max<qsizetype>(at, 0)), pending);
    QAccessible::updateAccessibility(&event);
}

} // namespace

} // namespace pm

using namespace pm;

BOOL WinSetAccessibleText(HWND hwnd, PFNACCESSTEXT pfn, PFNACCESSARRIVED pfnArrived, PCSZ pszName)
{
    auto* widget = qobject_cast<PmClientWidget*>(WidgetOf(hwnd));
    // Handled before the widget test, so that an entry can still be removed when its widget no
    // longer exists; only the return value tells the difference.
    if (!pfn) {
        Faces().erase(hwnd);
        return widget ? TRUE : FALSE;
    }
    if (!widget)
        return FALSE;
    // The static's initialiser runs once, so the factory is installed on the first registration
    // and not again for later windows.
    static const bool fInstalled = (QAccessible::installFactory(FaceFactory), true);
    (void)fInstalled;
    Face& face = Faces()[hwnd];
    face.pfn = pfn;
    face.pfnArrived = pfnArrived;
    // Registering a window again replaces its callbacks and name but keeps the timer, so the
    // timeout is connected only once.
    if (!face.timer) {
        face.timer = std::make_unique<QTimer>();
        face.timer->setSingleShot(true);
        face.timer->setInterval(ANNOUNCE_DELAY_MS);
        // Captures the handle, not the Face, so that Announce works with whatever is registered
        // when the timer fires.
        QObject::connect(face.timer.get(), &QTimer::timeout, [hwnd] { Announce(hwnd); });
    }
    face.name = QString::fromUtf8(pszName ? pszName : "");
    // The widget's face may have been made before it had text to give.
    QAccessible::deleteAccessibleInterface(
        QAccessible::uniqueId(QAccessible::queryAccessibleInterface(widget)));
    return TRUE;
}

BOOL WinSetAccessibleEntry(HWND hwnd, PFNACCESSTEXT pfn, PCSZ pszName)
{
    // An entry has no arrival callback, so Announce does nothing for it; its changes go out
    // through WinAccessibleTextChanged instead.
    if (!WinSetAccessibleText(hwnd, pfn, nullptr, pszName))
        return FALSE;
    // With a null callback the face has just been erased, and indexing the map here would create
    // an empty one again.
    if (pfn) {
        Face& face = Faces()[hwnd];
        face.fEntry = true;
        // The starting point for the first comparison, so that text already in the field is not
        // reported as a change.
        face.lastText = QueryText(hwnd).text;
    }
    return TRUE;
}

void WinAccessibleTextChanged(HWND hwnd)
{
    const auto it = Faces().find(hwnd);
    QWidget* widget = WidgetOf(hwnd);
    // While nobody listens, lastText stays as it was, so the next change reported is measured from
    // the last known text, however many edits lie between.
    if (it == Faces().end() || !it->second.fEntry || !widget || !QAccessible::isActive())
        return;
    const QString text = QueryText(hwnd).text;
    if (text == it->second.lastText)
        return;
    // The whole old text is reported as replaced by the whole new one, from position 0, with no
    // search for the part that differs. The event must be built before lastText is overwritten, as
    // it carries the old value.
    QAccessibleTextUpdateEvent event(widget, 0, it->second.lastText, text);
    it->second.lastText = text;
    QAccessible::updateAccessibility(&event);
}

BOOL WinAccessibilityActive()
{
    return QAccessible::isActive() ? TRUE : FALSE;
}

void WinTextArrived(HWND hwnd)
{
    if (!QAccessible::isActive())
        return;
    const auto it = Faces().find(hwnd);
    // A running timer is not restarted, so steady output cannot keep putting the announcement off:
    // arrivals at 0, 5 and 15 ms go out together about 16 ms after the first.
    if (it != Faces().end() && it->second.timer && !it->second.timer->isActive())
        it->second.timer->start();
}
