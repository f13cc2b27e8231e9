// Event semaphores: a flag threads wait on until another thread posts it.
#pragma once

#include "platform/dos/doserror.h"

using HEV = LHANDLE;
using PHEV = HEV*;

inline constexpr APIRET ERROR_ALREADY_POSTED = 299;
inline constexpr APIRET ERROR_ALREADY_RESET = 300;
inline constexpr ULONG SEM_IMMEDIATE_RETURN = 0;
inline constexpr ULONG SEM_INDEFINITE_WAIT = 0xFFFFFFFF;

// Creates an unnamed event semaphore, posted when fState is TRUE (a name or attributes are not
// supported: ERROR_INVALID_PARAMETER). Returns 0 and the handle. Any thread.
APIRET DosCreateEventSem(PCSZ pszName, PHEV phev, ULONG flAttr, BOOL fState);

// Posts the semaphore, waking every waiter; ERROR_ALREADY_POSTED when it was posted. Any thread.
APIRET DosPostEventSem(HEV hev);

// Resets it and gives the number of posts since the last reset; ERROR_ALREADY_RESET when it was
// not posted. Any thread.
APIRET DosResetEventSem(HEV hev, PULONG pulPostCt);

// Waits until the semaphore is posted or ulTimeout milliseconds have passed (ERROR_TIMEOUT).
// Any thread.
APIRET DosWaitEventSem(HEV hev, ULONG ulTimeout);

// Frees the semaphore; its handle is not issued again. Any thread.
APIRET DosCloseEventSem(HEV hev);
