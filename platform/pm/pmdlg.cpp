// The dialog services: a dialog loaded from its template, run in a nested loop, dismissed and
// destroyed; the default dialog procedure; the controls by id.
#include "platform/pm/internal/controls/pmcontrol.h"
#include "platform/pm/internal/controls/pmdialogwindow.h"
#include "platform/pm/internal/core/pmloop.h"
#include "platform/pm/internal/core/pmreslookup.h"
#include "platform/pm/internal/core/pmtable.h"
#include "platform/pm/internal/paint/pmfont.h"
#include "platform/pm/pmbutton.h"
#include "platform/pm/pmstatic.h"

#include <QEventLoop>
#include <QLabel>
#include <QWidget>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace pm {

namespace {

// The PRESPARAMS block that WinCreateWindow takes, built from a template's parameter list.
class PresParamBlock {
public:
    explicit PresParamBlock(const DLGPARAMRES* pParams)
    {
        for (const DLGPARAMRES* p = pParams; p && p->id != 0; ++p) {
            if (p->id == PP_FONTNAMESIZE)
                add(p->id, p->pszFont ? p->pszFont : "",
                    p->pszFont ? std::strlen(p->pszFont) + 1 : 1);
            else
                add(p->id, &p->ulColor, sizeof p->ulColor);
        }
    }
    PVOID get() { return m_bytes.empty() ? nullptr : m_bytes.data(); }

private:
    void add(ULONG id, const void* pv, size_t cb)
    {
        if (m_bytes.empty())
            m_bytes.resize(sizeof(ULONG));
        const ULONG cbValue = ULONG(cb);
        const size_t at = m_bytes.size();
        m_bytes.resize(at + 2 * sizeof(ULONG) + cb);
        std::memcpy(&m_bytes[at], &id, sizeof id);
        std::memcpy(&m_bytes[at + sizeof id], &cbValue, sizeof cbValue);
        std::memcpy(&m_bytes[at + 2 * sizeof(ULONG)], pv, cb);
        const ULONG cbAll = ULONG(m_bytes.size() - sizeof(ULONG));
        std::memcpy(m_bytes.data(), &cbAll, sizeof cbAll);
    }
    std::vector<BYTE> m_bytes;
};

// The font that the dialog's units are measured on.
QFont TemplateFont(const DLGTEMPLATERES& t)
{
    for (const DLGPARAMRES* p = t.pParams; p && p->id != 0; ++p)
        if (p->id == PP_FONTNAMESIZE && p->pszFont)
            return FontFromNameSize(p->pszFont);
    return DefaultDialogFont();
}

// A rectangle in dialog units in pixels. Each edge is rounded on its own, so that controls
// that meet in dialog units meet in pixels too.
bool IsClass(PCSZ pszClass, PCSZ pszWanted)
{
    return pszClass && std::strcmp(pszClass, pszWanted) == 0;
}

// A screen reader names a field by its label: the static text just before it in the template,
// as it reads on the screen, without the mnemonic mark and a closing colon.
void NameByLabel(HWND hwndLabel, HWND hwndControl)
{
    auto* label = qobject_cast<QLabel*>(WidgetOf(hwndLabel));
    QWidget* control = WidgetOf(hwndControl);
    if (!label || !control || !control->accessibleName().isEmpty())
        return;
    QString name = label->text();
    name.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&'));
    name.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    name = name.trimmed();
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    if (name.isEmpty())
        return;
    // The name for fields that take it; a combo box's name is its value, and the label comes
    // with it through the buddy's "labelled by" relation.
    control->setAccessibleName(name);
    label->setBuddy(control);
}

bool IsLabel(const DLGITEMRES& item)
{
    return IsClass(item.pszClass, WC_STATIC) && (item.flStyle & 0x00FF) == SS_TEXT && item.pszText
        && *item.pszText;
}

// Each field (not a static, not a button, which has its text) is named by the label that ends
// left of it on its row, as a user reads the dialog: the nearest one whose top is the field's
// top (a combo box's rectangle holds its list below the field).
void NameFieldsByLabels(const DLGTEMPLATERES& t, const std::vector<HWND>& items)
{
    constexpr LONG kSlack = 3; // dialog units
    for (ULONG i = 0; i < t.cItems; ++i) {
        const DLGITEMRES& field = t.pItems[i];
        if (IsClass(field.pszClass, WC_STATIC) || IsClass(field.pszClass, WC_BUTTON))
            continue;
        const LONG top = LONG(field.y) + field.cy;
        LONG bestRight = -1;
        ULONG best = t.cItems;
        for (ULONG j = 0; j < t.cItems; ++j) {
            const DLGITEMRES& label = t.pItems[j];
            const LONG right = LONG(label.x) + label.cx;
            if (IsLabel(label) && std::abs(LONG(label.y) + label.cy - top) <= kSlack
                && label.x < field.x && right <= field.x + kSlack && right > bestRight) {
                bestRight = right;
                best = j;
            }
        }
        if (best < t.cItems)
            NameByLabel(items[best], items[i]);
    }
}

CreateParams ToPixels(const DialogUnits& u, LONG x, LONG y, LONG cx, LONG cy)
{
    const LONG left = LONG(std::lround(x * u.x));
    const LONG bottom = LONG(std::lround(y * u.y));
    const LONG right = LONG(std::lround((x + cx) * u.x));
    const LONG top = LONG(std::lround((y + cy) * u.y));
    return CreateParams { left, bottom, right - left, top - bottom, nullptr };
}

// The first control with WS_TABSTOP that can take the focus once the dialog is shown, or 0.
HWND FirstTabStop(HWND hwndDlg)
{
    for (HWND hwnd : ChildrenOf(hwndDlg))
        if ((Find(hwnd)->flStyle & WS_TABSTOP) && CanTakeFocus(hwnd))
            return hwnd;
    return 0;
}

} // namespace

} // namespace pm

using namespace pm;

HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
    PVOID pCreateParams)
{
    if (!OnWindowThread() || hmod != 0 || (hwndParent != 0 && hwndParent != HWND_DESKTOP))
        return 0;
    const DLGTEMPLATERES* t = DialogResource(idDlg);
    if (!t)
        return 0;
    const DialogUnits units = UnitsOf(TemplateFont(*t));
    const CreateParams size = ToPixels(units, 0, 0, t->cx, t->cy);
    PresParamBlock params(t->pParams);
    const HWND hwnd
        = WinCreateWindow(HWND_DESKTOP, kDialogClass.pszName, t->pszTitle, t->flStyle & ~WS_VISIBLE,
            0, 0, size.cx, size.cy, hwndOwner, HWND_TOP, idDlg, nullptr, params.get());
    if (!hwnd)
        return 0;
    SetDialogFrame(*Find(hwnd), t->flStyle, t->flCreateFlags);
    WinSubclassWindow(hwnd, pfnDlgProc ? pfnDlgProc : WinDefDlgProc);
    std::vector<HWND> items;
    for (ULONG i = 0; i < t->cItems; ++i) {
        const DLGITEMRES& item = t->pItems[i];
        const CreateParams r = ToPixels(units, item.x, item.y, item.cx, item.cy);
        PresParamBlock itemParams(item.pParams);
        const HWND hwndItem = WinCreateWindow(hwnd, item.pszClass, item.pszText, item.flStyle, r.x,
            r.y, r.cx, r.cy, hwnd, HWND_TOP, item.id, nullptr, itemParams.get());
        if (!hwndItem) {
            WinDestroyWindow(hwnd);
            return 0;
        }
        items.push_back(hwndItem);
    }
    NameFieldsByLabels(*t, items);
    // A control's WM_CREATE may have destroyed the dialog.
    if (!DialogOf(hwnd))
        return 0;
    const HWND hwndFocus = FirstTabStop(hwnd);
    DialogOf(hwnd)->hwndFocus = hwndFocus;
    const MRESULT focusSet = WinSendMsg(hwnd, WM_INITDLG, hwndFocus, MPFROMP(pCreateParams));
    // The procedure may have destroyed the dialog, or dismissed it already.
    DialogData* data = DialogOf(hwnd);
    if (!data)
        return 0;
    if (focusSet)
        data->hwndFocus = 0;
    if ((t->flStyle & WS_VISIBLE) && !data->dismissed)
        ShowDialog(hwnd, false);
    return WinIsWindow(0, hwnd) ? hwnd : 0;
}

ULONG WinProcessDlg(HWND hwndDlg)
{
    DialogData* data = OnWindowThread() ? DialogOf(hwndDlg) : nullptr;
    if (!data || data->run)
        return DID_ERROR;
    if (data->dismissed) {
        data->dismissed = false;
        return data->result;
    }
    if (Ending())
        return DID_CANCEL;
    QEventLoop loop;
    DialogRun run { &loop };
    data->run = &run;
    ShowDialog(hwndDlg, true);
    // Showing runs the program's WM_SIZE and WM_PAINT, which may have dismissed or destroyed
    // the dialog before its loop could run.
    if (!run.ended) {
        const NestedLoop nested;
        const DialogInput input(hwndDlg);
        loop.exec();
    }
    if (DialogData* still = DialogOf(hwndDlg))
        still->run = nullptr;
    return run.result;
}

BOOL WinDismissDlg(HWND hwndDlg, ULONG ulResult)
{
    DialogData* data = OnWindowThread() ? DialogOf(hwndDlg) : nullptr;
    if (!data)
        return FALSE;
    data->result = ulResult;
    if (data->run)
        data->run->result = ulResult;
    const HWND hwndOwner = Find(hwndDlg)->hwndOwner;
    WinShowWindow(hwndDlg, FALSE);
    // The keyboard goes back to the owner, as it was before the dialog took it.
    QWidget* owner = WidgetOf(hwndOwner);
    if (owner && owner->isVisible())
        owner->window()->activateWindow();
    // Hiding and activating can run the program's code: a dialog destroyed meanwhile has ended
    // its run already.
    data = DialogOf(hwndDlg);
    if (!data)
        return TRUE;
    if (data->run) {
        data->run->result = ulResult;
        data->run->ended = true;
        data->run->loop->exit();
    } else {
        data->dismissed = true;
    }
    return TRUE;
}

ULONG WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
    PVOID pCreateParams)
{
    const HWND hwnd = WinLoadDlg(hwndParent, hwndOwner, pfnDlgProc, hmod, idDlg, pCreateParams);
    if (!hwnd)
        return DID_ERROR;
    const ULONG result = WinProcessDlg(hwnd);
    WinDestroyWindow(hwnd);
    return result;
}

MRESULT WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_COMMAND: {
        const USHORT id = SHORT1FROMMP(mp1);
        if (id == DID_OK || id == DID_CANCEL)
            WinDismissDlg(hwndDlg, id);
        return 0;
    }
    case WM_CLOSE:
        WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
        return 0;
    case WM_INITDLG:
        return FALSE;
    default:
        return WinDefWindowProc(hwndDlg, msg, mp1, mp2);
    }
}

MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    const HWND hwnd = WinWindowFromID(hwndDlg, idItem);
    return hwnd ? WinSendMsg(hwnd, msg, mp1, mp2) : 0;
}

LONG WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG lMaxText, PSZ pszText)
{
    const HWND hwnd = WinWindowFromID(hwndDlg, idItem);
    if (hwnd)
        return WinQueryWindowText(hwnd, lMaxText, pszText);
    if (pszText && lMaxText > 0)
        pszText[0] = '\0';
    return 0;
}

BOOL WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText)
{
    const HWND hwnd = WinWindowFromID(hwndDlg, idItem);
    return hwnd ? WinSetWindowText(hwnd, pszText) : FALSE;
}
