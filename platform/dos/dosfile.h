// Files beside the device: moving the file pointer, writing the file out to the disk, renaming
// and deleting, and whether an open file still has a name. Any thread.
#pragma once

#include "platform/os2def.h"

// DosSetFilePtr methods.
inline constexpr ULONG FILE_BEGIN = 0;
inline constexpr ULONG FILE_CURRENT = 1;
inline constexpr ULONG FILE_END = 2;

// Moves the file pointer of a regular file by lOffset from the method's origin; the new
// position goes to *pulNew (when given). ERROR_INVALID_HANDLE for a bad handle,
// ERROR_SEEK_ON_DEVICE for a device or pipe, ERROR_NEGATIVE_SEEK before the start.
APIRET DosSetFilePtr(HFILE hFile, LONG lOffset, ULONG ulMethod, PULONG pulNew);

// Writes what the system holds of the file out to the disk (fsync). 0 or ERROR_WRITE_FAULT.
APIRET DosResetBuffer(HFILE hFile);

// Renames pszOld to pszNew, replacing a file of that name in one step. ERROR_ACCESS_DENIED,
// ERROR_PATH_NOT_FOUND, ERROR_FILE_NOT_FOUND, ERROR_NOT_SAME_DEVICE or ERROR_WRITE_FAULT.
APIRET DosMove(PCSZ pszOld, PCSZ pszNew);

// Removes a file. ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND or ERROR_ACCESS_DENIED.
APIRET DosDelete(PCSZ pszFile);

// Whether the open file has lost its last name (deleted, or its folder removed) while it was
// open: writes to it still succeed, but nobody will find them. ERROR_INVALID_HANDLE for a bad
// handle; *pfGone is unchanged then.
APIRET DosQueryFileGone(HFILE hFile, BOOL* pfGone);
