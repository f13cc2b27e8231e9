// Qt key events into WM_CHAR: virtual keys from our own table, characters through code page 437.
#include "platform/pm/internal/core/pmkeys.h"

#include "platform/pm/internal/core/cp437.h"
#include "platform/pm/internal/core/pmposted.h"
#include "platform/pm/internal/core/pmtable.h"
#include "platform/pm/internal/core/pmwidget.h"
#include "platform/pm/pmalarm.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

#include <map>
#include <optional>

namespace pm {

namespace {

struct VkEntry {
    int qtKey;
    USHORT vk;
};

constexpr VkEntry kVirtualKeys[] = {
    { Qt::Key_Backspace, VK_BACKSPACE },
    { Qt::Key_Tab, VK_TAB },
    { Qt::Key_Backtab, VK_TAB },
    { Qt::Key_Return, VK_NEWLINE },
    { Qt::Key_Enter, VK_ENTER },
    { Qt::Key_Shift, VK_SHIFT },
    { Qt::Key_Control, VK_CTRL },
    { Qt::Key_Alt, VK_ALT },
    { Qt::Key_Escape, VK_ESC },
    { Qt::Key_Pause, VK_PAUSE },
    { Qt::Key_Space, VK_SPACE },
    { Qt::Key_PageUp, VK_PAGEUP },
    { Qt::Key_PageDown, VK_PAGEDOWN },
    { Qt::Key_End, VK_END },
    { Qt::Key_Home, VK_HOME },
    { Qt::Key_Left, VK_LEFT },
    { Qt::Key_Up, VK_UP },
    { Qt::Key_Right, VK_RIGHT },
    { Qt::Key_Down, VK_DOWN },
    { Qt::Key_Insert, VK_INSERT },
    { Qt::Key_Delete, VK_DELETE },
    { Qt::Key_F1, VK_F1 },
    { Qt::Key_F2, VK_F2 },
    { Qt::Key_F3, VK_F3 },
    { Qt::Key_F4, VK_F4 },
    { Qt::Key_F5, VK_F5 },
    { Qt::Key_F6, VK_F6 },
    { Qt::Key_F7, VK_F7 },
    { Qt::Key_F8, VK_F8 },
    { Qt::Key_F9, VK_F9 },
    { Qt::Key_F10, VK_F10 },
    { Qt::Key_F11, VK_F11 },
    { Qt::Key_F12, VK_F12 },
    { Qt::Key_Menu, VK_MENU },
};

// The character a virtual key types, when it types one: the program relies on Backspace
// and Enter arriving as characters, and on Esc and the navigation keys arriving without.
int CharOfVirtualKey(USHORT vk)
{
    switch (vk) {
    case VK_BACKSPACE:
        return 0x08;
    case VK_TAB:
        return 0x09;
    case VK_NEWLINE:
    case VK_ENTER:
        return 0x0D;
    case VK_SPACE:
        return 0x20;
    default:
        return -1;
    }
}

// What each key that is down typed when it went down: Qt gives a release the text of the
// modifiers at release time (Shift let go first turns "A" into "a").
std::map<int, KeyParams>& KeysDown()
{
    static std::map<int, KeyParams> keys; // window thread only
    return keys;
}

} // namespace

USHORT ShiftFlags(Qt::KeyboardModifiers mods)
{
    USHORT fs = 0;
    if (mods & Qt::ShiftModifier)
        fs |= KC_SHIFT;
    if (mods & Qt::ControlModifier)
        fs |= KC_CTRL;
    if (mods & Qt::AltModifier)
        fs |= KC_ALT;
    return fs;
}

USHORT VirtualKeyOf(int qtKey)
{
    for (const VkEntry& e : kVirtualKeys)
        if (e.qtKey == qtKey)
            return e.vk;
    return 0;
}

KeyParams KeyDownParams(
    int qtKey, Qt::KeyboardModifiers mods, const QString& text, quint32 scanCode, bool autoRepeat)
{
    USHORT fs = ShiftFlags(mods);
    const USHORT vk = VirtualKeyOf(qtKey);
    int ch = -1;
    if (vk) {
        fs |= KC_VIRTUALKEY;
        ch = CharOfVirtualKey(vk);
    } else if (!text.isEmpty()) {
        ch = UnicodeToCp437(text.toUcs4().value(0));
    }
    if (ch >= 0)
        fs |= KC_CHAR;
    const UCHAR scan = UCHAR(scanCode & 0xFF);
    if (scan)
        fs |= KC_SCANCODE;
    if (autoRepeat)
        fs |= KC_PREVDOWN;
    return KeyParams { MPFROMSH2CH(fs, 1, scan), MPFROM2SHORT(USHORT(ch < 0 ? 0 : ch), vk) };
}

namespace {

// X repeats a held key as release/press pairs with one time stamp. Qt marks them as
// auto-repeat only when the press is already in its queue as it reads the release, so a
// pair split between two reads comes through as a real release and a new press. A release
// with a time stamp therefore waits a moment for a press that would make it a repeat;
// releases do nothing in the program, so the delay costs nothing.
constexpr int kReleaseHoldMs = 30;

struct HeldRelease {
    HWND hwnd = 0;
    int key = 0;
    quint64 timestamp = 0;
    KeyParams params {};
};

std::optional<HeldRelease>& Held()
{
    static std::optional<HeldRelease> held; // window thread only
    return held;
}

void PostHeldRelease()
{
    if (auto& held = Held()) {
        WinPostMsg(held->hwnd, WM_CHAR, held->params.mp1, held->params.mp2);
        held.reset();
    }
}

void HoldRelease(const HeldRelease& release)
{
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, [] { PostHeldRelease(); });
    }
    Held() = release;
    timer->start(kReleaseHoldMs);
}

} // namespace

bool PostKeyEvent(HWND hwnd, const QKeyEvent* event, bool release)
{
    const int key = event->key();
    const quint64 timestamp = event->timestamp();
    if (!release) {
        bool repeat = event->isAutoRepeat();
        if (auto& held = Held(); held && held->key == key && held->timestamp == timestamp) {
            held.reset(); // the release and this press are one auto-repeat
            repeat = true;
        }
        PostHeldRelease();
        KeyParams p = KeyDownParams(
            key, event->modifiers(), event->text(), event->nativeScanCode(), repeat);
        // A character the code page cannot carry (the euro sign) is refused audibly, as a
        // character past a full line is; it never reaches the program as one.
        if (!(SHORT1FROMMP(p.mp1) & (KC_CHAR | KC_VIRTUALKEY)) && !event->text().isEmpty()
            && event->text().front().isPrint()) {
            WinAlarm(HWND_DESKTOP, WA_WARNING);
            return true;
        }
        if (SHORT1FROMMP(p.mp1) == 0 && SHORT2FROMMP(p.mp2) == 0)
            return false; // neither a character nor a key we know
        KeysDown()[key] = p;
        return PostInput(hwnd, WM_CHAR, p.mp1, p.mp2, *event);
    }
    // Releases Qt recognised as auto-repeat are dropped; only the last release counts.
    if (event->isAutoRepeat())
        return true;
    auto it = KeysDown().find(key);
    if (it == KeysDown().end())
        return false;
    KeyParams p = it->second;
    KeysDown().erase(it);
    USHORT fs = USHORT((SHORT1FROMMP(p.mp1) & ~(KC_SHIFT | KC_CTRL | KC_ALT | KC_PREVDOWN))
        | ShiftFlags(event->modifiers()) | KC_KEYUP);
    p.mp1 = (p.mp1 & ~MPARAM(0xFFFF)) | fs;
    PostHeldRelease();
    if (timestamp == 0) // made up by a program, not by X: it cannot be half of a repeat
        return WinPostMsg(hwnd, WM_CHAR, p.mp1, p.mp2);
    HoldRelease(HeldRelease { hwnd, key, timestamp, p });
    return true;
}

} // namespace pm
