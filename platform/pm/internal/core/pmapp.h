// The application behind the window system, inside the layer. Internal to platform/pm.
#pragma once

#include <string>

namespace pm {

// The name of the running program file, without its directory. Any thread.
std::string ProgramFileName();

} // namespace pm
