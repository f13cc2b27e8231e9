// The profile service: named applications holding keys, each a string or a byte block, kept
// in a readable text file. Window thread only.
#pragma once

#include "platform/os2def.h"

// Reads the whole file into memory; a missing file is created empty. Returns 0 when the file
// can be neither read nor created.
HINI PrfOpenProfile(HAB hab, PCSZ pszFileName);

// Writes the profile back when it changed (temporary file, fsync, rename) and frees it.
// Returns FALSE when the write-back failed; the old file is then left as it was.
BOOL PrfCloseProfile(HINI hini);

// Copies the string value (or pszDefault when the key is missing) into pBuffer, cut to
// cchBufferMax - 1 characters and a NUL. Returns the length copied including the NUL.
ULONG PrfQueryProfileString(
    HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszDefault, PVOID pBuffer, ULONG cchBufferMax);

// Copies a stored value's bytes (a string's bytes include its NUL) and sets *pulBufferLength to
// the stored length. Returns FALSE for a missing key or a value larger than the buffer.
BOOL PrfQueryProfileData(
    HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pBuffer, PULONG pulBufferLength);

// Stores a string (nullptr deletes the key).
BOOL PrfWriteProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszData);

// Stores a byte block of cbData bytes (nullptr deletes the key).
BOOL PrfWriteProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, const void* pData, ULONG cbData);
