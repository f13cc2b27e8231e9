// Presentation parameters: colours and fonts attached to a window. A window without a value of
// its own inherits its owner's (its parent's when it has no owner), and a change reaches every
// window that inherits it as WM_PRESPARAMCHANGED. Window thread only.
#pragma once

#include "platform/os2def.h"

inline constexpr ULONG PP_FOREGROUNDCOLOR = 1;
inline constexpr ULONG PP_BACKGROUNDCOLOR = 3;
inline constexpr ULONG PP_HILITEFOREGROUNDCOLOR = 5;
inline constexpr ULONG PP_HILITEBACKGROUNDCOLOR = 7;
inline constexpr ULONG PP_FONTNAMESIZE = 15; // "points.face", with its terminating 0

// WinQueryPresParam flags.
inline constexpr ULONG QPP_NOSEARCH = 0x0001; // only the window's own values

// One parameter of a PRESPARAMS block: id, byte count, the bytes. Colours are RGB as a ULONG
// (0x00RRGGBB).
struct PARAM {
    ULONG id;
    ULONG cb;
    BYTE ab[1];
};

// The presentation parameters given to WinCreateWindow: cb bytes of PARAM entries, each
// 8 + its cb bytes long.
struct PRESPARAMS {
    ULONG cb;
    PARAM aparam[1];
};

// Sets parameter id of hwnd to cbParam bytes at pbParam, then sends WM_PRESPARAMCHANGED (mp1 the
// id) to hwnd and to every window that inherits the value from it. FALSE for a bad window or
// value, which leaves everything unchanged.
BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG cbParam, PVOID pbParam);

// Looks for parameter id1, then id2 (0: none), on hwnd and, unless fs has QPP_NOSEARCH, on the
// windows it inherits from. Copies at most cbBuf bytes of the first value found to pbBuf, stores
// its id in *pulId (when given) and returns the number of bytes copied; 0 when none was found.
ULONG WinQueryPresParam(
    HWND hwnd, ULONG id1, ULONG id2, PULONG pulId, ULONG cbBuf, PVOID pbBuf, ULONG fs);

// Removes hwnd's own value of id; windows that inherit it are told as for a change. FALSE when
// hwnd has no value of its own.
BOOL WinRemovePresParam(HWND hwnd, ULONG id);
