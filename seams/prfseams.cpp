// The profile service's test seam, installed into its extension point.
#include "platform/prf/internal/prfextend.h"
#include "seams/prftest.h"

#include <mutex>

namespace {

// Runs a test's hook just before the profile's rename; one mutex guards both setting and running
// it.
std::mutex g_mutex;
PrfBeforeRenameHook g_beforeRename;

void BeforeRename(const char* pszTempName, const char* pszFileName)
{
    // Held during the call, so a hook must not set another: that would deadlock.
    std::lock_guard lock(g_mutex);
    if (g_beforeRename)
        g_beforeRename(pszTempName, pszFileName);
}

const bool g_installed = [] {
    prf::Extensions().beforeRename = BeforeRename;
    return true;
}();

} // namespace

void PrfSetBeforeRenameHook(PrfBeforeRenameHook hook)
{
    std::lock_guard lock(g_mutex);
    g_beforeRename = std::move(hook);
}
