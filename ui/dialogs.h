// The program's dialog templates and the ids of their controls.
#pragma once

#include "platform/pm/pmdlgtemplate.h"

inline constexpr ULONG IDD_SETTINGS = 100;
inline constexpr ULONG IDD_ABOUT = 200;
inline constexpr ULONG IDD_HELP = 300;

// Controls of the settings dialog. A radio button's id follows from the value it stands for.
inline constexpr USHORT IDC_TITLE = 101;
inline constexpr USHORT IDC_DEVICE = 110;
inline constexpr USHORT IDC_INITSTRING = 111;
inline constexpr USHORT IDC_SPEED = 112;
inline constexpr USHORT IDC_DATABITS5 = 120; // 121, 122, 123: 6, 7, 8 data bits
inline constexpr USHORT IDC_PARITY_NONE = 130; // 131 ... 134: odd, even, mark, space
inline constexpr USHORT IDC_STOPBITS_1 = 140; // 141: one and a half, 142: two
inline constexpr USHORT IDC_CTS = 150;
inline constexpr USHORT IDC_RTS = 151;
inline constexpr USHORT IDC_EXTBUFFERING = 152;
inline constexpr USHORT IDC_RXTRIGGER_1 = 160; // 161, 162, 163: 4, 8, 14 characters
inline constexpr USHORT IDC_TXLOAD_1 = 164; // 165: 16 characters
inline constexpr USHORT IDC_ECHO = 170;
inline constexpr USHORT IDC_LFAFTERCR = 171;
inline constexpr USHORT IDC_LINES = 172;
inline constexpr USHORT IDC_WIDTH = 173;
inline constexpr USHORT IDC_KEEPHISTORY = 174; // command recall kept across runs
inline constexpr USHORT IDC_INITAFTERBREAK = 175; // the init string also after Esc's break

// A control without an id of its own.
inline constexpr USHORT IDC_NONE = USHORT(-1);

// The templates, handed to the window system with the other resources.
extern const DLGTEMPLATERES SETTINGS_DIALOG;
extern const DLGTEMPLATERES ABOUT_DIALOG;
extern const DLGTEMPLATERES HELP_DIALOG;

// The command keys dialog: a field for each of F5 to F12, in key order, and a button that puts
// the defaults back into the fields.
inline constexpr ULONG IDD_COMMANDKEYS = 400;
inline constexpr USHORT IDC_KEYLINE_F5 = 410; // 411 ... 417: F6 to F12
inline constexpr USHORT IDC_KEYDEFAULTS = 420;
extern const DLGTEMPLATERES COMMANDKEYS_DIALOG;
