#include "ui/stopall.h"

#include "base/report.h"
#include "platform/pm/pmwin.h"
#include "ui/cmdline.h"
#include "ui/paste.h"
#include "ui/sendfile.h"
#include "view/logbuffer.h"
#include "view/recorder.h"

#include <deque>
#include <string>

namespace {

// The station's command that switches the track power off: every locomotive stops.
constexpr PCSZ POWER_OFF = ".";
constexpr UCHAR CR = 0x0D;

struct HeldKey {
    MPARAM mp1;
    MPARAM mp2;
};

std::deque<HeldKey> g_held;
// The next WM_CHAR is a held key handed back: WinSendMsg reaches the procedure at once.
bool g_fHandingBack = false;

bool IsStopKey(USHORT fs, MPARAM mp2)
{
    return (fs & KC_VIRTUALKEY) && !(fs & KC_PREVDOWN) && SHORT2FROMMP(mp2) == VK_PAUSE;
}

// Whether the key, handled, sends a command: Enter, a plain command key, or a paste.
bool SendsCommand(const HeldKey& key)
{
    const USHORT fs = SHORT1FROMMP(key.mp1);
    if (fs & KC_CHAR)
        return CHAR1FROMMP(key.mp2) == CR;
    if (!(fs & KC_VIRTUALKEY) || (fs & KC_PREVDOWN))
        return false;
    const USHORT vk = SHORT2FROMMP(key.mp2);
    const USHORT fsShift = fs & (KC_CTRL | KC_SHIFT | KC_ALT);
    return (vk >= VK_F5 && vk <= VK_F12 && fsShift == 0)
        || (vk == VK_INSERT && fsShift == KC_SHIFT);
}

// Drops the held keys up to the last one that sends a command: those commands were typed before
// the stop, and going out after it they could start the trains again. The keys behind them, the
// start of a line, stay. Returns how many commands were dropped.
ULONG DropHeldCommands()
{
    ULONG cCommands = 0;
    size_t cKeys = 0;
    for (size_t i = 0; i < g_held.size(); ++i) {
        if (SendsCommand(g_held[i])) {
            ++cCommands;
            cKeys = i + 1;
        }
    }
    g_held.erase(g_held.begin(), g_held.begin() + std::ptrdiff_t(cKeys));
    return cCommands;
}

} // namespace

void StopAll(PAPPDATA pAppData)
{
    // What the paste would type after the stop could start the trains again.
    CancelPaste();
    StopSendingFile(pAppData);
    const ULONG cDropped = DropHeldCommands();
    TypeCommandLine(pAppData, POWER_OFF);
    if (cDropped > 0) {
        const std::string strMark = FormatReport(cDropped == 1
                ? "[%lu command typed during the break not sent: the stop went first]"
                : "[%lu commands typed during the break not sent: the stop went first]",
            { cDropped });
        AppendNotice(pAppData, strMark.c_str());
        RecordEvent(strMark.c_str());
    }
}

bool HoldKeyBehindBreak(PAPPDATA pAppData, MPARAM mp1, MPARAM mp2)
{
    if (g_fHandingBack) {
        g_fHandingBack = false;
        return false;
    }
    const USHORT fs = SHORT1FROMMP(mp1);
    if (pAppData->cBreakOversQueued == 0 || (fs & KC_KEYUP) || PasteTyping())
        return false;
    if (IsStopKey(fs, mp2))
        StopAll(pAppData);
    else
        g_held.push_back({ mp1, mp2 });
    return true;
}

void ReleaseKeysHeldBehindBreak(PAPPDATA pAppData)
{
    // A box that a key opens dispatches what is typed meanwhile; that is held behind the rest.
    while (!g_held.empty()) {
        const HeldKey key = g_held.front();
        g_held.pop_front();
        g_fHandingBack = true;
        WinSendMsg(pAppData->hwndClient, WM_CHAR, key.mp1, key.mp2);
        g_fHandingBack = false;
    }
}
