// The time stamps' gutter: its width, the stamps' text and their drawing.
#include "view/viewgutter.h"

#include <cstring>
#include <ctime>

LONG GutterWidth(const ScrollData* psd)
{
    return psd->fGutter ? LONG(TIME_STAMP_CHARS + 1) * psd->lCharWidth : 0;
}

void FormatTimeStamp(int64_t llMs, char (&ach)[TIME_STAMP_CHARS + 1])
{
    // A window's rows mostly share their second, and the conversion to local time reads the
    // zone's rules: the last one is kept. Only the window thread converts.
    static int64_t s_llSecond = -1;
    static std::tm s_tm {};
    const int64_t llSecond = llMs >= 0 ? llMs / 1000 : (llMs - 999) / 1000;
    if (llSecond != s_llSecond) {
        const std::time_t t = std::time_t(llSecond);
        // Only the window thread converts, and the result is copied at once.
        // NOLINTNEXTLINE(concurrency-mt-unsafe)
        if (const std::tm* ptm = std::localtime(&t))
            s_tm = *ptm;
        else
            s_tm = std::tm {};
        s_llSecond = llSecond;
    }
    const auto twoDigits = [&ach](size_t i, int iValue) {
        ach[i] = char('0' + iValue / 10 % 10);
        ach[i + 1] = char('0' + iValue % 10);
    };
    const int iMs = int(llMs - llSecond * 1000);
    twoDigits(0, s_tm.tm_hour);
    ach[2] = ':';
    twoDigits(3, s_tm.tm_min);
    ach[5] = ':';
    twoDigits(6, s_tm.tm_sec);
    ach[8] = '.';
    ach[9] = char('0' + iMs / 100);
    twoDigits(10, iMs % 100);
    ach[TIME_STAMP_CHARS] = 0;
}

ULONG JoinTimeStamp(int64_t llTime, PCCH pch, ULONG cch, PCH pchOut)
{
    char ach[TIME_STAMP_CHARS + 1];
    FormatTimeStamp(llTime, ach);
    std::memcpy(pchOut, ach, TIME_STAMP_CHARS);
    pchOut[TIME_STAMP_CHARS] = ' ';
    std::memcpy(pchOut + TIME_STAMP_CHARS + 1, pch, cch);
    return TIME_STAMP_CHARS + 1 + cch;
}

void DrawTimeStamp(const ScrollData* psd, HPS hps, int64_t llTime, LONG yBaseline)
{
    if (!psd->fGutter || llTime < 0)
        return;
    char ach[TIME_STAMP_CHARS + 1];
    FormatTimeStamp(llTime, ach);
    const POINTL ptl = { 0, yBaseline };
    GpiCharStringAt(hps, &ptl, LONG(TIME_STAMP_CHARS), ach);
}
