// Device handles, reads, writes and serial-driver requests, over POSIX.
// Handles come from the layer's own table: a closed handle's number is never issued again, and
// closing a handle wakes a DosRead that waits on it in another thread.
#pragma once

#include "platform/dos/doserror.h"

// DosOpen open flags and mode.
inline constexpr ULONG FILE_NORMAL = 0x0000;
inline constexpr ULONG OPEN_ACTION_FAIL_IF_EXISTS = 0x0000;
inline constexpr ULONG OPEN_ACTION_OPEN_IF_EXISTS = 0x0001;
inline constexpr ULONG OPEN_ACTION_REPLACE_IF_EXISTS = 0x0002;
inline constexpr ULONG OPEN_ACTION_FAIL_IF_NEW = 0x0000;
inline constexpr ULONG OPEN_ACTION_CREATE_IF_NEW = 0x0010;
inline constexpr ULONG OPEN_ACCESS_READONLY = 0x0000;
inline constexpr ULONG OPEN_ACCESS_WRITEONLY = 0x0001;
inline constexpr ULONG OPEN_ACCESS_READWRITE = 0x0002;
inline constexpr ULONG OPEN_SHARE_DENYREADWRITE = 0x0010;
inline constexpr ULONG OPEN_SHARE_DENYWRITE = 0x0020;
inline constexpr ULONG OPEN_SHARE_DENYREAD = 0x0030;
inline constexpr ULONG OPEN_SHARE_DENYNONE = 0x0040;

// DosOpen's reported action.
inline constexpr ULONG FILE_EXISTED = 1;
inline constexpr ULONG FILE_CREATED = 2;

// DosQueryHType types; HANDTYPE_NETWORK is a flag beside the type.
inline constexpr ULONG HANDTYPE_FILE = 0x0000;
inline constexpr ULONG HANDTYPE_DEVICE = 0x0001;
inline constexpr ULONG HANDTYPE_PIPE = 0x0002;
inline constexpr ULONG HANDTYPE_NETWORK = 0x8000;

// DosDevIOCtl categories and functions.
inline constexpr ULONG IOCTL_ASYNC = 0x0001;
inline constexpr ULONG IOCTL_GENERAL = 0x000B;
inline constexpr ULONG ASYNC_SETLINECTRL = 0x0042;
inline constexpr ULONG ASYNC_EXTSETBAUDRATE = 0x0043;
inline constexpr ULONG ASYNC_SETBREAKOFF = 0x0045;
inline constexpr ULONG ASYNC_SETBREAKON = 0x004B;
inline constexpr ULONG ASYNC_SETDCBINFO = 0x0053;
inline constexpr ULONG ASYNC_EXTGETBAUDRATE = 0x0063;
inline constexpr ULONG ASYNC_GETMODEMINPUT = 0x0067; // data: the modem status byte
// Data: USHORT bytes written and not yet gone out of the port, USHORT the queue's size (0xFFFF:
// not known).
inline constexpr ULONG ASYNC_GETOUTQUECOUNT = 0x0069;
inline constexpr ULONG ASYNC_GETDCBINFO = 0x0073;
inline constexpr ULONG DEV_FLUSHINPUT = 0x0001;
inline constexpr ULONG DEV_FLUSHOUTPUT = 0x0002;

// Device control block bits.
inline constexpr BYTE MODE_DTR_CONTROL = 0x01;
inline constexpr BYTE MODE_CTS_HANDSHAKE = 0x08;
inline constexpr BYTE MODE_RTS_CONTROL = 0x40;
inline constexpr BYTE MODE_RTS_HANDSHAKE = 0x80;
inline constexpr BYTE MODE_TRANSMIT_TOGGLE = 0xC0;
inline constexpr BYTE MODE_NO_WRITE_TIMEOUT = 0x01;
inline constexpr BYTE MODE_READ_TIMEOUT = 0x02;
inline constexpr BYTE MODE_WAIT_READ_TIMEOUT = 0x04;
inline constexpr BYTE MODE_NOWAIT_READ_TIMEOUT = 0x06;

// The modem status byte of ASYNC_GETMODEMINPUT: the input lines that are on.
inline constexpr BYTE CTS_ON = 0x10;
inline constexpr BYTE DSR_ON = 0x20;
inline constexpr BYTE RI_ON = 0x40;
inline constexpr BYTE DCD_ON = 0x80;

#pragma pack(push, 1)
struct DCBINFO {
    USHORT usWriteTimeout;
    USHORT usReadTimeout;
    BYTE fbCtlHndShake;
    BYTE fbFlowReplace;
    BYTE fbTimeout;
    BYTE bErrorReplacementChar;
    BYTE bBreakReplacementChar;
    BYTE bXONChar;
    BYTE bXOFFChar;
};
#pragma pack(pop)
static_assert(sizeof(DCBINFO) == 11);

// Opens a file or device. A name "COMn" (any case) is /dev/ttyS(n-1), a name with '/' a path,
// any other name /dev/NAME. OPEN_SHARE_DENYREADWRITE opens exclusively: a second open of the
// same device, by this process or another, fails, and so does the open of a port that another
// program marked exclusive or holds a UUCP lock file of (/run/lock/LCK..ttyUSB0); the open takes
// that lock itself where the directory lets it. Returns 0 and the handle, or an error number:
// ERROR_SHARING_VIOLATION for a device in use, ERROR_ACCESS_DENIED, ERROR_OPEN_FAILED or
// ERROR_PATH_NOT_FOUND for a missing one.
APIRET DosOpen(PCSZ pszFileName, PHFILE phf, PULONG pulAction, ULONG cbFile, ULONG ulAttribute,
    ULONG fsOpenFlags, ULONG fsOpenMode, PVOID peaop2);

// The group whose members may read and write the device's node (named as for DosOpen), and
// whether this process is one of them. Returns 0, ERROR_FILE_NOT_FOUND for a node that is not
// there, ERROR_ACCESS_DENIED when the node's group may not read and write it, or
// ERROR_BUFFER_OVERFLOW when the name does not fit cbGroup bytes; *pfMember is then unchanged.
APIRET DosQueryDeviceGroup(PCSZ pszName, PSZ pszGroup, ULONG cbGroup, BOOL* pfMember);

// Closes the handle; a DosRead waiting on it in another thread fails at once. Output the line
// has not sent gets a short time (half a second) to drain and is then discarded.
APIRET DosClose(HFILE hFile);

// Gives up what this process holds of the devices it opened exclusively: clears their exclusive
// flags and removes their lock files, leaving the handles open. For every way out of the
// process: it runs by itself at exit(), and a signal handler may call it (async-signal-safe).
void DosReleaseDeviceLocks();

// Pelmar's own: the count of received bytes a device had to drop before its first read (a
// network port's data that came while it was being opened, beyond what it keeps), which is
// forgotten with the answer.
APIRET DosQueryLostInput(HFILE hFile, PULONG pcbLost);

// The handle's type (HANDTYPE_*) and device attribute word.
APIRET DosQueryHType(HFILE hFile, PULONG pType, PULONG pAttr);

// Reads at most cbRead bytes. On a serial device it waits as the device control block says
// (wait-for-something: until a byte is there or the read time-out ends, then 0 bytes).
// A hang-up or a closed handle is an error, never 0 bytes.
APIRET DosRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual);

// Writes all bytes, waiting at most the write time-out; *pcbActual is the count written.
// A pipe or socket whose reader has gone fails with ERROR_BROKEN_PIPE (the window system
// ignores SIGPIPE, which would otherwise end the process).
APIRET DosWrite(HFILE hFile, const void* pBuffer, ULONG cbWrite, PULONG pcbActual);

// A device request of category 0x01 (serial driver) or 0x0B (general) with its parameter and
// data packets. Returns 0 or an error number; unknown requests fail with ERROR_BAD_COMMAND.
APIRET DosDevIOCtl(HFILE hDevice, ULONG category, ULONG function, PVOID pParams, ULONG cbParmLenMax,
    PULONG pcbParmLen, PVOID pData, ULONG cbDataLenMax, PULONG pcbDataLen);
