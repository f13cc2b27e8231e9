// Pop-up menus from a menu resource: items that are checked, disabled and renamed, the choice
// posted to the owner, and the handles that are no menu.
#include "platform/pm/pmmenu.h"
#include "platform/pm/pmres.h"
#include "platform/pm/pmwin.h"
#include "seams/pmqt.h"
#include "support/pm_fixture.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

using namespace testsupport;

namespace {

// Loads a three-entry menu resource, edits the loaded menu through its handle, pops it up and
// picks an entry by way of the Qt menu behind it. Before the test body runs, the fixture registers
// the resource and shows an owner window that records its messages, and the choice is read back
// from that log. The handle is destroyed last, so that the closing calls can show it is refused
// from then on.
constexpr MENUITEMRES ITEMS[] = { { 20, "~Copy" }, { 0, nullptr }, { 25, "~Record" } };
constexpr MENURES MENU = { 2, ITEMS, 3 };

class PopupMenu : public PmFixture {
protected:
    void SetUp() override
    {
        PmFixture::SetUp();
        PmAddMenu(&MENU);
        hwndOwner = CreateRecorderWindow(&log);
        WinShowWindow(hwndOwner, TRUE);
    }
    MessageLog log;
    HWND hwndOwner = 0;
};

TEST_F(PopupMenu, ItemsChangeAndTheChoiceGoesToTheOwner)
{
    const HWND hwndMenu = WinLoadMenu(hwndOwner, 0, 2);
    ASSERT_NE(hwndMenu, 0u);
    EXPECT_EQ(WinLoadMenu(hwndOwner, 0, 99), 0u) << "no such resource";
    EXPECT_FALSE(WinIsWindow(hab, hwndMenu)) << "a menu handle is no window";

    EXPECT_TRUE(WinCheckMenuItem(hwndMenu, 25, TRUE));
    EXPECT_TRUE(WinIsMenuItemChecked(hwndMenu, 25));
    EXPECT_TRUE(WinEnableMenuItem(hwndMenu, 20, FALSE));
    EXPECT_FALSE(WinIsMenuItemEnabled(hwndMenu, 20));
    EXPECT_TRUE(WinSetMenuItemText(hwndMenu, 25, "Stop ~Recording"));
    // Each call fails for its own reason: 21 lies between two real ids, 0 is the separator's id,
    // 99 is past the last one, and 12345 was never handed out by WinLoadMenu here.
    for (BOOL f : { WinCheckMenuItem(hwndMenu, 21, TRUE), WinEnableMenuItem(hwndMenu, 0, TRUE),
             WinSetMenuItemText(hwndMenu, 99, "x"), WinCheckMenuItem(12345, 20, TRUE) })
        EXPECT_FALSE(f) << "an unknown item or menu";

    ASSERT_TRUE(WinPopupMenu(hwndOwner, hwndOwner, hwndMenu, 5, 5, 0, 0));
    EXPECT_TRUE(PumpUntil([&] { return WinIsMenuOpen(hwndMenu) != FALSE; }));
    auto* menu = PmWidgetOfWindow(hwndOwner)->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(texts, (QStringList { "&Copy", "-", "Stop &Recording" }));
    menu->actions().back()->trigger();
    menu->close();
    // The choice is posted, not sent, so it reaches the log only after the loop has run.
    ASSERT_TRUE(PumpUntil([&] { return !log.only(WM_COMMAND).empty(); }));
    const RecordedMsg m = log.only(WM_COMMAND).front();
    EXPECT_EQ(SHORT1FROMMP(m.mp1), 25);
    EXPECT_EQ(SHORT1FROMMP(m.mp2), CMDSRC_MENU);

    EXPECT_TRUE(WinDestroyMenu(hwndMenu));
    EXPECT_FALSE(WinDestroyMenu(hwndMenu));
    EXPECT_FALSE(WinPopupMenu(hwndOwner, hwndOwner, hwndMenu, 0, 0, 0, 0));
}

} // namespace
