// The gutter left of the log's text: each row's time stamp, the local time its first character
// came, as hh:mm:ss.mmm. It is not one of the log's columns: the text keeps all of them and
// begins right of the gutter. Window thread only.
#pragma once

#include "view/scrolldata.h"

#include "platform/pm/pmwin.h"

#include <cstdint>

inline constexpr ULONG TIME_STAMP_CHARS = 12; // hh:mm:ss.mmm

// The gutter's width in pixels, the stamp and a blank cell; 0 when the view shows none.
LONG GutterWidth(const ScrollData* psd);

// Writes llMs (milliseconds since 1970 UTC) as the local time hh:mm:ss.mmm, with a terminating 0.
void FormatTimeStamp(int64_t llMs, char (&ach)[TIME_STAMP_CHARS + 1]);

// Writes the stamp llTime, a blank and cch bytes of pch to pchOut, which holds
// TIME_STAMP_CHARS + 1 + cch bytes: the row as one string from the window's left edge, which a
// fixed-pitch font puts in the same cells as the stamp and the text drawn apart. Returns its
// length.
ULONG JoinTimeStamp(int64_t llTime, PCCH pch, ULONG cch, PCH pchOut);

// Draws a row's stamp llTime in the gutter at baseline yBaseline, over what is there; nothing
// without a gutter or for a row without a stamp (llTime < 0).
void DrawTimeStamp(const ScrollData* psd, HPS hps, int64_t llTime, LONG yBaseline);
