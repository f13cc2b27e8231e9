// The link: stopping and (re)starting it, and the reader thread.
#include "serial/link.h"

#include "base/report.h"
#include "platform/dos/dosdevice.h"
#include "platform/dos/dossem.h"
#include "platform/dos/dosthread.h"
#include "platform/pm/pmwin.h"
#include "serial/lineout.h"
#include "serial/linkfacts.h"
#include "serial/port.h"
#include "view/logbuffer.h"
#include "view/recorder.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

namespace {

// Asked for as the original did; the thread service gives at least its own minimum.
constexpr ULONG READER_STACK = 8192;
constexpr LONG READER_PRIORITY_DELTA = 15;
constexpr UCHAR CR = 0x0D;
constexpr auto READ_TIME = std::chrono::milliseconds(READ_TIMEOUT * 10);

// Posted by StopLink once it has closed the handle, so that a reader waiting out an empty read
// ends at once. Created with the first reader; reset for each new one.
HEV g_hevStop = 0;

// Starts under way on the window thread; see LinkStarting.
int g_cStarting = 0;

// Whether the reader tells hwndClient of the next ']' (AwaitInitReply).
std::atomic<bool> g_fAwaitReply { false };

// Breaks begun since the start (BreaksBegun).
std::atomic<ULONG> g_cBreaks { 0 };

// Whether the reader tells hwndClient of every ']' (WatchPrompts).
std::atomic<bool> g_fWatchPrompts { false };

// The prompts counted and not taken yet (TakeReceivedPrompts), and whether a UM_PROMPTS is on its
// way for them: while one is, later blocks only add to the count. A flood full of ']' then posts
// one message per turn of the window thread, not one per block, and the view's notices do not
// queue behind thousands of them. A leaf lock.
std::mutex g_mtxPrompts;
ULONG g_cPrompts = 0;
uint64_t g_msPromptArrived = 0; // the arrival of the block that held the last of them
bool g_fPromptsPosted = false;

// The input flush and the reader's appends, in one order: a read the flush may have cut is
// known as such and dropped, and the mark lands where the cut is. Counted flushes let the reader
// see whether one came while its read was under way.
std::mutex g_mtxAppend;
std::atomic<ULONG> g_cFlushes { 0 };
// Guarded by g_mtxAppend: whether anything was received since the break began, and whether the
// last flush was marked.
bool g_fReceivedSinceBreak = false;
bool g_fFlushMarked = false;

// A file or /dev/null answers a read with 0 bytes at once; the reader waits out the rest of the
// read time-out instead of asking again about a thousand times a second.
void WaitOutEmptyRead(std::chrono::steady_clock::time_point tRead)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        tRead + READ_TIME - std::chrono::steady_clock::now());
    if (left.count() > 0)
        DosWaitEventSem(g_hevStop, ULONG(left.count()));
    else
        DosSleep(1);
}

void PostChar(HWND hwnd, UCHAR ch)
{
    WinPostMsg(hwnd, WM_CHAR, MPFROMSHORT(KC_CHAR), MPFROMSHORT(ch));
}

void NotePrompts(HWND hwnd, uint64_t msArrived, ULONG cPrompts)
{
    const std::lock_guard<std::mutex> lock(g_mtxPrompts);
    g_cPrompts += cPrompts;
    g_msPromptArrived = msArrived;
    if (!g_fPromptsPosted)
        g_fPromptsPosted = WinPostMsg(hwnd, UM_PROMPTS, 0, 0) != FALSE;
}

// The ']' in a block, each found as memchr finds the first.
ULONG CountPrompts(const BYTE* pb, ULONG cb)
{
    ULONG c = 0;
    const BYTE* pEnd = pb + cb;
    while (const auto* p = static_cast<const BYTE*>(std::memchr(pb, ']', size_t(pEnd - pb)))) {
        ++c;
        pb = p + 1;
    }
    return c;
}

void MarkDiscarded(PAPPDATA pAppData)
{
    AppendNotice(pAppData, INPUT_DISCARDED);
    RecordEvent(INPUT_DISCARDED);
}

// Files a block the reader received into the log and the recording. cFlushes is the flush count
// from before the read: a block read across a flush that cut the station's text may hold either
// side of the cut, and is dropped. Reader thread.
// Locking: takes the append lock, and the log lock under it.
void FileReceived(PAPPDATA pAppData, const BYTE* pb, ULONG cb, ULONG cFlushes)
{
    const bool fPrompts = g_fWatchPrompts && std::memchr(pb, ']', cb);
    const uint64_t msArrived = fPrompts ? PromptClockMs() : 0;
    const std::lock_guard<std::mutex> lock(g_mtxAppend);
    if (cFlushes != g_cFlushes && g_fFlushMarked)
        return;
    g_fReceivedSinceBreak = true;
    AppendText(pAppData, pb, cb);
    RecordReceived(pb, cb);
    if (g_fAwaitReply && std::memchr(pb, ']', cb) && g_fAwaitReply.exchange(false))
        WinPostMsg(pAppData->hwndClient, UM_INITREPLY, 0, 0);
    if (fPrompts)
        NotePrompts(pAppData->hwndClient, msArrived, CountPrompts(pb, cb));
}

// What the reader is started with. Its block size comes from the window thread, which may read
// the settings without the log lock; the reader itself never reads them.
struct ReaderStart {
    PAPPDATA pAppData;
    ULONG cbBuffer;
};

void ReaderThread(void* pv);

} // namespace

void StopLink(PAPPDATA pAppData)
{
    // The id is taken before the close: the reader clears tidReader itself as it ends.
    TID tid = pAppData->tidReader;
    if (pAppData->hCom != 0)
        DosClose(pAppData->hCom);
    if (g_hevStop != 0)
        DosPostEventSem(g_hevStop);
    if (tid != TID_NONE)
        DosWaitThread(&tid, DCWW_WAIT); // TID_FAILED is no thread and returns at once
    // Only now: the reader takes hCom afresh for every read.
    pAppData->hCom = 0;
    pAppData->tidReader = TID_NONE;
    NotifyLinkChanged();
}

LinkStartScope::LinkStartScope()
{
    ++g_cStarting;
}

LinkStartScope::~LinkStartScope()
{
    --g_cStarting;
}

bool LinkStarting()
{
    return g_cStarting > 0;
}

void PostInitString(PAPPDATA pAppData)
{
    PCSZ pszInit = pAppData->pszInitString;
    if (!pszInit || !*pszInit)
        return;
    WinPostMsg(pAppData->hwndClient, UM_INITSTRING, MPFROMLONG(TRUE), MPFROMLONG(LinkRestoring()));
    for (PCSZ pch = pszInit; *pch; ++pch)
        PostChar(pAppData->hwndClient, UCHAR(*pch));
    PostChar(pAppData->hwndClient, CR);
    WinPostMsg(pAppData->hwndClient, UM_INITSTRING, MPFROMLONG(FALSE), 0);
}

void AwaitInitReply(bool fAwait)
{
    g_fAwaitReply = fAwait;
}

void WatchPrompts()
{
    g_fWatchPrompts = true;
}

ULONG TakeReceivedPrompts(uint64_t* pmsArrived)
{
    const std::lock_guard<std::mutex> lock(g_mtxPrompts);
    g_fPromptsPosted = false;
    *pmsArrived = g_msPromptArrived;
    return std::exchange(g_cPrompts, 0);
}

uint64_t PromptClockMs()
{
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

ULONG BreaksBegun()
{
    return g_cBreaks;
}

void NoteBreakBegun()
{
    ++g_cBreaks;
    const std::lock_guard<std::mutex> lock(g_mtxAppend);
    g_fReceivedSinceBreak = false;
}

void FlushLinkInput(PAPPDATA pAppData)
{
    const std::lock_guard<std::mutex> lock(g_mtxAppend);
    DosDevIOCtl(
        pAppData->hCom, IOCTL_GENERAL, DEV_FLUSHINPUT, nullptr, 0, nullptr, nullptr, 0, nullptr);
    ++g_cFlushes;
    // A station that was silent through the break had nothing in the queue to lose, and what a
    // read under way brings then came after the flush.
    g_fFlushMarked = g_fReceivedSinceBreak;
    if (g_fFlushMarked)
        MarkDiscarded(pAppData);
}

bool SendBreak(PAPPDATA pAppData)
{
    NoteBreakBegun();
    USHORT usComError = 0;
    ULONG cbData = sizeof usComError;
    // The waits keep the window painting; what is typed meanwhile is handled after the break.
    const HAB hab = pAppData->hab;
    WinWaitPainting(hab, 200);
    // A raw TCP port carries bytes only; the log says so, once for each link, instead of a
    // break that never came. Handles are never issued twice.
    static HFILE s_hfNoted = 0;
    const bool fSent = DosDevIOCtl(pAppData->hCom, IOCTL_ASYNC, ASYNC_SETBREAKON, nullptr, 0,
                           nullptr, &usComError, sizeof usComError, &cbData)
        != ERROR_NOT_SUPPORTED;
    if (!fSent && s_hfNoted != pAppData->hCom) {
        s_hfNoted = pAppData->hCom;
        AppendNotice(pAppData, BREAK_NOT_SENT_MARK);
    }
    WinWaitPainting(hab, 1000);
    if (fSent)
        DosDevIOCtl(pAppData->hCom, IOCTL_ASYNC, ASYNC_SETBREAKOFF, nullptr, 0, nullptr,
            &usComError, sizeof usComError, &cbData);
    WinWaitPainting(hab, 600);
    // The break has emptied the station's input, a line cut off by a failed write included.
    if (fSent)
        ForgetPartLine();
    // Output first, so that nothing queued before the break goes out after the input flush.
    DosDevIOCtl(
        pAppData->hCom, IOCTL_GENERAL, DEV_FLUSHOUTPUT, nullptr, 0, nullptr, nullptr, 0, nullptr);
    FlushLinkInput(pAppData);
    WinWaitPainting(hab, 1);
    // Behind every key that came during the break: the Esc presses among them are dropped.
    if (pAppData->hwndClient != 0 && WinPostMsg(pAppData->hwndClient, UM_BREAKOVER, 0, 0))
        ++pAppData->cBreakOversQueued;
    return fSent;
}

ULONG StartOpenedLink(PAPPDATA pAppData, HFILE hf)
{
    const LinkStartScope starting;
    pAppData->hCom = hf;
    pAppData->fLineSet = FALSE;
    NoteSerialDevice(true);

    ULONG cPosts = 0;
    if (g_hevStop == 0)
        DosCreateEventSem(nullptr, &g_hevStop, 0, FALSE);
    else
        DosResetEventSem(g_hevStop, &cPosts);
    // Four lines' width: a flood's block fills a few rows at a time.
    auto* pStart
        = new (std::nothrow) ReaderStart { pAppData, pAppData->PresentationParameters.ulWidth * 4 };
    TID tid = pStart ? BeginThread(ReaderThread, READER_STACK, pStart) : TID_FAILED;
    pAppData->tidReader = tid;
    if (tid == TID_FAILED) {
        delete pStart;
        ReportError("Could not startup read thread");
        return 0;
    }
    // A reader whose first read failed may have cleared tidReader before it was stored; the
    // record must not show a reader that has already gone.
    TID tidEnded = tid;
    if (DosWaitThread(&tidEnded, DCWW_NOWAIT) == NO_ERROR)
        pAppData->tidReader.compare_exchange_strong(tidEnded, TID_NONE);
    // Shown before the slow steps: the break takes two seconds.
    NotifyLinkChanged();

    ULONG ulType = 0;
    ULONG ulAttr = 0;
    if (DosQueryHType(hf, &ulType, &ulAttr) != NO_ERROR || (ulType & 0xFF) != HANDTYPE_DEVICE)
        return 1;

    // A step that failed has said so; the link runs with what the driver took.
    // A device that knows no serial requests at all (/dev/null) has been called so; a second
    // box about its bit rate would only mislead.
    const ULONG rcConfigure = ConfigurePort(pAppData);
    const ULONG rcSpeed = rcConfigure == ERROR_BAD_COMMAND ? rcConfigure : SetLineSpeed(pAppData);
    pAppData->fLineSet = rcConfigure == NO_ERROR && rcSpeed == NO_ERROR;
    SendBreak(pAppData);

    // A device that knows no serial requests takes the init string nowhere; it has been called
    // no serial port already.
    if (rcConfigure == ERROR_BAD_COMMAND) {
        NoteSerialDevice(false);
        NotifyLinkChanged();
        return 1;
    }
    // Posted as typed characters, so that the init string is echoed and sent like a command;
    // a half-typed line waits meanwhile and the line is kept out of command recall
    // (UM_INITSTRING).
    PostInitString(pAppData);
    return 1;
}

namespace {

// The reader thread's body: reads the device until a read fails, appending what arrives. When
// the read failed because the device went away (not because the handle was closed), it tells
// the link's watch, which tries the device again (serial/reconnect.h). pv is the ReaderStart,
// which the reader frees.
void ReaderThread(void* pv)
{
    const std::unique_ptr<ReaderStart> pStart(static_cast<ReaderStart*>(pv));
    PAPPDATA pAppData = pStart->pAppData;
    const ULONG cbBuffer = pStart->cbBuffer;
    // Without the privilege the reader runs at normal priority.
    DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, READER_PRIORITY_DELTA, 0);

    // What a network port had to drop while it was being opened, said before what it kept.
    ULONG cbLost = 0;
    if (DosQueryLostInput(pAppData->hCom, &cbLost) == NO_ERROR && cbLost > 0)
        AppendNotice(
            pAppData, FormatReport("[data lost: %lu bytes before the port was ready]", { cbLost }));

    std::unique_ptr<BYTE[]> pBuffer(new (std::nothrow) BYTE[cbBuffer]);
    if (pBuffer) {
        for (;;) {
            ULONG cbRead = 0;
            const auto tRead = std::chrono::steady_clock::now();
            // Counted before the read: the read cannot tell whether what it brings was taken
            // before or after a flush that came while it ran, so such a read is dropped whole
            // (inside the mark's place) rather than filed on the wrong side of the mark.
            const ULONG cFlushes = g_cFlushes;
            const HFILE hf = pAppData->hCom;
            const APIRET rc = DosRead(hf, pBuffer.get(), cbBuffer, &cbRead);
            if (rc != NO_ERROR) {
                // A closed handle is StopLink's doing; anything else on a device is the device
                // going away: a hang-up, EIO, the adapter pulled out.
                ULONG ulType = 0;
                ULONG ulAttr = 0;
                if (rc != ERROR_INVALID_HANDLE && DosQueryHType(hf, &ulType, &ulAttr) == NO_ERROR
                    && (ulType & 0xFF) == HANDTYPE_DEVICE)
                    ReportLinkLost(hf);
                break;
            }
            if (cbRead > 0)
                FileReceived(pAppData, pBuffer.get(), cbRead, cFlushes);
            else
                WaitOutEmptyRead(tRead);
        }
    }
    pBuffer.reset();
    pAppData->tidReader = TID_NONE;
    PostLinkChanged();
}

} // namespace
