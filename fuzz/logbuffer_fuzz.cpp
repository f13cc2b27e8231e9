// The log store under random byte blocks, resizes and clears, with a window standing in for the
// view. After every step the store must be sound: the cursor inside it, ulLines distinct
// buffers with a 0 at byte ulWidth, no row longer than ulWidth, and notices that match the
// cursor's move.
//
// Input: two bytes of starting geometry (see Geometry), then steps, each an opcode and its
// operands:
//   0: resize to the geometry of the next two bytes
//   1: clear
//   2: append a two-byte unit (byte * 32 + 1) times, to make the ring wrap round often
//   other: append the next (byte) bytes as one block
#include "view/logbuffer.h"

#include "fuzz/require.h"
#include "platform/pm/pmwin.h"
#include "view/scrolldata.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

HAB hab = 0;
HWND hwndView = 0;
AppData app {};
ScrollData scrollData {};

// The notices of the latest AppendText call.
LONG lDrawFirst = 0;
ULONG ulDrawLast = 0;
ULONG cScrolled = 0;
bool fDrawn = false;

// The terminal view's part: note the append notices.
MRESULT ViewProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case UM_SCROLLUP:
        cScrolled += LONGFROMMP(mp1);
        return 0;
    case UM_DRAWLINES:
        lDrawFirst = LONG(LONGFROMMP(mp1));
        ulDrawLast = LONGFROMMP(mp2);
        fDrawn = true;
        return 0;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

void DrainQueue()
{
    QMSG qmsg;
    while (WinPeekMsg(hab, &qmsg, 0, 0, 0, PM_REMOVE))
        WinDispatchMsg(hab, &qmsg);
}

void CheckStore()
{
    const ULONG ulLines = app.PresentationParameters.ulLines;
    const ULONG ulWidth = app.PresentationParameters.ulWidth;
    {
        const LogAccess log = LockLog();
        Require(log->apszLines != nullptr, "no store");
        Require(log->ulLines == ulLines && log->ulWidth == ulWidth,
            "the store and the settings disagree");
        Require(ulLines >= LOG_LINES_MIN && ulLines <= LOG_LINES_MAX, "line count out of range");
        Require(ulWidth >= LOG_WIDTH_MIN && ulWidth <= LOG_WIDTH_MAX, "width out of range");
        Require(log->ulCurRow < ulLines, "cursor row outside the store");
        Require(log->ulCurCol < ulWidth, "cursor column outside the store");

        std::vector<PSZ> buffers(log->apszLines, log->apszLines + ulLines);
        std::sort(buffers.begin(), buffers.end());
        Require(buffers.front() != nullptr, "a row without a buffer");
        Require(std::adjacent_find(buffers.begin(), buffers.end()) == buffers.end(),
            "two rows share a buffer");
        for (PSZ pszLine : buffers)
            Require(pszLine[ulWidth] == 0, "a line not ending in 0 at its width");
    }

    char buffer[LOG_WIDTH_MAX + 2];
    for (ULONG i = 0; i < ulLines; ++i)
        Require(QueryLogText(&app, i, 0, buffer, sizeof buffer) <= ulWidth, "a row too long");
}

void Append(const BYTE* pb, size_t cb)
{
    const ULONG ulEntryRow = QueryLogCursor().ulRow;
    cScrolled = 0;
    fDrawn = false;
    AppendText(&app, pb, ULONG(cb));
    DrainQueue();
    Require(fDrawn, "no UM_DRAWLINES");
    Require(int64_t(lDrawFirst) == std::max<int64_t>(int64_t(ulEntryRow) - cScrolled, INT32_MIN),
        "UM_DRAWLINES first row does not match the lines dropped");
    Require(ulDrawLast == QueryLogCursor().ulRow, "UM_DRAWLINES last row is not the cursor row");
}

// Mostly small stores, where lines drop and the ring wraps after little text; the top byte
// values give the limits and values beyond them, which the store clamps.
constexpr BYTE FIRST_SPECIAL = 248;
constexpr ULONG SPECIAL_LINES[] = { 0, 1, 99, 9999, 10000, 65535, 0xFFFFFFFF, 5000 };
constexpr ULONG SPECIAL_WIDTHS[] = { 0, 1, 29, 999, 1000, 65535, 0xFFFFFFFF, 500 };

ULONG LinesFrom(BYTE b)
{
    return b < FIRST_SPECIAL ? LOG_LINES_MIN + b : SPECIAL_LINES[b - FIRST_SPECIAL];
}

ULONG WidthFrom(BYTE b)
{
    return b < FIRST_SPECIAL ? LOG_WIDTH_MIN + b : SPECIAL_WIDTHS[b - FIRST_SPECIAL];
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    hab = WinInitialize(0);
    if (!hab || !WinCreateMsgQueue(hab, 0))
        std::abort();
    if (!WinRegisterClass(hab, "PelmarFuzzView", ViewProc, 0, sizeof(PVOID)))
        std::abort();
    hwndView = WinCreateWindow(
        HWND_DESKTOP, "PelmarFuzzView", "", 0, 0, 0, 100, 100, 0, HWND_TOP, 1, nullptr, nullptr);
    if (!hwndView)
        std::abort();
    app.hab = hab;
    app.hwndClient = hwndView;
    scrollData.pAppData = &app;
    scrollData.hwndView = hwndView;
    WinSetWindowPtr(hwndView, QWL_USER, &scrollData);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    app.PresentationParameters = { 1, 0, LinesFrom(data[0]), WidthFrom(data[1]) };
    CreateLogStore(&app);
    CheckStore();

    size_t i = 2;
    std::string repeated;
    while (i < size) {
        const BYTE op = data[i++];
        if (op == 0 && i + 2 <= size) {
            ResizeLog(&app, LinesFrom(data[i]), WidthFrom(data[i + 1]));
            i += 2;
            DrainQueue();
        } else if (op == 1) {
            ClearLog(hwndView);
            DrainQueue();
        } else if (op == 2 && i + 3 <= size) {
            repeated.clear();
            for (size_t n = size_t(data[i]) * 32 + 1; n > 0; --n)
                repeated.append(reinterpret_cast<const char*>(data + i + 1), 2);
            i += 3;
            Append(reinterpret_cast<const BYTE*>(repeated.data()), repeated.size());
        } else {
            const size_t cb = std::min<size_t>(op, size - i);
            Append(data + i, cb);
            i += cb;
        }
        CheckStore();
    }

    ReleaseLogStore(&app);
    return 0;
}
