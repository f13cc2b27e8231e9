// The paste queue: texts waiting to be checked and typed into the command line. A text stays
// UTF-8 and is read a character at a time: a paste of many megabytes costs its own size, not
// four times it.
#include "ui/paste.h"

#include "base/report.h"
#include "platform/pm/pmclip.h"
#include "platform/pm/pmwin.h"
#include "ui/cmdline.h"
#include "ui/pacing.h"
#include "view/logbuffer.h"
#include "view/recorder.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <utility>

namespace {

constexpr UCHAR BS = 0x08;
constexpr UCHAR CR = 0x0D;
constexpr ULONG CCHTITLE = 260;
// Characters typed in one slice at most: a slice takes well under a millisecond.
constexpr int SLICE = 64;
// Bytes checked in one slice at most, also a few milliseconds at most.
constexpr size_t CHECK_SLICE = size_t(64) * 1024;
constexpr CHAR UNPACED_MARK[] = "[no prompt: the rest of the paste goes out unpaced]";

struct Paste {
    std::string text; // UTF-8
    size_t iNext = 0; // the next byte to check, once checked the next to type
    bool fChecked = false;
    ULONG cLines = 0; // lines met by the check so far
    ULONG cchLine = 0; // characters of the line being checked
    bool fLineBegun = false; // the line being checked has a character
    ULONG iLine = 1; // the line being typed, from 1
    bool fPaced = false; // each line waits for the prompt of the one before it
};

std::deque<Paste> g_pastes;
bool g_fSlicePosted = false;
bool g_fInSlice = false;
bool g_fAsking = false;
int g_cTyping = 0; // characters of a paste being handled
// For the prompt of the front paste's line sent last.
PromptWait g_wait { ID_PASTE };
// Changes whenever the running paste ends, so that a slice that handed a character over (a
// failed line's box dispatches messages) knows whether its paste is still there.
ULONG g_ulGeneration = 0;

// The character at *pi, which moves past it; an ill-formed sequence is one replacement
// character.
char32_t NextChar(const std::string& str, size_t* pi)
{
    size_t i = *pi;
    const auto b = UCHAR(str[i]);
    if (b < 0x80) {
        *pi = i + 1;
        return b;
    }
    int cTrail = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    char32_t ch = cTrail == 1 ? (b & 0x1F) : cTrail == 2 ? (b & 0x0F) : (b & 0x07);
    size_t j = i + 1;
    for (int k = 0; k < cTrail; ++k, ++j) {
        if (j >= str.size() || (UCHAR(str[j]) & 0xC0) != 0x80) {
            cTrail = -1;
            break;
        }
        ch = (ch << 6) | (UCHAR(str[j]) & 0x3F);
    }
    *pi = std::max(j, i + 1);
    return cTrail < 0 ? U'\uFFFD' : ch;
}

// The byte a character is typed as: CR for each kind of line end ("\r\n" is one; *pi moves past
// it), -1 for a character without a byte in the code page. A NUL counts as one without.
int NextByte(const std::string& str, size_t* pi, char32_t* pch)
{
    const char32_t ch = NextChar(str, pi);
    *pch = ch;
    if (ch == U'\r' || ch == U'\n') {
        if (ch == U'\r' && *pi < str.size() && str[*pi] == '\n')
            ++*pi;
        return CR;
    }
    const LONG b = ch == 0 ? -1 : PmUnicodeToCp437(ULONG(ch));
    return b < 0 ? -1 : int(b);
}

void PostSlice(PAPPDATA pAppData)
{
    if (!g_fSlicePosted && !g_fAsking && !g_wait.fAwaiting && !g_pastes.empty())
        g_fSlicePosted = WinPostMsg(pAppData->hwndClient, UM_PASTE, 0, 0) != FALSE;
}

// The paste behind does not wait for the prompt of this one's last line, as a typed line would
// not.
void DropFront()
{
    g_pastes.pop_front();
    EndPromptWait(&g_wait);
    ++g_ulGeneration;
}

// Checks the next part of the front paste as the character path will take it. Returns false,
// with the paste dropped and its box shown, when a line cannot go out as it stands.
bool CheckSlice(PAPPDATA pAppData, Paste& paste)
{
    const ULONG cchMax = CommandCapacity(pAppData->PresentationParameters.fLfAfterCr);
    if (paste.iNext == 0)
        paste.cchLine = ULONG(std::strlen(CommandLine()));
    const size_t iEnd = std::min(paste.text.size(), paste.iNext + CHECK_SLICE);
    while (paste.iNext < iEnd) {
        char32_t ch = 0;
        const int b = NextByte(paste.text, &paste.iNext, &ch);
        const ULONG iLine = paste.cLines + 1;
        if (b == CR) {
            ++paste.cLines;
            paste.cchLine = 0;
            paste.fLineBegun = false;
            continue;
        }
        paste.fLineBegun = true;
        if (b < 0) {
            DropFront();
            ReportError("Line %lu of the paste holds a character that code page 437 has no byte "
                        "for (U+%04lX): nothing was pasted",
                iLine, ULONG(ch));
            return false;
        }
        if (b == BS)
            paste.cchLine -= paste.cchLine > 0 ? 1 : 0;
        else if (++paste.cchLine > cchMax) {
            DropFront();
            ReportError("Line %lu of the paste is longer than a command line (%lu characters): "
                        "nothing was pasted",
                iLine, cchMax);
            return false;
        }
    }
    if (paste.iNext >= paste.text.size()) {
        paste.cLines += paste.fLineBegun ? 1 : 0;
        // A single line goes to the command line as if typed; more lines go as a command
        // file's do.
        paste.fPaced = paste.cLines > 1;
        paste.fChecked = true;
        paste.iNext = 0;
    }
    return true;
}

// Asks before a paste of many lines. Returns whether it goes ahead; when it does not, or when
// it went away while the box was open (Esc), it has been dropped.
bool AskToPaste(PAPPDATA pAppData, const Paste& paste)
{
    if (paste.cLines <= PASTE_ASK_LINES)
        return true;
    const ULONG ulGeneration = g_ulGeneration;
    const std::string strText = FormatReport(
        "The text to paste has %lu lines, and each goes to the station as a command.\n"
        "Paste it?",
        { paste.cLines });
    char szTitle[CCHTITLE] = "";
    WinQueryTaskTitle(0, szTitle, CCHTITLE);
    g_fAsking = true;
    const ULONG ulAnswer = WinMessageBox(HWND_DESKTOP, pAppData->hwndClient, strText.c_str(),
        szTitle, 0, MB_OKCANCEL | MB_ICONQUESTION | MB_MOVEABLE);
    g_fAsking = false;
    if (ulGeneration != g_ulGeneration)
        return false;
    if (ulAnswer != MBID_OK) {
        DropFront();
        return false;
    }
    return true;
}

// Types up to a slice of the checked front paste, stopping after an Enter.
void TypeSlice(PAPPDATA pAppData, Paste& paste)
{
    const ULONG ulGeneration = g_ulGeneration;
    for (int i = 0; i < SLICE && paste.iNext < paste.text.size(); ++i) {
        char32_t ch = 0;
        const int b = NextByte(paste.text, &paste.iNext, &ch);
        if (b < 0)
            continue; // the check has refused any such paste
        const bool fPacedLine = b == CR && paste.fPaced;
        if (fPacedLine)
            BeginPromptWait(&g_wait);
        ++g_cTyping;
        WinSendMsg(
            pAppData->hwndClient, WM_CHAR, MPFROMSH2CH(KC_CHAR, 1, 0), MPFROM2SHORT(USHORT(b), 0));
        --g_cTyping;
        // A failed line ends the paste, and its box lets Esc end it too.
        if (ulGeneration != g_ulGeneration)
            return;
        // One line a slice: its write, and the answer, come before the next line.
        if (b == CR) {
            ++paste.iLine;
            if (fPacedLine)
                StartPromptBound(pAppData, &g_wait);
            break;
        }
    }
    if (paste.iNext >= paste.text.size())
        DropFront();
}

} // namespace

void PasteText(PAPPDATA pAppData, ULONG ulWhich)
{
    std::string strText;
    if (WinQueryClipbrdText(pAppData->hab, ulWhich, &strText))
        PasteUtf8(pAppData, std::move(strText));
}

void PasteUtf8(PAPPDATA pAppData, std::string strUtf8)
{
    if (strUtf8.empty())
        return;
    g_pastes.push_back(Paste { std::move(strUtf8) });
    PostSlice(pAppData);
}

void PasteSlice(PAPPDATA pAppData)
{
    g_fSlicePosted = false;
    // A box of the slice further up the stack dispatches messages; that slice posts the next.
    if (g_fInSlice || g_fAsking || g_wait.fAwaiting || g_pastes.empty())
        return;
    g_fInSlice = true;
    Paste& paste = g_pastes.front();
    bool fType = true;
    if (!paste.fChecked)
        fType = CheckSlice(pAppData, paste) && paste.fChecked && AskToPaste(pAppData, paste);
    if (fType)
        TypeSlice(pAppData, paste);
    g_fInSlice = false;
    PostSlice(pAppData);
}

void PastePrompts(PAPPDATA pAppData, uint64_t msArrived, ULONG cPrompts)
{
    if (TakePrompts(&g_wait, msArrived, cPrompts))
        PostSlice(pAppData);
}

void PasteTimeUp(PAPPDATA pAppData)
{
    if (!PromptWaitTimeUp(pAppData, &g_wait) || g_pastes.empty())
        return;
    // A station that does not answer the first line will not pace the others: they go out
    // as they would have without pacing.
    Paste& paste = g_pastes.front();
    if (paste.iLine == 2) {
        paste.fPaced = false;
        AppendNotice(pAppData, UNPACED_MARK);
        RecordEvent(UNPACED_MARK);
    }
    PostSlice(pAppData);
}

void CancelPaste()
{
    g_pastes.clear();
    EndPromptWait(&g_wait);
    ++g_ulGeneration;
}

bool Pasting()
{
    return !g_pastes.empty();
}

bool PasteTyping()
{
    return g_cTyping > 0;
}

std::string StopFailedPaste()
{
    if (g_pastes.empty() || g_cTyping == 0)
        return {};
    const Paste& paste = g_pastes.front();
    const ULONG cNotSent = paste.cLines >= paste.iLine ? paste.cLines - paste.iLine + 1 : 1;
    std::string strText = FormatReport(cNotSent == 1
            ? "The paste stopped at its line %lu of %lu: %lu line was not sent"
            : "The paste stopped at its line %lu of %lu: %lu lines were not sent",
        { paste.iLine, paste.cLines, cNotSent });
    CancelPaste();
    return strText;
}

bool Utf8LineToCp437(const std::string& strLine, std::string* pstrBytes, char32_t* pch)
{
    pstrBytes->clear();
    for (size_t i = 0; i < strLine.size();) {
        const int b = NextByte(strLine, &i, pch);
        if (b < 0)
            return false;
        pstrBytes->push_back(char(b));
    }
    return true;
}
