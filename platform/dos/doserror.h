// Error numbers returned by the Control Program services.
#pragma once

#include "platform/os2def.h"

inline constexpr APIRET NO_ERROR = 0;
inline constexpr APIRET ERROR_INVALID_FUNCTION = 1;
inline constexpr APIRET ERROR_FILE_NOT_FOUND = 2;
inline constexpr APIRET ERROR_PATH_NOT_FOUND = 3;
inline constexpr APIRET ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr APIRET ERROR_ACCESS_DENIED = 5;
inline constexpr APIRET ERROR_INVALID_HANDLE = 6;
inline constexpr APIRET ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr APIRET ERROR_NO_MORE_FILES = 18;
inline constexpr APIRET ERROR_NOT_READY = 21;
inline constexpr APIRET ERROR_BAD_COMMAND = 22;
inline constexpr APIRET ERROR_WRITE_FAULT = 29;
inline constexpr APIRET ERROR_READ_FAULT = 30;
inline constexpr APIRET ERROR_GEN_FAILURE = 31;
inline constexpr APIRET ERROR_SHARING_VIOLATION = 32;
inline constexpr APIRET ERROR_NOT_SUPPORTED = 50;
inline constexpr APIRET ERROR_BAD_NETPATH = 53; // a host name that does not resolve
inline constexpr APIRET ERROR_BAD_NET_RESP = 58; // a server that does not speak the protocol
inline constexpr APIRET ERROR_INVALID_PARAMETER = 87;
inline constexpr APIRET ERROR_INTERRUPT = 95; // the program is ending
inline constexpr APIRET ERROR_BROKEN_PIPE = 109;
inline constexpr APIRET ERROR_OPEN_FAILED = 110;
inline constexpr APIRET ERROR_BUFFER_OVERFLOW = 111;
inline constexpr APIRET ERROR_DISK_FULL = 112;
inline constexpr APIRET ERROR_INVALID_NAME = 123;
inline constexpr APIRET ERROR_INVALID_LEVEL = 124;
inline constexpr APIRET ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr APIRET ERROR_DIRECTORY = 267; // a directory where a file or device was wanted
inline constexpr APIRET ERROR_INVALID_THREADID = 309;
inline constexpr APIRET ERROR_TIMEOUT = 640;
inline constexpr APIRET ERROR_NOT_SAME_DEVICE = 17;
inline constexpr APIRET ERROR_SEEK_ON_DEVICE = 132;
inline constexpr APIRET ERROR_NEGATIVE_SEEK = 131;
// Network ports; the platform has no numbers of its own for these.
inline constexpr APIRET ERROR_CONNECTION_REFUSED = 1225;
inline constexpr APIRET ERROR_NETWORK_UNREACHABLE = 1231;
inline constexpr APIRET ERROR_HOST_UNREACHABLE = 1232;
inline constexpr APIRET ERROR_CONNECTION_CLOSED = 1226; // the server closed it at once
inline constexpr APIRET ERROR_CONNECTION_RESET = 1236; // the server reset it
inline constexpr APIRET ERROR_NOT_TELNET = 1237; // connected, but nothing of Telnet came
inline constexpr APIRET ERROR_NAME_SERVER_TIMEOUT = 1238; // the resolver took too long
