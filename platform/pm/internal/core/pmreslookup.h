// The resources the program handed over, as the layer looks them up. Internal to platform/pm;
// the program hands them over through pmres.h and pmdlgtemplate.h.
#pragma once

#include "platform/pm/pmdlgtemplate.h"
#include "platform/pm/pmres.h"

namespace pm {

// The resource with that id, nullptr when there is none. Any thread.
// Locking: takes the resource table's lock.
const MENURES* MenuResource(ULONG id);
const ACCELTABLERES* AccelResource(ULONG id);
const ICONRES* IconResource(ULONG id);
const DLGTEMPLATERES* DialogResource(ULONG id);

// The entry of accelerator table idTable that a key-down WM_CHAR with flags fs, character ch
// and virtual key vk matches, or nullptr.
// Locking: takes the resource table's lock.
const ACCELRES* MatchAccelerator(ULONG idTable, USHORT fs, USHORT ch, USHORT vk);

// Frees what resource loading kept (menus, accelerator tables, icons, dialog templates).
// Locking: takes the resource table's lock.
void ClearResources();

} // namespace pm
