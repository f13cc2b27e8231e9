// Basic types, handles and message-parameter helpers of the platform layer.
// Every other layer header and the whole program build on these.
#pragma once

#include <cstdint>

using ULONG = uint32_t;
using LONG = int32_t;
using USHORT = uint16_t;
using SHORT = int16_t;
using BYTE = uint8_t;
using UCHAR = uint8_t;
using CHAR = char;
using BOOL = uint32_t;
using APIRET = ULONG;

using PSZ = char*;
using PCSZ = const char*;
using PCH = char*;
using PCCH = const char*;
using PVOID = void*;
using PBYTE = BYTE*;
using PULONG = ULONG*;
using PLONG = LONG*;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

// Handles are 32-bit ids issued by the layer, never pointers or file descriptors.
using LHANDLE = uint32_t;
using HAB = LHANDLE;
using HMQ = LHANDLE;
using HWND = LHANDLE;
using HPS = LHANDLE;
using HINI = LHANDLE;
using HFILE = LHANDLE;
using HDIR = LHANDLE;
using HMODULE = LHANDLE;
using HPOINTER = LHANDLE;
using TID = ULONG;
using PHFILE = HFILE*;
using PTID = TID*;

// Message parameters and results are pointer-sized: pointers travel in them.
using MPARAM = uintptr_t;
using MRESULT = uintptr_t;

inline constexpr MPARAM MPVOID = 0;

// One line each, as a table of the packings: the formatter would spread them over four.
// clang-format off
inline constexpr MPARAM MPFROMSHORT(USHORT s) { return s; }
inline constexpr MPARAM MPFROM2SHORT(USHORT lo, USHORT hi) { return MPARAM(lo) | (MPARAM(hi) << 16); }
inline constexpr MPARAM MPFROMLONG(ULONG l) { return l; }
inline constexpr MPARAM MPFROMSH2CH(USHORT s, UCHAR c1, UCHAR c2)
{
    return MPARAM(s) | (MPARAM(c1) << 16) | (MPARAM(c2) << 24);
}
inline MPARAM MPFROMP(const void* p) { return reinterpret_cast<MPARAM>(p); }

inline constexpr USHORT SHORT1FROMMP(MPARAM mp) { return USHORT(mp & 0xFFFF); }
inline constexpr USHORT SHORT2FROMMP(MPARAM mp) { return USHORT((mp >> 16) & 0xFFFF); }
inline constexpr UCHAR CHAR1FROMMP(MPARAM mp) { return UCHAR(mp & 0xFF); }
inline constexpr UCHAR CHAR2FROMMP(MPARAM mp) { return UCHAR((mp >> 8) & 0xFF); }
inline constexpr UCHAR CHAR3FROMMP(MPARAM mp) { return UCHAR((mp >> 16) & 0xFF); }
inline constexpr UCHAR CHAR4FROMMP(MPARAM mp) { return UCHAR((mp >> 24) & 0xFF); }
inline constexpr ULONG LONGFROMMP(MPARAM mp) { return ULONG(mp & 0xFFFFFFFFu); }
// A message parameter or result carries a pointer by the platform's definition.
// NOLINTNEXTLINE(performance-no-int-to-ptr)
inline void* PVOIDFROMMP(MPARAM mp) { return reinterpret_cast<void*>(mp); }

inline constexpr MRESULT MRFROMLONG(ULONG l) { return l; }
inline constexpr MRESULT MRFROMSHORT(USHORT s) { return s; }
inline MRESULT MRFROMP(const void* p) { return reinterpret_cast<MRESULT>(p); }
inline constexpr ULONG LONGFROMMR(MRESULT mr) { return ULONG(mr & 0xFFFFFFFFu); }
inline constexpr USHORT SHORT1FROMMR(MRESULT mr) { return USHORT(mr & 0xFFFF); }
// NOLINTNEXTLINE(performance-no-int-to-ptr): as PVOIDFROMMP
inline void* PVOIDFROMMR(MRESULT mr) { return reinterpret_cast<void*>(mr); }
// clang-format on

struct POINTL {
    LONG x;
    LONG y;
};

struct RECTL {
    LONG xLeft;
    LONG yBottom;
    LONG xRight;
    LONG yTop;
};
using PRECTL = RECTL*;
