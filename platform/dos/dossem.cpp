// Event semaphores over a mutex and a condition variable, in a table of the layer's own handles.
#include "platform/dos/dossem.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

// The mutex guards cPosts, the number of posts since the last reset; any value but 0 means posted.
// A waiter holds this mutex only while it looks at the count, since the condition variable
// releases it during the wait.
struct EventSem {
    std::mutex mutex;
    std::condition_variable posted;
    ULONG cPosts = 0;
};

struct Table {
    std::mutex mutex;
    std::unordered_map<HEV, std::shared_ptr<EventSem>> sems;
    HEV hevNext = 1;
};

Table& TheTable()
{
    static Table* pTable = new Table; // never destroyed: a thread may wait while the process exits
    return *pTable;
}

// Hands out a shared pointer, so a semaphore that another thread closes meanwhile lives on until
// its last user lets go. The table's lock ends here, before the caller takes the semaphore's own,
// so a long wait on one handle never holds up the others.
std::shared_ptr<EventSem> Find(HEV hev)
{
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    const auto it = table.sems.find(hev);
    return it == table.sems.end() ? nullptr : it->second;
}

} // namespace

APIRET DosCreateEventSem(PCSZ pszName, PHEV phev, ULONG flAttr, BOOL fState)
{
    if (phev == nullptr || pszName != nullptr || flAttr != 0)
        return ERROR_INVALID_PARAMETER;
    auto sem = std::make_shared<EventSem>();
    sem->cPosts = fState ? 1 : 0;
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    *phev = table.hevNext++;
    table.sems.emplace(*phev, std::move(sem));
    return NO_ERROR;
}

APIRET DosPostEventSem(HEV hev)
{
    const auto sem = Find(hev);
    if (!sem)
        return ERROR_INVALID_HANDLE;
    std::lock_guard lock(sem->mutex);
    // Notifying ahead of the increment is fine because the mutex is held: a woken thread can't
    // test the count until this function has raised it and returned.
    sem->posted.notify_all();
    // The old count decides the answer: a first post finds 0 and succeeds, a second finds 1,
    // raises it to 2 and answers ERROR_ALREADY_POSTED.
    return sem->cPosts++ == 0 ? NO_ERROR : ERROR_ALREADY_POSTED;
}

APIRET DosResetEventSem(HEV hev, PULONG pulPostCt)
{
    const auto sem = Find(hev);
    if (!sem)
        return ERROR_INVALID_HANDLE;
    std::lock_guard lock(sem->mutex);
    if (pulPostCt)
        *pulPostCt = sem->cPosts;
    const ULONG cPosts = sem->cPosts;
    sem->cPosts = 0;
    return cPosts != 0 ? NO_ERROR : ERROR_ALREADY_RESET;
}

APIRET DosWaitEventSem(HEV hev, ULONG ulTimeout)
{
    const auto sem = Find(hev);
    if (!sem)
        return ERROR_INVALID_HANDLE;
    std::unique_lock lock(sem->mutex);
    // Tested before sleeping and after each wake-up, so a semaphore already posted returns at once
    // and a spurious wake-up goes back to waiting. Waiting leaves the count alone: the semaphore
    // stays posted until a reset.
    const auto isPosted = [&] { return sem->cPosts != 0; };
    if (ulTimeout == SEM_INDEFINITE_WAIT) {
        sem->posted.wait(lock, isPosted);
        return NO_ERROR;
    }
    // With SEM_IMMEDIATE_RETURN the time is 0, which makes this a plain test of the state.
    return sem->posted.wait_for(lock, std::chrono::milliseconds(ulTimeout), isPosted)
        ? NO_ERROR
        : ERROR_TIMEOUT;
}

APIRET DosCloseEventSem(HEV hev)
{
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    return table.sems.erase(hev) != 0 ? NO_ERROR : ERROR_INVALID_HANDLE;
}
