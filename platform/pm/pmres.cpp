// Resources handed over by the program (menus, accelerator tables, icons, dialog templates) and
// the keys their accelerator tables match.
#include "platform/pm/internal/core/pmreslookup.h"

#include "platform/pm/pmkbd.h"

#include <cstring>
#include <map>
#include <mutex>

namespace pm {

namespace {

// Resources may be handed over before WinInitialize, so they live apart from the layer's
// state. The program calls these on the window thread only; the lock keeps a stray call
// from another thread from corrupting the tables.
struct Resources {
    std::mutex mutex;
    std::map<ULONG, const MENURES*> menus;
    std::map<ULONG, const ACCELTABLERES*> accels;
    std::map<ULONG, const ICONRES*> icons;
    std::map<ULONG, const DLGTEMPLATERES*> dialogs;
};

Resources& Res()
{
    static Resources r;
    return r;
}

template <typename T> const T* Lookup(std::map<ULONG, const T*>& table, ULONG id)
{
    std::lock_guard lock(Res().mutex);
    auto it = table.find(id);
    return it == table.end() ? nullptr : it->second;
}

template <typename T> BOOL Store(std::map<ULONG, const T*>& table, const T* p)
{
    if (!p)
        return FALSE;
    std::lock_guard lock(Res().mutex);
    table[p->idResource] = p;
    return TRUE;
}

bool Matches(const ACCELRES& a, USHORT fs, USHORT ch, USHORT vk)
{
    constexpr USHORT kShifts = AF_SHIFT | AF_CONTROL | AF_ALT;
    // KC_SHIFT, KC_CTRL and KC_ALT have the values of AF_SHIFT, AF_CONTROL and AF_ALT.
    if ((a.fs & kShifts) != (fs & kShifts))
        return false;
    if (a.fs & AF_VIRTUALKEY)
        return (fs & KC_VIRTUALKEY) && vk == a.key;
    if (a.fs & AF_SCANCODE)
        return false;
    return (fs & KC_CHAR) && ch == a.key;
}

} // namespace

const MENURES* MenuResource(ULONG id)
{
    return Lookup(Res().menus, id);
}
const ACCELTABLERES* AccelResource(ULONG id)
{
    return Lookup(Res().accels, id);
}
const ICONRES* IconResource(ULONG id)
{
    return Lookup(Res().icons, id);
}

const DLGTEMPLATERES* DialogResource(ULONG id)
{
    return Lookup(Res().dialogs, id);
}

void ClearResources()
{
    std::lock_guard lock(Res().mutex);
    Res().menus.clear();
    Res().accels.clear();
    Res().icons.clear();
    Res().dialogs.clear();
}

const ACCELRES* MatchAccelerator(ULONG idTable, USHORT fs, USHORT ch, USHORT vk)
{
    const ACCELTABLERES* table = AccelResource(idTable);
    if (!table || (fs & KC_KEYUP))
        return nullptr;
    for (ULONG i = 0; i < table->cEntries; ++i)
        if (Matches(table->pEntries[i], fs, ch, vk))
            return &table->pEntries[i];
    return nullptr;
}

} // namespace pm

BOOL PmAddMenu(const MENURES* pMenu)
{
    return pm::Store(pm::Res().menus, pMenu);
}
BOOL PmAddAccelTable(const ACCELTABLERES* pTable)
{
    return pm::Store(pm::Res().accels, pTable);
}
BOOL PmAddIcon(const ICONRES* pIcon)
{
    return pm::Store(pm::Res().icons, pIcon);
}

const ICONRES* PmQueryIcon(ULONG idResource)
{
    return pm::IconResource(idResource);
}

ULONG PmQueryIconPixel(const ICONRES* pIcon, ULONG x, ULONG y)
{
    if (!pIcon || x >= pIcon->cx || y >= pIcon->cy || !pIcon->ppszRows[y])
        return 0;
    // A short row is blank beyond its end.
    PCSZ row = pIcon->ppszRows[y];
    if (std::strlen(row) <= x)
        return 0;
    const char c = row[x];
    int index = -1;
    if (c >= '0' && c <= '9')
        index = c - '0';
    else if (c >= 'A' && c <= 'F')
        index = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
        index = c - 'a' + 10;
    return index < 0 ? 0 : 0xFF000000u | (pIcon->pPalette[index] & 0xFFFFFFu);
}

BOOL PmAddDialog(const DLGTEMPLATERES* pTemplate)
{
    return pm::Store(pm::Res().dialogs, pTemplate);
}
