// The frame window (WC_FRAME): creation flags, the ids of its parts, its creation data.
#pragma once

#include "platform/os2def.h"

// System window classes are named the way the window system names them.
inline constexpr PCSZ WC_FRAME = "#1";

inline constexpr ULONG FID_SYSMENU = 0x8002;
inline constexpr ULONG FID_TITLEBAR = 0x8003;
inline constexpr ULONG FID_MINMAX = 0x8004;
inline constexpr ULONG FID_MENU = 0x8005;
inline constexpr ULONG FID_VERTSCROLL = 0x8006;
inline constexpr ULONG FID_HORZSCROLL = 0x8007;
inline constexpr ULONG FID_CLIENT = 0x8008;
// The layer's own: a child of the frame with this id is placed under the horizontal scroll bar,
// across the whole width, one row high (a status line).
inline constexpr ULONG FID_STATUSLINE = 0x8010;
// The layer's own: a child of the frame with this id is placed under the horizontal scroll bar
// and above the status line, across the whole width, as high as it was created (a find bar).
inline constexpr ULONG FID_FINDBAR = 0x8011;

// The layer's own message: a wheel turned with Ctrl held over the client. The frame sends it
// to the client instead of turning a scroll bar. mp1: the turn in eighths of a degree, 120 a
// notch, positive away from the user (signed, low 16 bits); mp2: the KC_SHIFT, KC_CTRL and
// KC_ALT keys held.
inline constexpr ULONG WM_MOUSEWHEEL = 0x0FE0;

inline constexpr ULONG FCF_TITLEBAR = 0x0001;
inline constexpr ULONG FCF_SYSMENU = 0x0002;
inline constexpr ULONG FCF_MENU = 0x0004;
inline constexpr ULONG FCF_SIZEBORDER = 0x0008;
inline constexpr ULONG FCF_MINBUTTON = 0x0010;
inline constexpr ULONG FCF_MAXBUTTON = 0x0020;
inline constexpr ULONG FCF_MINMAX = FCF_MINBUTTON | FCF_MAXBUTTON;
inline constexpr ULONG FCF_VERTSCROLL = 0x0040;
inline constexpr ULONG FCF_HORZSCROLL = 0x0080;
inline constexpr ULONG FCF_SHELLPOSITION = 0x0400;
inline constexpr ULONG FCF_TASKLIST = 0x0800;
inline constexpr ULONG FCF_ICON = 0x4000;
inline constexpr ULONG FCF_ACCELTABLE = 0x8000;
inline constexpr ULONG FCF_STANDARD = 0xCC3F;

#pragma pack(push, 1)
struct FRAMECDATA {
    USHORT cb;
    ULONG flCreateFlags;
    USHORT hmodResources;
    USHORT idResources;
};
#pragma pack(pop)
static_assert(sizeof(FRAMECDATA) == 10);
