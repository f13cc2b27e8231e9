// The entry field (WC_ENTRYFIELD): one line of editable text that scrolls as it grows. Its
// window text is its contents, in code page 437; by default it takes 4095 characters.
#pragma once

#include "platform/os2def.h"

inline constexpr PCSZ WC_ENTRYFIELD = "#6";

inline constexpr ULONG ES_LEFT = 0x0000;
inline constexpr ULONG ES_CENTER = 0x0001;
inline constexpr ULONG ES_RIGHT = 0x0002;
inline constexpr ULONG ES_AUTOSCROLL = 0x0004;
inline constexpr ULONG ES_MARGIN = 0x0008; // a border around the text
inline constexpr ULONG ES_READONLY = 0x0020;
inline constexpr ULONG ES_UNREADABLE = 0x0080; // shows stars for the characters

// mp1 MPFROM2SHORT(first, limit): selects the characters from first up to, not including,
// limit (0xFFFF: to the end). Also understood by a combo box for its entry field. Returns TRUE.
inline constexpr ULONG EM_SETSEL = 0x0142;
// mp1: the most characters the field takes. Returns TRUE.
inline constexpr ULONG EM_SETTEXTLIMIT = 0x0143;
// The layer's own: the place of the first character of the field's text that code page 437 has
// no byte for (its window text shows '?' there) plus one, or 0 when every character has a byte.
inline constexpr ULONG EM_QUERYFOREIGNCHAR = 0x0150;

// The longest text an entry field takes unless told otherwise: a whole Linux path name.
inline constexpr ULONG CCH_ENTRYFIELD_DEFAULT = 4095;
