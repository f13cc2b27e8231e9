// Network ports: "rfc2217://HOST:PORT" (Telnet with the com-port option, RFC 2217) and
// "tcp://HOST:PORT" (raw bytes), HOST a name, an IPv4 address or an IPv6 address in brackets.
// Internal to the layer.
#pragma once

#include "platform/dos/internal/devices/dosdevbase.h"

#include <string>

namespace dosnet {

inline constexpr int CONNECT_BOUND_MS = 3000;

struct Name {
    bool fTelnet; // rfc2217://, else tcp://
    std::string strHost; // without brackets
    std::string strPort; // 1-65535 in decimal
};

// Whether the name begins with one of the two schemes (any case); such a name is never a path.
bool IsNetworkName(const char* pszName);

// Takes a network port name apart. False for one that is malformed: no host, a port that is
// no number from 1 to 65535, an IPv6 address without brackets, anything after the port.
bool ParseName(const char* pszName, Name& name);

// Resolves the host, connects and, for RFC 2217, agrees on the com-port option with the
// server, all within CONNECT_BOUND_MS; the window thread keeps painting meanwhile. Takes the
// two eventfds (closes them on failure). Returns 0 and the device, or ERROR_INVALID_NAME,
// ERROR_BAD_NETPATH (unknown host), ERROR_NAME_SERVER_TIMEOUT, ERROR_CONNECTION_REFUSED,
// ERROR_HOST_UNREACHABLE, ERROR_NETWORK_UNREACHABLE, ERROR_TIMEOUT (no connection), an error
// of the negotiation (NetDevice::Negotiate), ERROR_INTERRUPT (the program is ending) or
// another error number.
APIRET Open(const char* pszName, int wakeFd, int settingsFd, dosdev::Ref& device);

} // namespace dosnet
