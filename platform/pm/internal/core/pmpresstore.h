// The presentation-parameter store inside the layer. Internal to platform/pm.
#pragma once

#include "platform/pm/pmpresparam.h"

#include <optional>
#include <string>

namespace pm {

struct Window;

// hwnd's value of parameter id, its own or inherited; nullopt when there is neither.
std::optional<std::string> FindPresParam(HWND hwnd, ULONG id);

// Takes the values of a PRESPARAMS block as w's own, without telling anybody (the window is
// being created). False when the block is malformed; w keeps what was read before the fault.
bool LoadPresParams(Window& w, const PRESPARAMS* pPresParams);

} // namespace pm
