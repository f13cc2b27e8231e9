/*
 * Maps handle numbers, counted up from 1, to shared device references under one mutex. Find hands
 * out a reference of its own, so a device removed during a call lives until that call lets go.
 */
#include "platform/dos/internal/devices/doshandle.h"

#include <mutex>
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

HFILE Add(Ref device)
{
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    HFILE h = table.hNext++;
    table.handles.emplace(h, std::move(device));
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
    // Declared outside the locked block so that Close, and the destructor if this is the last
    // reference, run with the table unlocked.
    Ref device;
    {
        Table& table = TheTable();
        std::lock_guard lock(table.mutex);
        auto it = table.handles.find(hFile);
        if (it == table.handles.end())
            return false;
        device = std::move(it->second);
        table.handles.erase(it);
    }
    device->Close();
    return true;
}

} // namespace doshandle
