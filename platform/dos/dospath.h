// System values, path search, directory search and the environment.
// The directory separator is '/', there are no drive letters and programs have no suffix.
#pragma once

#include "platform/dos/doserror.h"

inline constexpr ULONG QSV_MAX_PATH_LENGTH = 1;

inline constexpr ULONG SEARCH_PATH = 0x0000;
inline constexpr ULONG SEARCH_CUR_DIRECTORY = 0x0001;
inline constexpr ULONG SEARCH_ENVIRONMENT = 0x0002;
inline constexpr ULONG SEARCH_IGNORENETERRS = 0x0004;

inline constexpr HDIR HDIR_SYSTEM = 1;
inline constexpr HDIR HDIR_CREATE = 0xFFFFFFFF;
inline constexpr ULONG FIL_STANDARD = 1;
inline constexpr ULONG FILE_DIRECTORY = 0x0010;

struct FILEFINDBUF3 {
    ULONG oNextEntryOffset;
    ULONG cbFile;
    ULONG cbFileAlloc;
    ULONG attrFile;
    UCHAR cchName;
    CHAR achName[256];
};

// Fills ulLast - ulFirst + 1 ULONG values starting at index ulFirst.
APIRET DosQuerySysInfo(ULONG ulFirst, ULONG ulLast, PVOID pBuf, ULONG cbBuf);

// Looks a file up: in the current directory (SEARCH_CUR_DIRECTORY), then in the directories of
// pszPathOrName, separated by ';' (or of the environment variable so named with
// SEARCH_ENVIRONMENT). Writes the full name into pBuf. A name that does not fit is
// ERROR_BUFFER_OVERFLOW, never a cut name.
APIRET DosSearchPath(ULONG flag, PCSZ pszPathOrName, PCSZ pszFilename, PBYTE pBuf, ULONG cbBuf);

// Finds the first entry matching pszFileSpec (no wildcards needed here).
APIRET DosFindFirst(PCSZ pszFileSpec, HDIR* phdir, ULONG flAttribute, PVOID pfindbuf,
                    ULONG cbBuf, PULONG pcFileNames, ULONG ulInfoLevel);
APIRET DosFindClose(HDIR hDir);

// The value of an environment variable.
APIRET DosScanEnv(PCSZ pszName, PCSZ* ppszValue);
