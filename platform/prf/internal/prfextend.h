// The points where a library linked beside the profile service may watch it, filled as the
// window system's are (platform/pm/internal/core/pmextend.h): from static initialisers, before
// main, and left alone afterwards. Internal to platform/prf and to the libraries built on it.
#pragma once

namespace prf {

struct Extension {
    // A profile's new contents are written to the temporary file and synced, and the rename
    // over the profile comes next. Called on the thread that writes the profile.
    void (*beforeRename)(const char* pszTempName, const char* pszFileName) = nullptr;
};

// The one table, constant-initialised.
Extension& Extensions();

} // namespace prf
