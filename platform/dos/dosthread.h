// Threads and sleeping, over POSIX threads.
#pragma once

#include "platform/dos/doserror.h"

inline constexpr APIRET ERROR_THREAD_NOT_TERMINATED = 294;

inline constexpr ULONG DCWW_WAIT = 0;
inline constexpr ULONG DCWW_NOWAIT = 1;

inline constexpr ULONG PRTYS_PROCESS = 0;
inline constexpr ULONG PRTYS_PROCESSTREE = 1;
inline constexpr ULONG PRTYS_THREAD = 2;
inline constexpr ULONG PRTYC_NOCHANGE = 0;
inline constexpr ULONG PRTYC_IDLETIME = 1;
inline constexpr ULONG PRTYC_REGULAR = 2;
inline constexpr ULONG PRTYC_TIMECRITICAL = 3;

using PFNTHREAD = void (*)(void* pArg);

// Starts a thread running pfn(pArg) with at least cbStack bytes of stack (never less than the
// layer's minimum, as Linux needs far more than small stacks). Returns its id, or (TID)-1.
TID BeginThread(PFNTHREAD pfn, ULONG cbStack, void* pArg);

// Changes a thread's priority (id 0: the calling thread). Raising it without the privilege
// fails with an error number and changes nothing.
APIRET DosSetPriority(ULONG ulScope, ULONG ulClass, LONG lDelta, ULONG ulID);

// Waits (DCWW_WAIT) until the thread has ended; a thread that already ended returns at once.
// With DCWW_NOWAIT a running thread gives ERROR_THREAD_NOT_TERMINATED. An id that was never
// issued fails with ERROR_INVALID_THREADID.
APIRET DosWaitThread(PTID ptid, ULONG ulWait);

// Sleeps for the given milliseconds.
APIRET DosSleep(ULONG msec);
