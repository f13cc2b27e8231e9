#include "platform/dos/doshandle.h"

#include "platform/dos/dosclaim.h"
#include "platform/dos/dossys.h"
#include "platform/dos/dostty.h"

#include <unordered_map>

namespace doshandle {

namespace {

// Long enough for a command line at 2400 bit/s, short enough not to hold a restart.
constexpr int CLOSE_DRAIN_MS = 500;

struct Table {
    std::mutex mutex;
    std::unordered_map<HFILE, Ref> handles;
    HFILE hNext = 1;
};

// Never destroyed: a reader thread may still hold a handle while the process exits.
Table& TheTable()
{
    static Table* pTable = new Table;
    return *pTable;
}

} // namespace

Handle::Handle(int fdIn, int wakeFdIn, int settingsFdIn, ULONG typeIn, bool isTtyIn, int iClaimIn,
    std::string sysfsDirIn)
    : fd(fdIn)
    , wakeFd(wakeFdIn)
    , settingsFd(settingsFdIn)
    , type(typeIn)
    , isTty(isTtyIn)
    , iClaim(iClaimIn)
    , sysfsDir(std::move(sysfsDirIn))
{
}

Handle::~Handle()
{
    if (isTty)
        dostty::DrainOrDiscardOutput(fd, CLOSE_DRAIN_MS);
    // A tty keeps TIOCEXCL after the last close, and the next opener would be refused.
    if (iClaim >= 0)
        dosclaim::Release(iClaim);
    dossys::Close(fd);
    dossys::Close(wakeFd);
    dossys::Close(settingsFd);
}

HFILE Add(Ref handle)
{
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    HFILE h = table.hNext++;
    table.handles.emplace(h, std::move(handle));
    return h;
}

Ref Find(HFILE hFile)
{
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    auto it = table.handles.find(hFile);
    return it == table.handles.end() ? nullptr : it->second;
}

bool Remove(HFILE hFile)
{
    Ref handle;
    {
        Table& table = TheTable();
        std::lock_guard lock(table.mutex);
        auto it = table.handles.find(hFile);
        if (it == table.handles.end())
            return false;
        handle = std::move(it->second);
        table.handles.erase(it);
    }
    // Closing the descriptor would not end a read that waits on it in another thread (and its
    // number would be taken by the next open at once), so the waiters are woken instead; the
    // descriptor is closed when the last of them lets go of the handle.
    handle->closed = true;
    dossys::SignalEventFd(handle->wakeFd);
    return true;
}

} // namespace doshandle
