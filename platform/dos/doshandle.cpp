#include "platform/dos/doshandle.h"

#include "platform/dos/dossys.h"

#include <sys/ioctl.h>
#include <unordered_map>

namespace doshandle {

namespace {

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

Handle::Handle(int fdIn, int wakeFdIn, int settingsFdIn, ULONG typeIn, bool isTtyIn,
    bool exclusiveIn, std::string sysfsDirIn)
    : fd(fdIn)
    , wakeFd(wakeFdIn)
    , settingsFd(settingsFdIn)
    , type(typeIn)
    , isTty(isTtyIn)
    , exclusive(exclusiveIn)
    , sysfsDir(std::move(sysfsDirIn))
{
}

Handle::~Handle()
{
    // A tty keeps TIOCEXCL after the last close, and the next opener would be refused.
    if (isTty && exclusive)
        dossys::Ioctl(fd, TIOCNXCL, nullptr);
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
