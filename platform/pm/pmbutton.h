// The button control (WC_BUTTON): push button, check box and radio button, their styles and
// messages. A push button posts WM_COMMAND (its id, CMDSRC_PUSHBUTTON) to its owner. An auto
// radio button that is clicked, or reached with an arrow key, is checked and the other auto radio
// buttons of its group are unchecked; a group runs from a control with WS_GROUP up to the next.
#pragma once

#include "platform/os2def.h"

inline constexpr PCSZ WC_BUTTON = "#3";

inline constexpr ULONG BS_PUSHBUTTON = 0x0000;
inline constexpr ULONG BS_CHECKBOX = 0x0001;
inline constexpr ULONG BS_AUTOCHECKBOX = 0x0002;
inline constexpr ULONG BS_RADIOBUTTON = 0x0003;
inline constexpr ULONG BS_AUTORADIOBUTTON = 0x0004;
inline constexpr ULONG BS_PRIMARYSTYLES = 0x000F;
inline constexpr ULONG BS_DEFAULT = 0x0400; // the push button that Enter presses

// The check state: mp1 of BM_SETCHECK, the result of BM_QUERYCHECK.
inline constexpr ULONG BM_QUERYCHECK = 0x0124;
// mp1 1 checks, 0 unchecks; returns the previous state. The group is left as it is.
inline constexpr ULONG BM_SETCHECK = 0x0125;
