// The combo box (WC_COMBOBOX): an entry field with a drop-down list under it. Its window text
// is the entry field's text. Its rectangle in a template holds the entry field at the top and
// the room for the opened list below it.
#pragma once

#include "platform/os2def.h"

inline constexpr PCSZ WC_COMBOBOX = "#2";

inline constexpr ULONG CBS_DROPDOWN = 0x0002; // editable entry field with a drop-down list
inline constexpr ULONG CBS_DROPDOWNLIST = 0x0004; // the list only, nothing typed

// List messages. LM_INSERTITEM: mp1 the index, LIT_END, LIT_SORTASCENDING or
// LIT_SORTDESCENDING; mp2 the text. Returns the index it got, or LIT_ERROR.
inline constexpr ULONG LM_QUERYITEMCOUNT = 0x0160;
inline constexpr ULONG LM_INSERTITEM = 0x0161;
// mp1 MPFROM2SHORT(index, buffer size), mp2 the buffer. Returns the length copied.
inline constexpr ULONG LM_QUERYITEMTEXT = 0x0168;
inline constexpr ULONG LM_DELETEALL = 0x016E;
// The index of the list entry shown, or LIT_NONE. mp1 LIT_FIRST.
inline constexpr ULONG LM_QUERYSELECTION = 0x0165;
// While CBN_SHOWLIST is handled: mp1 the index of the entry that the opening list highlights
// (LIT_NONE: none), mp2 TRUE. The entry field keeps its text.
inline constexpr ULONG LM_SELECTITEM = 0x0164;

// Notification codes, sent to the owner as WM_CONTROL with mp1 MPFROM2SHORT(id, code) and mp2
// the combo box. CBN_LBSELECT: the user picked an entry of the list (after the entry field
// took its text, so that the owner may put another one there).
inline constexpr USHORT CBN_LBSELECT = 4;
// The list is about to open; it highlights the entry of the field's text unless the owner
// names another with LM_SELECTITEM.
inline constexpr USHORT CBN_SHOWLIST = 3;

inline constexpr SHORT LIT_END = -1;
inline constexpr SHORT LIT_SORTASCENDING = -2;
inline constexpr SHORT LIT_SORTDESCENDING = -3;
inline constexpr SHORT LIT_ERROR = -3;
inline constexpr SHORT LIT_NONE = -1;
inline constexpr SHORT LIT_FIRST = -1;
