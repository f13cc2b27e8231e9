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
// cchBufferMax - 1 characters and a NUL; a block reads as its bytes up to the first NUL.
// Returns the length copied including the NUL.
ULONG PrfQueryProfileString(
    HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszDefault, PVOID pBuffer, ULONG cchBufferMax);

// Sets *pulDataLength to the size of the stored value (a string's includes its NUL). Returns
// FALSE for a missing key.
BOOL PrfQueryProfileSize(HINI hini, PCSZ pszApp, PCSZ pszKey, PULONG pulDataLength);

// Copies a stored byte block and sets *pulBufferLength to its length (pBuffer null: the length
// only). Returns FALSE for a missing key, a value larger than the buffer, or a value the file
// holds as text: a string where a block belongs (a hand-edited "9600") is no block.
BOOL PrfQueryProfileData(
    HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pBuffer, PULONG pulBufferLength);

// Stores a string (nullptr deletes the key).
BOOL PrfWriteProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszData);

// Stores a byte block of cbData bytes (nullptr deletes the key).
BOOL PrfWriteProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, const void* pData, ULONG cbData);
