// Test seam of the profile service: lets a test stop or break a write-back at its last step.
// Only tests link it.
#pragma once

#include "platform/os2def.h"

#include <functional>

// Called by PrfCloseProfile with the temporary file's name and the profile's name once the
// new contents are written and synced, just before the rename, on the thread that writes. An
// empty function removes it; a hook that is running finishes first.
using PrfBeforeRenameHook = std::function<void(PCSZ pszTempName, PCSZ pszFileName)>;
void PrfSetBeforeRenameHook(PrfBeforeRenameHook hook);
