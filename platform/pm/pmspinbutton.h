// The spin button (WC_SPINBUTTON): a numeric field with arrows that step through its limits.
#pragma once

#include "platform/os2def.h"

inline constexpr PCSZ WC_SPINBUTTON = "#32";

inline constexpr ULONG SPBS_NUMERICONLY = 0x0001;
inline constexpr ULONG SPBS_READONLY = 0x0002;
inline constexpr ULONG SPBS_JUSTRIGHT = 0x0004;
inline constexpr ULONG SPBS_JUSTLEFT = 0x0008;
inline constexpr ULONG SPBS_JUSTCENTER = 0x000C;
inline constexpr ULONG SPBS_MASTER = 0x0010; // has its own arrows
inline constexpr ULONG SPBS_FASTSPIN = 0x0100; // holding an arrow speeds up

// mp1: the most characters that can be typed.
inline constexpr ULONG SPBM_SETTEXTLIMIT = 0x0202;
// mp1: where to store the value (a LONG); mp2 MPFROM2SHORT(0, SPBQ_*). The value is the typed
// number when it lies within the limits, the nearest limit for a number outside them, and the
// last valid value for any other text. Returns TRUE when the text was a number within the
// limits.
inline constexpr ULONG SPBM_QUERYVALUE = 0x0205;
// mp1 the upper limit, mp2 the lower limit, both LONG.
inline constexpr ULONG SPBM_SETLIMITS = 0x0207;
// mp1 the value (LONG), brought within the limits. Returns TRUE when it was within them.
inline constexpr ULONG SPBM_SETCURRENTVALUE = 0x0208;

// The high word of SPBM_QUERYVALUE's mp2: with SPBQ_ALWAYSUPDATE the field then shows the value
// returned; otherwise it keeps what was typed.
inline constexpr USHORT SPBQ_UPDATEIFVALID = 0;
inline constexpr USHORT SPBQ_ALWAYSUPDATE = 1;
inline constexpr USHORT SPBQ_DONOTUPDATE = 3;
