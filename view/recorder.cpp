// The recorder: a line buffer that mirrors the log's row, and the text waiting for the file.
#include "view/recorder.h"

#include "platform/dos/dosdevice.h"
#include "platform/dos/doserror.h"
#include "platform/dos/dosfile.h"
#include "platform/dos/dossem.h"
#include "platform/dos/dosthread.h"
#include "platform/pm/pmqueue.h"
#include "view/logtext.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

namespace {

// Text waiting for the file is written once there is this much; the window thread's flush
// writes the rest at least once a second.
constexpr size_t WRITE_AT = size_t(64) * 1024;
// Received bytes wait for the recorder's thread at most this much; beyond it the reader
// converts them itself (the disk is slower than the line).
constexpr size_t RAW_MAX = size_t(4) * 1024 * 1024;
// Text waiting for a file that takes nothing (a pipe whose reader has stopped) stops the
// recording beyond this much, rather than memory filling up.
constexpr size_t OUT_MAX = size_t(16) * 1024 * 1024;
// How long StopRecorder lets the recorder's thread write the rest before it closes the file
// under a write that does not end.
constexpr ULONG STOP_GRACE = 200; // milliseconds
constexpr ULONG WRITER_STACK = 64 * 1024;

// Set on the recorder's own thread, the one that may wait for a file that can stall.
thread_local bool tl_fOnWriter = false;

// The reader only hands its bytes over (strRaw, under rawMutex) and wakes the recorder's own
// thread, which converts and writes them: the flood's throughput does not wait for the disk.
// No thread holds the lock while it writes to the file (fWriting says one does), so a file
// that stalls never holds up the window thread; a pipe or a device, which can stall for as long
// as its reader likes, is written by the recorder's own thread only.
struct Recorder {
    std::mutex mutex; // everything but strRaw
    std::mutex rawMutex;
    std::string strRaw; // received, not yet converted
    std::string strTaken; // strRaw's bytes being converted; keeps its room for the next turn
    HEV hevRaw = 0; // posted when strRaw gets bytes, or the window thread wants a write
    HEV hevDone = 0; // posted by the recorder's thread as it ends
    std::atomic<TID> tidWriter { 0 }; // 0: none, and the reader converts itself
    std::atomic<bool> fQuit { false };
    std::atomic<bool> fRunning { false };
    HFILE hf = 0;
    bool fMayStall = false; // hf is no regular file
    bool fWriting = false; // a thread writes strWriting to hf, without the lock
    bool fFlushWanted = false; // the recorder's thread is to write what waits
    bool fTimeStamps = false;
    ULONG ulWidth = 0;
    HWND hwndNotify = 0;
    APIRET rcFailed = NO_ERROR;
    std::string strLine; // the row being received, code page 437, as the log holds it
    size_t iCol = 0; // the cursor in it
    size_t cchWritten = 0; // of strLine, already in strOut
    bool fLineBegun = false; // strLine's time stamp is in strOut
    // The station's line was ended early by a line of the program's own: its CR is no new line.
    bool fLineCut = false;
    std::string strOut; // UTF-8 waiting for the file
    std::string strWriting; // strOut's text being written; keeps its room for the next turn
};

Recorder& Rec()
{
    static Recorder rec;
    return rec;
}

// The UTF-8 of every byte, made once.
const std::array<std::string, 256>& Utf8Table()
{
    static const std::array<std::string, 256> table = [] {
        std::array<std::string, 256> t;
        for (int b = 0; b < 256; ++b) {
            const char c = char(b);
            AppendCp437AsUtf8(t[size_t(b)], std::string_view(&c, 1));
        }
        return t;
    }();
    return table;
}

void AppendTimeStamp(std::string& str)
{
    using namespace std::chrono;
    const auto now = time_point_cast<milliseconds>(system_clock::now());
    const auto day = floor<days>(now);
    const year_month_day ymd(day);
    const hh_mm_ss hms(now - day);
    char ach[40];
    std::snprintf(ach, sizeof ach, "%04d-%02u-%02uT%02ld:%02ld:%02ld.%03ldZ ", int(ymd.year()),
        unsigned(ymd.month()), unsigned(ymd.day()), long(hms.hours().count()),
        long(hms.minutes().count()), long(hms.seconds().count()), long(hms.subseconds().count()));
    str += ach;
}

// The caller holds the lock. The line's text since the last time it was written; runs of
// printable ASCII, most of what a station sends, go over as they are.
void TakeLine(Recorder& rec)
{
    if (!rec.fLineBegun) {
        if (rec.fTimeStamps)
            AppendTimeStamp(rec.strOut);
        rec.fLineBegun = true;
    }
    const auto& utf8 = Utf8Table();
    const size_t iEnd = std::min(rec.iCol, rec.strLine.size());
    const char* pch = rec.strLine.data();
    size_t i = rec.cchWritten;
    while (i < iEnd) {
        size_t j = i;
        while (j < iEnd && UCHAR(pch[j]) >= 0x20 && UCHAR(pch[j]) < 0x7F)
            ++j;
        rec.strOut.append(pch + i, j - i);
        if (j < iEnd)
            rec.strOut += utf8[UCHAR(pch[j++])];
        i = j;
    }
    rec.cchWritten = std::max(rec.cchWritten, rec.iCol);
}

void NewRow(Recorder& rec)
{
    rec.strLine.clear();
    rec.iCol = 0;
    rec.cchWritten = 0;
}

void EndLine(Recorder& rec)
{
    TakeLine(rec);
    rec.strOut += '\n';
    NewRow(rec);
    rec.fLineBegun = false;
}

// A line of the program's own, between the station's lines: a line being received is ended
// first.
void OwnLine(Recorder& rec, std::string_view text)
{
    if (rec.fLineBegun || rec.iCol > 0) {
        EndLine(rec);
        rec.fLineCut = true;
    }
    if (rec.fTimeStamps)
        AppendTimeStamp(rec.strOut);
    rec.strOut += text;
    rec.strOut += '\n';
}

// The caller holds the lock. The recording stops taking text, and the window hears of it once.
void Fail(Recorder& rec, APIRET rc)
{
    if (rec.rcFailed != NO_ERROR)
        return;
    rec.rcFailed = rc;
    rec.fRunning = false;
    rec.strOut.clear();
    WinPostMsg(rec.hwndNotify, UM_RECORDFAILED, MPFROMLONG(rc), 0);
}

void WakeWriter(Recorder& rec)
{
    if (rec.tidWriter != TID(0))
        DosPostEventSem(rec.hevRaw);
}

// The caller holds the lock. Writes what waits with the lock let go. One thread writes at a
// time: one that finds a write under way leaves its text to it, and the recorder's own thread
// goes on until nothing waits. Other threads leave a file that can stall to the recorder's own
// thread. Returns 0, or the error of this or an earlier write.
APIRET WriteOut(Recorder& rec, std::unique_lock<std::mutex>& lock)
{
    if (rec.rcFailed != NO_ERROR || rec.strOut.empty() || !rec.hf || rec.fWriting)
        return rec.rcFailed;
    if (rec.fMayStall && !tl_fOnWriter && rec.tidWriter != TID(0)) {
        rec.fFlushWanted = true;
        WakeWriter(rec);
        return NO_ERROR;
    }
    rec.fWriting = true;
    do {
        rec.strWriting.swap(rec.strOut);
        const HFILE hf = rec.hf;
        lock.unlock();
        ULONG cbWritten = 0;
        APIRET rc = DosWrite(hf, rec.strWriting.data(), ULONG(rec.strWriting.size()), &cbWritten);
        if (rc == NO_ERROR && cbWritten != rec.strWriting.size())
            rc = ERROR_WRITE_FAULT;
        rec.strWriting.clear();
        lock.lock();
        if (rc != NO_ERROR)
            Fail(rec, rc);
    } while (tl_fOnWriter && rec.rcFailed == NO_ERROR && !rec.strOut.empty() && rec.hf);
    rec.fWriting = false;
    return rec.rcFailed;
}

void TakeReceived(Recorder& rec, std::unique_lock<std::mutex>& lock);

// The caller holds the lock, and the writer has stopped. fRan: a recording was open when the
// stop began (the file may have been closed under a stalled write since).
APIRET Close(Recorder& rec, std::unique_lock<std::mutex>& lock, bool fRan)
{
    APIRET rc = fRan ? rec.rcFailed : NO_ERROR;
    if (rec.hf) {
        rec.fRunning = false;
        TakeReceived(rec, lock);
        if (rec.iCol > rec.cchWritten)
            TakeLine(rec);
        rc = WriteOut(rec, lock);
        DosClose(rec.hf);
        rec.hf = 0;
    }
    rec.strOut.clear();
    NewRow(rec);
    rec.fLineBegun = false;
    rec.fLineCut = false;
    rec.rcFailed = NO_ERROR;
    return rc;
}

// The bytes the log interprets; every other byte is a character.
bool IsControl(BYTE b)
{
    return b == 0x00 || b == 0x08 || b == 0x0A || b == 0x0C || b == 0x0D;
}

// The caller holds the lock.
void ConvertReceived(Recorder& rec, const void* pb, size_t cb)
{
    const auto* p = static_cast<const BYTE*>(pb);
    const BYTE* const pEnd = p + cb;
    while (p < pEnd) {
        // A run of characters goes into the row at once, as far as the row's width.
        const BYTE* pRun = p;
        while (pRun < pEnd && !IsControl(*pRun))
            ++pRun;
        if (p < pRun)
            rec.fLineCut = false;
        while (p < pRun) {
            if (!rec.fLineBegun && rec.fTimeStamps) {
                AppendTimeStamp(rec.strOut);
                rec.fLineBegun = true;
            }
            const size_t n = std::min<size_t>(size_t(pRun - p), rec.ulWidth - rec.iCol);
            // A character cuts the row after it, as in the log.
            rec.strLine.resize(rec.iCol);
            rec.strLine.append(reinterpret_cast<const char*>(p), n);
            rec.iCol += n;
            p += n;
            if (rec.iCol >= rec.ulWidth) {
                // The log wraps here; the file's line goes on.
                TakeLine(rec);
                NewRow(rec);
            }
        }
        if (p == pEnd)
            break;
        switch (*p++) {
        case 0x08:
            if (rec.iCol > 0)
                --rec.iCol;
            break;
        case 0x0C:
        case 0x0D:
            // The line's text is in the file already, ended before the program's own line.
            if (rec.fLineCut && rec.iCol == 0 && !rec.fLineBegun)
                rec.fLineCut = false;
            else
                EndLine(rec);
            break;
        case 0x00: {
            rec.fLineCut = false;
            // Stored as its stand-in, as the log stores it.
            const BYTE bNul = 0xA8;
            if (!rec.fLineBegun && rec.fTimeStamps) {
                AppendTimeStamp(rec.strOut);
                rec.fLineBegun = true;
            }
            rec.strLine.resize(rec.iCol);
            rec.strLine += char(bNul);
            if (++rec.iCol >= rec.ulWidth) {
                TakeLine(rec);
                NewRow(rec);
            }
            break;
        }
        default: // LF
            break;
        }
    }
}

// The caller holds the lock. Converts what the reader has handed over; in order, so before the
// program's own lines.
void TakeReceived(Recorder& rec, std::unique_lock<std::mutex>& lock)
{
    {
        std::lock_guard lock(rec.rawMutex);
        rec.strTaken.swap(rec.strRaw);
    }
    if (!rec.strTaken.empty())
        ConvertReceived(rec, rec.strTaken.data(), rec.strTaken.size());
    rec.strTaken.clear();
    if (rec.strOut.size() > OUT_MAX)
        Fail(rec, ERROR_TIMEOUT);
    if (rec.strOut.size() >= WRITE_AT)
        WriteOut(rec, lock);
}

// Converts what the reader hands over and writes it; on quitting, it writes what waits first.
void WriterThread(void*)
{
    Recorder& rec = Rec();
    tl_fOnWriter = true;
    for (bool fQuit = false; !fQuit;) {
        DosWaitEventSem(rec.hevRaw, SEM_INDEFINITE_WAIT);
        ULONG cPosts = 0;
        DosResetEventSem(rec.hevRaw, &cPosts);
        fQuit = rec.fQuit;
        std::unique_lock lock(rec.mutex);
        TakeReceived(rec, lock);
        if (rec.fFlushWanted || fQuit) {
            rec.fFlushWanted = false;
            WriteOut(rec, lock);
        }
    }
    DosPostEventSem(rec.hevDone);
}

// The recorder's thread writes what waits and ends. A write that does not end within the grace
// (its pipe's reader has stopped) is cut short by closing the file: the rest is lost, and the
// recording's error says so.
void StopWriter(Recorder& rec)
{
    if (rec.tidWriter == TID(0))
        return;
    rec.fQuit = true;
    DosPostEventSem(rec.hevRaw);
    // A regular file does not stall: its last write is waited for.
    if (DosWaitEventSem(rec.hevDone, rec.fMayStall ? STOP_GRACE : SEM_INDEFINITE_WAIT)
        == ERROR_TIMEOUT) {
        std::lock_guard lock(rec.mutex);
        if (rec.hf && (rec.fWriting || !rec.strOut.empty())) {
            // The caller hears of it from StopRecorder; a notice posted now could reach the
            // next recording.
            if (rec.rcFailed == NO_ERROR)
                rec.rcFailed = ERROR_TIMEOUT;
            rec.strOut.clear();
            DosClose(rec.hf);
            rec.hf = 0;
        }
    }
    TID tid = rec.tidWriter;
    DosWaitThread(&tid, DCWW_WAIT);
    rec.tidWriter = TID(0);
    ULONG cPosts = 0;
    DosResetEventSem(rec.hevDone, &cPosts);
}

} // namespace

void StartRecorder(HFILE hf, bool fTimeStamps, ULONG ulWidth, HWND hwndNotify)
{
    Recorder& rec = Rec();
    StopRecorder();
    std::lock_guard lock(rec.mutex);
    if (rec.hevRaw == 0 && DosCreateEventSem(nullptr, &rec.hevRaw, 0, FALSE) != NO_ERROR)
        rec.hevRaw = 0;
    if (rec.hevDone == 0 && DosCreateEventSem(nullptr, &rec.hevDone, 0, FALSE) != NO_ERROR)
        rec.hevDone = 0;
    ULONG ulType = HANDTYPE_FILE;
    ULONG ulAttr = 0;
    rec.fMayStall = DosQueryHType(hf, &ulType, &ulAttr) != NO_ERROR || ulType != HANDTYPE_FILE;
    rec.hf = hf;
    rec.fTimeStamps = fTimeStamps;
    rec.ulWidth = ulWidth;
    rec.hwndNotify = hwndNotify;
    rec.rcFailed = NO_ERROR;
    rec.strOut.reserve(2 * WRITE_AT);
    rec.fQuit = false;
    // Without a thread of its own the reader converts and writes as it goes.
    const TID tid
        = rec.hevRaw && rec.hevDone ? BeginThread(WriterThread, WRITER_STACK, nullptr) : TID(-1);
    rec.tidWriter = tid == TID(-1) ? TID(0) : tid;
    rec.fRunning = true;
}

bool RecorderRunning()
{
    return Rec().fRunning;
}

void RecordReceived(const void* pb, ULONG cb)
{
    Recorder& rec = Rec();
    if (!rec.fRunning)
        return;
    bool fWake = false;
    size_t cbWaiting = 0;
    {
        std::lock_guard lock(rec.rawMutex);
        if (!rec.fRunning)
            return;
        fWake = rec.strRaw.empty();
        rec.strRaw.append(static_cast<const char*>(pb), cb);
        cbWaiting = rec.strRaw.size();
    }
    if (fWake && rec.tidWriter != TID(0))
        DosPostEventSem(rec.hevRaw);
    if (cbWaiting > RAW_MAX || rec.tidWriter == TID(0)) {
        std::unique_lock lock(rec.mutex);
        TakeReceived(rec, lock);
    }
}

void RecordSent(PCCH pch, ULONG cch)
{
    Recorder& rec = Rec();
    std::unique_lock lock(rec.mutex);
    if (!rec.fRunning)
        return;
    TakeReceived(rec, lock);
    std::string strText = "[sent] ";
    AppendCp437AsUtf8(strText, std::string_view(pch, cch));
    OwnLine(rec, strText);
}

void RecordEvent(PCSZ pszEvent)
{
    Recorder& rec = Rec();
    std::unique_lock lock(rec.mutex);
    if (!rec.fRunning)
        return;
    TakeReceived(rec, lock);
    std::string strText;
    AppendCp437AsUtf8(strText, pszEvent);
    OwnLine(rec, strText);
    WriteOut(rec, lock);
}

void RecordAnswerTime(ULONG msAnswer)
{
    Recorder& rec = Rec();
    std::unique_lock lock(rec.mutex);
    if (!rec.fRunning || !rec.fTimeStamps)
        return;
    TakeReceived(rec, lock);
    if (rec.iCol == 0 || rec.iCol != rec.strLine.size() || rec.strLine[rec.iCol - 1] != ']')
        return;
    TakeLine(rec);
    rec.strOut += " [answer " + std::to_string(msAnswer) + " ms]";
}

APIRET FlushRecorder()
{
    Recorder& rec = Rec();
    std::unique_lock lock(rec.mutex);
    if (rec.fRunning)
        TakeReceived(rec, lock);
    if (rec.fRunning && rec.iCol > rec.cchWritten)
        TakeLine(rec);
    return WriteOut(rec, lock);
}

bool RecorderFileGone()
{
    Recorder& rec = Rec();
    std::lock_guard lock(rec.mutex);
    BOOL fGone = FALSE;
    return rec.hf && DosQueryFileGone(rec.hf, &fGone) == NO_ERROR && fGone;
}

APIRET StopRecorder()
{
    Recorder& rec = Rec();
    {
        std::lock_guard lock(rec.rawMutex);
        rec.fRunning = false;
    }
    bool fRan = false;
    {
        // Everything received goes to the recorder's thread's last write.
        std::unique_lock lock(rec.mutex);
        fRan = rec.hf != 0;
        if (rec.tidWriter != TID(0)) {
            TakeReceived(rec, lock);
            if (rec.iCol > rec.cchWritten)
                TakeLine(rec);
        }
    }
    StopWriter(rec);
    std::unique_lock lock(rec.mutex);
    return Close(rec, lock, fRan);
}

void RecordNotSent(PCCH pch, ULONG cch)
{
    Recorder& rec = Rec();
    std::unique_lock lock(rec.mutex);
    if (!rec.fRunning)
        return;
    TakeReceived(rec, lock);
    std::string strText = "[not sent] ";
    AppendCp437AsUtf8(strText, std::string_view(pch, cch));
    OwnLine(rec, strText);
}
