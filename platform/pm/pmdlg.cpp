// The dialog services: a dialog loaded from its template, run in a nested loop, dismissed and
// destroyed; the default dialog procedure; the controls by id.
#include "platform/pm/pmcontrol.h"
#include "platform/pm/pmdialog.h"
#include "platform/pm/pmfont.h"
#include "platform/pm/pmloop.h"
#include "platform/pm/pmrestable.h"
#include "platform/pm/pmtable.h"

#include <QEventLoop>
#include <QWidget>

#include <cmath>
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
    const HWND hwnd = WinCreateWindow(HWND_DESKTOP, kDialogClass.pszName, t->pszTitle,
        t->flStyle & ~WS_VISIBLE, 0, 0, size.cx, size.cy, hwndOwner, HWND_TOP, idDlg, nullptr,
        params.get());
    if (!hwnd)
        return 0;
    SetDialogFrame(*Find(hwnd), t->flStyle, t->flCreateFlags);
    WinSubclassWindow(hwnd, pfnDlgProc ? pfnDlgProc : WinDefDlgProc);
    for (ULONG i = 0; i < t->cItems; ++i) {
        const DLGITEMRES& item = t->pItems[i];
        const CreateParams r = ToPixels(units, item.x, item.y, item.cx, item.cy);
        PresParamBlock itemParams(item.pParams);
        if (!WinCreateWindow(hwnd, item.pszClass, item.pszText, item.flStyle, r.x, r.y, r.cx, r.cy,
                hwnd, HWND_TOP, item.id, nullptr, itemParams.get())) {
            WinDestroyWindow(hwnd);
            return 0;
        }
    }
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
