// A frame built the way the program builds its main window, with a recording client.
#pragma once

#include "platform/pm/pmres.h"
#include "platform/pm/pmwin.h"
#include "seams/pmqt.h"
#include "support/pm_fixture.h"

#include <QWidget>

#include <memory>

namespace testsupport {

// Builds a frame with menu, accelerators and icon, and a client that records its messages, for the
// tests that derive from the fixture. SetUp registers the resources first, then creates the frame
// that refers to them by id, then the client under FID_CLIENT. Neither window is shown until a
// test calls ShowFrame, and what the client receives ends up in log.
inline constexpr ULONG kAllFrameFlags = 0xCCFF;
inline constexpr USHORT kCmdOne = 10;
inline constexpr USHORT kCmdTwo = 11;
inline constexpr USHORT kCmdHelp = 13;
inline constexpr USHORT kCmdExit = 12;

inline void AddFrameResources()
{
    // Static storage keeps the pointers passed on below valid after the function returns.
    static constexpr MENUITEMRES items[]
        = { { kCmdOne, "~Settings" }, { kCmdTwo, "A~bout & more" } };
    static constexpr MENURES menu = { 1, items, 2 };
    static constexpr ACCELRES accels[] = {
        { AF_VIRTUALKEY, VK_F1, kCmdHelp },
        { AF_VIRTUALKEY, VK_F3, kCmdExit },
    };
    static constexpr ACCELTABLERES table = { 1, 437, accels, 2 };
    static constexpr ULONG palette[16]
        = { 0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
              0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF };
    static constexpr PCSZ rows[2] = { "C ", " F" };
    static constexpr ICONRES icon = { 1, 2, 2, palette, rows };
    PmAddMenu(&menu);
    PmAddAccelTable(&table);
    PmAddIcon(&icon);
}

class FrameFixture : public PmFixture {
protected:
    void SetUp() override
    {
        PmFixture::SetUp();
        AddFrameResources();
        frame = CreateFrame(kAllFrameFlags, "Pelmar version 0.8 by Marlowin");
        ASSERT_NE(frame, 0u);
        client = CreateRecorderWindow(&log, frame, FID_CLIENT);
        ASSERT_NE(client, 0u);
    }
    void TearDown() override
    {
        // TaskTitleAndMainFrame destroys this frame itself, so the handle may already be gone
        // here.
        WinDestroyWindow(frame);
        PmFixture::TearDown();
    }

    static HWND CreateFrame(ULONG fl, PCSZ title)
    {
        // The last field is the resource id: 1 matches the first field of the menu, accelerator
        // table and icon above, so changing one id means changing all.
        FRAMECDATA fcd { sizeof(FRAMECDATA), fl, 0, 1 };
        return WinCreateWindow(
            HWND_DESKTOP, WC_FRAME, title, 0, 0, 0, 0, 0, 0, HWND_TOP, 1, &fcd, nullptr);
    }

    // Shows the frame and waits until Qt has laid it out and the client has its focus.
    void ShowFrame()
    {
        WinShowWindow(frame, TRUE);
        QWidget* top = PmWidgetOfWindow(frame);
        top->activateWindow();
        ASSERT_TRUE(PumpUntil([&] { return PmWidgetOfWindow(client)->hasFocus(); }));
    }

    MessageLog log;
    HWND frame = 0;
    HWND client = 0;
};

} // namespace testsupport
