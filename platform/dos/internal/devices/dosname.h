// Device names as DosOpen takes them. Internal to the layer.
#pragma once

#include <string>

namespace dosname {

// The path of a local device: "COMn" (any case) is /dev/ttyS(n-1), a name with '/' a path, any
// other name /dev/NAME.
std::string DevicePath(const char* pszName);

} // namespace dosname
