// The paste queue: characters waiting to be typed into the command line.
#include "ui/paste.h"

#include "platform/pm/pmclip.h"
#include "platform/pm/pmwin.h"

#include <deque>
#include <string>

namespace {

constexpr UCHAR CR = 0x0D;
constexpr int REFUSED = -1; // a character without a byte in the code page
// Characters typed in one slice at most: a slice takes well under a millisecond.
constexpr int SLICE = 64;

std::deque<int> g_queue;
bool g_fSlicePosted = false;

// Decodes UTF-8, an ill-formed sequence as one replacement character.
std::u32string DecodeUtf8(const std::string& str)
{
    std::u32string out;
    for (size_t i = 0; i < str.size();) {
        const auto b = UCHAR(str[i]);
        int cTrail = b < 0x80    ? 0
            : (b & 0xE0) == 0xC0 ? 1
            : (b & 0xF0) == 0xE0 ? 2
            : (b & 0xF8) == 0xF0 ? 3
                                 : -1;
        char32_t ch = cTrail == 0 ? b
            : cTrail == 1         ? (b & 0x1F)
            : cTrail == 2         ? (b & 0x0F)
                                  : (b & 0x07);
        size_t j = i + 1;
        for (int k = 0; k < cTrail; ++k, ++j) {
            if (j >= str.size() || (UCHAR(str[j]) & 0xC0) != 0x80) {
                cTrail = -1;
                break;
            }
            ch = (ch << 6) | (UCHAR(str[j]) & 0x3F);
        }
        if (cTrail < 0) {
            out += U'\uFFFD';
            i = std::max(j, i + 1);
            continue;
        }
        out += ch;
        i = j;
    }
    return out;
}

void PostSlice(PAPPDATA pAppData)
{
    if (!g_fSlicePosted && !g_queue.empty())
        g_fSlicePosted = WinPostMsg(pAppData->hwndClient, UM_PASTE, 0, 0) != FALSE;
}

} // namespace

void PasteText(PAPPDATA pAppData, ULONG ulWhich)
{
    std::string strText;
    if (WinQueryClipbrdText(pAppData->hab, ulWhich, &strText))
        PasteUtf8(pAppData, strText);
}

void PasteUtf8(PAPPDATA pAppData, const std::string& strUtf8)
{
    const std::u32string text = DecodeUtf8(strUtf8);
    for (size_t i = 0; i < text.size(); ++i) {
        const char32_t ch = text[i];
        if (ch == U'\r' || ch == U'\n') {
            // "\r\n" is one line end, as "\r" and "\n" alone are.
            if (ch == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n')
                ++i;
            g_queue.push_back(CR);
            continue;
        }
        const LONG b = PmUnicodeToCp437(ULONG(ch));
        g_queue.push_back(b < 0 || ch == 0 ? REFUSED : int(b));
    }
    PostSlice(pAppData);
}

void PasteSlice(PAPPDATA pAppData)
{
    g_fSlicePosted = false;
    for (int i = 0; i < SLICE && !g_queue.empty(); ++i) {
        const int c = g_queue.front();
        g_queue.pop_front();
        if (c == REFUSED) {
            WinAlarm(HWND_DESKTOP, WA_WARNING);
            continue;
        }
        WinSendMsg(
            pAppData->hwndClient, WM_CHAR, MPFROMSH2CH(KC_CHAR, 1, 0), MPFROM2SHORT(USHORT(c), 0));
        // One line a slice: its write, and the answer, come before the next line.
        if (c == CR)
            break;
    }
    PostSlice(pAppData);
}

void CancelPaste()
{
    g_queue.clear();
}

bool Pasting()
{
    return !g_queue.empty();
}
