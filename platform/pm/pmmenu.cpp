// Pop-up menus over QMenu: one per loaded menu resource, kept by handle apart from the window
// table, each a child of its owner's widget so that it goes with the owner.
#include "platform/pm/pmmenu.h"

#include "platform/pm/internal/core/cp437.h"
#include "platform/pm/internal/core/pmreslookup.h"
#include "platform/pm/internal/core/pmtable.h"

#include <QAction>
#include <QMenu>

#include <map>

namespace pm {

namespace {

// Qt deletes the menu together with its owner's widget, which turns the QPointer null; FindMenu
// recognises a dead entry by that.
struct PopupMenu {
    QPointer<QMenu> menu;
    HWND hwndOwner = 0;
};

// Handles of their own range, never reused while the process runs, so that a menu handle is
// never taken for a window.
HWND g_nextMenu = 0x60000001u;

std::map<HWND, PopupMenu>& Menus()
{
    static std::map<HWND, PopupMenu> menus;
    return menus;
}

// Every call that takes a menu handle comes through here. Dead entries are dropped only when their
// handle is next looked up, and the pointer returned is good until the entry is erased.
PopupMenu* FindMenu(HWND hwndMenu)
{
    if (!OnWindowThread())
        return nullptr;
    auto it = Menus().find(hwndMenu);
    if (it == Menus().end())
        return nullptr;
    if (!it->second.menu) {
        Menus().erase(it); // gone with its owner
        return nullptr;
    }
    return &it->second;
}

// Matches the id that WinLoadMenu stored as the action's data; of duplicate ids the first wins.
// Separators carry no data, which reads as 0, so without the test they would answer to id 0.
QAction* FindItem(HWND hwndMenu, USHORT id)
{
    PopupMenu* p = FindMenu(hwndMenu);
    if (!p)
        return nullptr;
    for (QAction* action : p->menu->actions())
        if (!action->isSeparator() && action->data().toUInt() == id)
            return action;
    return nullptr;
}

} // namespace

} // namespace pm

using namespace pm;

HWND WinLoadMenu(HWND hwndOwner, HMODULE, ULONG idMenu)
{
    QWidget* owner = OnWindowThread() ? WidgetOf(hwndOwner) : nullptr;
    const MENURES* res = MenuResource(idMenu);
    if (!owner || !res)
        return 0;
    auto* menu = new QMenu(owner);
    menu->setObjectName(QStringLiteral("PmPopupMenu%1").arg(idMenu));
    const HWND hwndMenu = g_nextMenu++;
    for (ULONG i = 0; i < res->cItems; ++i) {
        const MENUITEMRES& item = res->pItems[i];
        if (!item.pszText) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(MnemonicText(item.pszText));
        action->setData(uint(item.id));
        // The owner is looked up when the item is chosen, not captured here, so a window named
        // later in WinPopupMenu gets the command. A menu no longer in the table posts nothing.
        QObject::connect(action, &QAction::triggered, menu, [hwndMenu, id = item.id] {
            if (PopupMenu* p = FindMenu(hwndMenu))
                WinPostMsg(
                    p->hwndOwner, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, FALSE));
        });
    }
    Menus()[hwndMenu] = PopupMenu { menu, hwndOwner };
    return hwndMenu;
}

// In a parent 200 pixels high, y = 0 becomes Qt's row 199 and y = 199 its row 0.
BOOL WinPopupMenu(
    HWND hwndParent, HWND hwndOwner, HWND hwndMenu, LONG x, LONG y, LONG idItem, ULONG fs)
{
    PopupMenu* p = FindMenu(hwndMenu);
    QWidget* parent = p ? WidgetOf(hwndParent) : nullptr;
    if (!parent)
        return FALSE;
    // The new owner is kept: a later call that passes 0 still sends the choice to it.
    if (hwndOwner)
        p->hwndOwner = hwndOwner;
    // PM's y counts pixel rows from the bottom edge.
    const QPoint at = parent->mapToGlobal(QPoint(x, parent->height() - 1 - y));
    // An unknown idItem gives null, and Qt then puts the menu's corner at the point as if the flag
    // were not set.
    QAction* item = (fs & PU_POSITIONONITEM) ? FindItem(hwndMenu, USHORT(idItem)) : nullptr;
    p->menu->popup(at, item);
    return TRUE;
}

BOOL WinIsMenuOpen(HWND hwndMenu)
{
    PopupMenu* p = FindMenu(hwndMenu);
    return p && p->menu->isVisible() ? TRUE : FALSE;
}

BOOL WinCheckMenuItem(HWND hwndMenu, USHORT id, BOOL fCheck)
{
    QAction* action = FindItem(hwndMenu, id);
    if (!action)
        return FALSE;
    // Qt ignores setChecked on an action that is not checkable. From here on Qt also flips the
    // mark itself when the item is chosen, before the command is posted.
    action->setCheckable(true);
    action->setChecked(fCheck != FALSE);
    return TRUE;
}

BOOL WinEnableMenuItem(HWND hwndMenu, USHORT id, BOOL fEnable)
{
    QAction* action = FindItem(hwndMenu, id);
    if (!action)
        return FALSE;
    action->setEnabled(fEnable != FALSE);
    return TRUE;
}

BOOL WinSetMenuItemText(HWND hwndMenu, USHORT id, PCSZ pszText)
{
    QAction* action = FindItem(hwndMenu, id);
    if (!action || !pszText)
        return FALSE;
    action->setText(MnemonicText(pszText));
    return TRUE;
}

BOOL WinIsMenuItemChecked(HWND hwndMenu, USHORT id)
{
    const QAction* action = FindItem(hwndMenu, id);
    return action && action->isChecked() ? TRUE : FALSE;
}

BOOL WinIsMenuItemEnabled(HWND hwndMenu, USHORT id)
{
    const QAction* action = FindItem(hwndMenu, id);
    return action && action->isEnabled() ? TRUE : FALSE;
}

BOOL WinDestroyMenu(HWND hwndMenu)
{
    PopupMenu* p = FindMenu(hwndMenu);
    if (!p)
        return FALSE;
    // p points into the map entry, so the QMenu has to be deleted before the entry is erased.
    delete p->menu.data();
    Menus().erase(hwndMenu);
    return TRUE;
}
