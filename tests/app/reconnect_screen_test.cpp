// The whole program on a real X server while its adapter is pulled out and plugged in again:
// the link's two notices appear on the screen.
#include "platform/pm/pmwin.h"
#include "support/pm_fixture.h"
#include "support/program_run.h"
#include "support/pty.h"
#include "support/screen.h"
#include "support/tempdir.h"
#include "support/xserver.h"
#include "view/logbuffer.h"
#include "view/scrolldata.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

using namespace std::chrono_literals;
using namespace testsupport;

namespace {

// The log row that holds text, if any.
std::optional<ULONG> RowOf(PAPPDATA pAppData, const std::string& text)
{
    for (ULONG row = 0; row < pAppData->PresentationParameters.ulLines; ++row) {
        char buffer[LOG_WIDTH_MAX + 1];
        if (std::string(buffer, QueryLogText(pAppData, row, 0, buffer, sizeof buffer)) == text)
            return row;
    }
    return std::nullopt;
}

bool Shown(HWND hwndView, const std::string& text)
{
    const auto* psd = static_cast<const ScrollData*>(WinQueryWindowPtr(hwndView, QWL_USER));
    const std::optional<ULONG> row = RowOf(psd->pAppData, text);
    return row && ScreenShowsRow(hwndView, *row, text);
}

TEST(ReconnectScreen, TheLostAndTheRestoredLinkShowInTheView)
{
    XServer server;
    ASSERT_TRUE(server.running()) << server.why();
    TempDir tmp("pelmar-reconnect");
    PtyPair station;
    DeviceLink device;
    device.pointTo(station.slavePath());
    // A pseudo-terminal has no UART FIFO: extended hardware buffering off.
    WriteFile(tmp.path() / "Pelmar.ini",
        "[Pelmar]\nDevice = \"" + device.path()
            + "\"\nDcbParameters = hex 01 00 00 00 00 00 00 00 00 00 00 00 08 00 00 00 10 00 00 "
              "00\n");
    bool fLost = false;
    bool fRestored = false;
    ProgramRun program;
    program.atLoop = [&](HWND hwndFrame) {
        const HWND hwndView = WinWindowFromID(hwndFrame, FID_CLIENT);
        station.hangUp();
        device.pointTo(device.path() + "-unplugged");
        fLost = PumpUntil([&] { return Shown(hwndView, "[link lost]"); }, 10s);
        PtyPair again;
        device.pointTo(again.slavePath());
        fRestored = PumpUntil([&] { return Shown(hwndView, "[link restored]"); }, 10s);
    };
    EXPECT_EQ(program.run((tmp.path() / "pelmar").string()), 0);
    EXPECT_TRUE(program.boxes.empty()) << program.boxes.front().text;
    EXPECT_TRUE(fLost) << "\"[link lost]\" did not appear on the screen";
    EXPECT_TRUE(fRestored) << "\"[link restored]\" did not appear on the screen";
}

} // namespace
