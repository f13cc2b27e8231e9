// The alarm, the message box and the task title, with the test hooks that stand in for them.
#include "platform/pm/cp437.h"
#include "platform/pm/pmloop.h"
#include "platform/pm/pmstate.h"
#include "platform/pm/pmtest.h"

#include <QApplication>
#include <QMessageBox>

#include <cstring>
#include <string>

namespace {

PmMessageBoxHook g_boxHook;
PmAlarmHook g_alarmHook;

} // namespace

using namespace pm;

void PmSetMessageBoxHook(PmMessageBoxHook hook)
{
    g_boxHook = std::move(hook);
}
void PmSetAlarmHook(PmAlarmHook hook)
{
    g_alarmHook = std::move(hook);
}

HWND PmQueryMainFrame()
{
    Layer* layer = OnWindowThread() ? State() : nullptr;
    return layer && !layer->frames.empty() ? layer->frames.front() : 0;
}

BOOL WinAlarm(HWND hwndDesktop, ULONG rgfType)
{
    if (g_alarmHook) {
        PmAlarmHook hook = g_alarmHook;
        hook(hwndDesktop, rgfType);
        return TRUE;
    }
    if (OnWindowThread())
        QApplication::beep();
    return TRUE;
}

ULONG WinMessageBox(
    HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow, ULONG flStyle)
{
    if (g_boxHook) {
        PmMessageBoxHook hook = g_boxHook;
        (void)hwndParent;
        return hook(hwndOwner, pszText, pszCaption, idWindow, flStyle);
    }
    if (!OnWindowThread())
        return MBID_ERROR;
    QMessageBox box(flStyle & MB_ICONEXCLAMATION ? QMessageBox::Warning : QMessageBox::NoIcon,
        Cp437ToText(pszCaption ? pszCaption : ""), Cp437ToText(pszText ? pszText : ""),
        QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    if (flStyle & MB_SYSTEMMODAL)
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.setObjectName(QStringLiteral("PmMessageBox"));
    const NestedLoop nested;
    box.exec();
    return MBID_OK;
}

ULONG WinQueryTaskTitle(ULONG, PSZ pszTitle, ULONG cbTitle)
{
    if (!pszTitle || cbTitle == 0)
        return 0;
    std::string title;
    if (Window* frame = Find(PmQueryMainFrame()))
        title = frame->text;
    else
        title = ProgramFileName();
    const size_t n = std::min<size_t>(title.size(), cbTitle - 1);
    std::memcpy(pszTitle, title.data(), n);
    pszTitle[n] = '\0';
    return 0;
}
