// The file dialog: the platform's own (the desktop's, where one is set up; Qt's otherwise),
// modal, for choosing a file to open or to write. Window thread only.
#pragma once

#include "platform/os2def.h"

inline constexpr ULONG CCHMAXPATH = 260;
// The file dialog's path buffer: the longest path the system opens (PATH_MAX), its NUL
// included. A path of CCHMAXPATH bytes or more is an ordinary path here.
inline constexpr ULONG CCHMAXFILEDLGPATH = 4096;

// FILEDLG fl.
inline constexpr ULONG FDS_OPEN_DIALOG = 0x0100;
inline constexpr ULONG FDS_SAVEAS_DIALOG = 0x0200;
inline constexpr ULONG FDS_NOOVERWRITEPROMPT = 0x1000; // the layer's own: the file is appended to

struct FILEDLG {
    ULONG cbSize; // sizeof(FILEDLG)
    ULONG fl; // FDS_*
    LONG lReturn; // out: DID_OK when a file was chosen, else DID_CANCEL
    PCSZ pszTitle; // code page 437
    const PCSZ* papszITypeList; // the file types offered, null-terminated ("Text (*.txt)",
                                // code page 437), or nullptr for every file
    ULONG ulIType; // in: the type offered first; out: the type the user had chosen
    CHAR szFullFile[CCHMAXFILEDLGPATH]; // in: the name or path proposed; out: the path
                                        // chosen, as the file system's bytes
};
using PFILEDLG = FILEDLG*;

// Runs the dialog in a nested loop (posted messages and paints keep flowing) and fills in
// lReturn, ulIType and szFullFile. A chosen path that does not fit szFullFile (which the system
// would not open either) counts as no choice. When the program is ending (an end signal), the
// dialog is closed, or not shown at all, and lReturn is DID_CANCEL. FALSE, with *pfild
// unchanged, when the dialog cannot run (a bad cbSize, no window system).
BOOL WinFileDlg(HWND hwndParent, HWND hwndOwner, PFILEDLG pfild);
