// The settings dialog on a real X server with real key presses (xdotool): Tab goes through the
// tab stops in template order, the arrows move within a radio group and select, the combo box's
// entry field takes typed text, Enter is OK and Esc is Cancel.
#include "platform/dos/dosdevice.h"
#include "platform/pm/pmwin.h"
#include "seams/pmqt.h"
#include "support/settings_fixture.h"
#include "support/xserver.h"
#include "ui/dialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>

#include <optional>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

class SettingsKeys : public SettingsFixture {
protected:
    void SetUp() override
    {
        server.emplace();
        ASSERT_TRUE(server->running());
        SettingsFixture::SetUp();
    }
    void TearDown() override
    {
        SettingsFixture::TearDown();
        server.reset();
    }

    std::optional<XServer> server;
};

// The id of the dialog's control that has the keyboard, 0 for none.
ULONG FocusId(HWND hwndDlg)
{
    const HWND focus = PmHwndOfWidget(QApplication::focusWidget());
    for (ULONG id = 1; id < 200; ++id)
        if (focus && WinWindowFromID(hwndDlg, id) == focus)
            return id;
    return 0;
}

bool Keys(std::vector<std::string> keys)
{
    keys.insert(keys.begin(), "key");
    return XDoTool(std::move(keys));
}

TEST_F(SettingsKeys, TabArrowsTypingAndEnterChangeTheLine)
{
    const std::vector<ULONG> tabOrder = { 111, 112, 123, 122, 121, 120, 130, 131, 132, 133, 134,
        140, 141, 142, 150, 151, 152, 170, 171, 173, DID_OK, DID_CANCEL, 172, 164, 165, 160, 161,
        162, 163, IDC_KEEPHISTORY, IDC_INITAFTERBREAK, 110 };
    std::vector<ULONG> visited;
    std::vector<ULONG> afterArrows;
    EXPECT_EQ(Run([&](HWND dlg) {
        ASSERT_TRUE(PumpUntil([&] { return FocusId(dlg) == IDC_DEVICE; }))
            << "the first tab stop has the keyboard";
        for (size_t i = 0; i < tabOrder.size(); ++i) {
            ASSERT_TRUE(Keys({ "Tab" }));
            visited.push_back(FocusId(dlg));
        }
        ASSERT_TRUE(Keys({ "shift+Tab" }));
        EXPECT_EQ(FocusId(dlg), ULONG(IDC_INITAFTERBREAK)) << "Backtab goes the other way";
        ASSERT_TRUE(Keys({ "Tab", "Tab", "Tab", "ctrl+a" }));
        ASSERT_TRUE(XDoTool({ "type", "--delay", "20", "9600" }));
        // From the speed to the stop bits, where 2 is checked, then up to 1.
        for (int i = 0; i < 12; ++i)
            ASSERT_TRUE(Keys({ "Tab" }));
        EXPECT_EQ(FocusId(dlg), 142u);
        ASSERT_TRUE(Keys({ "Up" }));
        afterArrows.push_back(FocusId(dlg));
        ASSERT_TRUE(Keys({ "Up" }));
        afterArrows.push_back(FocusId(dlg));
        EXPECT_EQ(Checked(dlg, { 140, 141, 142 }), std::set<ULONG> { 140 });
        ASSERT_TRUE(Keys({ "Return" }));
    }),
        TRUE);
    EXPECT_EQ(visited, tabOrder);
    EXPECT_EQ(afterArrows, (std::vector<ULONG> { 141, 140 }));
    const Snapshot now = Snap(app);
    EXPECT_EQ(now.rate, 9600u);
    EXPECT_EQ(now.stop, 0u);
    const PtyLine line = pty.line();
    EXPECT_EQ(line.ulRate, 9600u);
    EXPECT_FALSE(line.fTwoStopBits);
    EXPECT_EQ(Saved(), now);

    // Esc on a changed dialog leaves everything as it was.
    ClearRequests();
    EXPECT_EQ(Run([&](HWND dlg) {
        ASSERT_TRUE(PumpUntil([&] { return FocusId(dlg) == IDC_DEVICE; }));
        ASSERT_TRUE(Keys({ "Tab", "Tab", "ctrl+a" }));
        ASSERT_TRUE(XDoTool({ "type", "--delay", "20", "1200" }));
        ASSERT_TRUE(Keys({ "Tab", "Down", "Escape" }));
    }),
        TRUE);
    EXPECT_EQ(Snap(app), now);
    EXPECT_EQ(Requests(ASYNC_SETBREAKON), 0u) << "no break: the link was not restarted";
}

// Enter in an opened drop-down list keeps the entry it opened on: the field's own value.
TEST_F(SettingsKeys, EnterInAnOpenedListKeepsTheCurrentValue)
{
    SetDevice("COM3");
    const auto listShown = [](HWND dlg, ULONG id) {
        const auto* combo
            = qobject_cast<const QComboBox*>(PmWidgetOfWindow(WinWindowFromID(dlg, id)));
        return combo && combo->view()->isVisible();
    };
    std::vector<std::string> seen;
    EXPECT_EQ(Run([&](HWND dlg) {
        ASSERT_TRUE(PumpUntil([&] { return FocusId(dlg) == IDC_DEVICE; }));
        ASSERT_TRUE(Keys({ "alt+Down" }));
        ASSERT_TRUE(PumpUntil([&] { return listShown(dlg, IDC_DEVICE); }));
        ASSERT_TRUE(Keys({ "Return" }));
        ASSERT_TRUE(PumpUntil([&] { return !listShown(dlg, IDC_DEVICE); }));
        seen.push_back(Text(dlg, IDC_DEVICE));
        ASSERT_TRUE(Keys({ "Tab", "Tab", "alt+Down" }));
        ASSERT_TRUE(PumpUntil([&] { return listShown(dlg, IDC_SPEED); }));
        ASSERT_TRUE(Keys({ "Return" }));
        ASSERT_TRUE(PumpUntil([&] { return !listShown(dlg, IDC_SPEED); }));
        seen.push_back(Text(dlg, IDC_SPEED));
        // Down from the current value is the next rate.
        ASSERT_TRUE(Keys({ "alt+Down" }));
        ASSERT_TRUE(PumpUntil([&] { return listShown(dlg, IDC_SPEED); }));
        ASSERT_TRUE(Keys({ "Down", "Return" }));
        ASSERT_TRUE(PumpUntil([&] { return !listShown(dlg, IDC_SPEED); }));
        seen.push_back(Text(dlg, IDC_SPEED));
        ASSERT_TRUE(Keys({ "Escape" }));
    }),
        TRUE);
    EXPECT_EQ(seen, (std::vector<std::string> { "COM3", "19200", "28800" }));
}

} // namespace
