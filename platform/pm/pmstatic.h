// The static control (WC_STATIC): text, icon and group box, and the text alignment flags.
#pragma once

#include "platform/os2def.h"

inline constexpr PCSZ WC_STATIC = "#5";

// The kind of static control, in the low bits of the style.
inline constexpr ULONG SS_TEXT = 0x0001;
inline constexpr ULONG SS_GROUPBOX = 0x0002;
inline constexpr ULONG SS_ICON = 0x0003; // the text names the icon resource: "#1"

// Alignment of a static text in its rectangle.
inline constexpr ULONG DT_LEFT = 0x0000;
inline constexpr ULONG DT_TOP = 0x0000;
inline constexpr ULONG DT_CENTER = 0x0100;
inline constexpr ULONG DT_RIGHT = 0x0200;
inline constexpr ULONG DT_VCENTER = 0x0400;
inline constexpr ULONG DT_BOTTOM = 0x0800;
inline constexpr ULONG DT_WORDBREAK = 0x4000;
