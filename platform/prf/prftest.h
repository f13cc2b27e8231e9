// Test seam of the profile service: lets a test stop or break a write-back at its last step.
// Not used by the program itself.
#pragma once

#include "platform/os2def.h"

#include <functional>

// Called by PrfCloseProfile with the temporary file's name and the profile's name once the
// new contents are written and synced, just before the rename. An empty function removes it.
using PrfBeforeRenameHook = std::function<void(PCSZ pszTempName, PCSZ pszFileName)>;
void PrfSetBeforeRenameHook(PrfBeforeRenameHook hook);
