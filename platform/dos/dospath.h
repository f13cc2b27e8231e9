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
// pszPathOrName, separated by ':' as in PATH (or of the environment variable so named with
// SEARCH_ENVIRONMENT); empty elements are skipped. Writes the full name into pBuf. Not found is
// ERROR_FILE_NOT_FOUND; a name that does not fit is ERROR_BUFFER_OVERFLOW, never a cut name.
APIRET DosSearchPath(ULONG flag, PCSZ pszPathOrName, PCSZ pszFilename, PBYTE pBuf, ULONG cbBuf);

// Finds the entry named by pszFileName (taken literally: no wildcards). Directories match only
// with FILE_DIRECTORY in flAttribute. A missing entry is ERROR_NO_MORE_FILES, a missing
// directory ERROR_PATH_NOT_FOUND, a name too long ERROR_FILENAME_EXCED_RANGE. With
// *phdir HDIR_CREATE a new handle is returned for DosFindClose.
APIRET DosFindFirst(PCSZ pszFileName, HDIR* phdir, ULONG flAttribute, PVOID pfindbuf, ULONG cbBuf,
    PULONG pcFileNames, ULONG ulInfoLevel);
APIRET DosFindClose(HDIR hDir);

inline constexpr APIRET ERROR_ENVVAR_NOT_FOUND = 203;

// The value of an environment variable; ERROR_ENVVAR_NOT_FOUND when it is not set.
APIRET DosScanEnv(PCSZ pszName, PCSZ* ppszValue);

// Whether the calling user may write into (for a directory: create files in) the existing
// entry: NO_ERROR, or ERROR_ACCESS_DENIED (a read-only file system included), or
// ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND when it is not there.
APIRET DosQueryPathWritable(PCSZ pszPath);

// Creates a directory (permissions 0777 less the umask); pEABuf must be nullptr. An existing
// entry of that name is ERROR_ACCESS_DENIED, a missing parent ERROR_PATH_NOT_FOUND.
APIRET DosCreateDir(PCSZ pszDirName, PVOID pEABuf);
