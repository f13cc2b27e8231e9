// The terminal view in a frame as start-up makes it, subclassed with ClientWindowProc, and a
// pseudo-terminal whose master plays the command station. Spies sit under ClientWindowProc (what
// reaches the view's own procedure) and on the frame's scroll bars (the keys they are given).
#pragma once

#include "base/appdata.h"
#include "platform/pm/pmwin.h"
#include "profile/profile.h"
#include "serial/link.h"
#include "serial/port.h"
#include "support/pm_fixture.h"
#include "support/pty.h"
#include "support/tempdir.h"
#include "ui/clientwnd.h"
#include "view/logbuffer.h"
#include "view/terminalview.h"

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace clienttest {

using namespace std::chrono_literals;

// Every message that reached the view's own procedure, and every WM_CHAR a scroll bar was given.
inline std::vector<testsupport::RecordedMsg> viewMsgs;
inline std::vector<testsupport::RecordedMsg> barChars;
inline PFNWP pfnView = nullptr;
inline std::map<HWND, PFNWP> barProcs;

inline MRESULT ViewSpy(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    viewMsgs.push_back({ hwnd, msg, mp1, mp2 });
    return pfnView(hwnd, msg, mp1, mp2);
}

inline MRESULT BarSpy(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_CHAR)
        barChars.push_back({ hwnd, msg, mp1, mp2 });
    return barProcs[hwnd](hwnd, msg, mp1, mp2);
}

inline MPARAM CharMp1(USHORT fs)
{
    return MPFROMSH2CH(fs, 1, 0);
}

class ClientFixture : public testsupport::PmFixture {
protected:
    void SetUp() override
    {
        PmFixture::SetUp();
        ClearCommandLine();
        FRAMECDATA fcd { sizeof(FRAMECDATA), 0xCCFF, 0, 1 };
        hwndFrame = WinCreateWindow(
            HWND_DESKTOP, WC_FRAME, "Pelmar", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, &fcd, nullptr);
        ASSERT_NE(hwndFrame, 0u);
        app = std::make_unique<AppData>();
        app->hab = hab;
        app->hwndFrame = hwndFrame;
        // The profile, when the settings dialog saves one, goes beside this name.
        app->pszProgram = program.c_str();
        app->pszAppName = "Pelmar";
        app->pszFont = CopyString("10.System Monospaced");
        app->pszDevice = CopyString(peer.slavePath().c_str());
        app->pszInitString = CopyString("");
        app->LineSpeed = { 19200, 0 };
        app->LineControl = { 8, 0, 2, 0 };
        // A pty has no UART FIFO: without extended buffering no message stops the link start.
        app->DcbParameters = { 1, 0, 0, 8, 16 };
        app->PresentationParameters = { 1, 0, 100, 200 };
        CreateLogStore(app.get());
        CreateTerminalView(hwndFrame, app.get());
        hwndView = WinWindowFromID(hwndFrame, FID_CLIENT);
        ASSERT_NE(hwndView, 0u);
        app->hwndClient = hwndView;
        viewMsgs.clear();
        barChars.clear();
        barProcs.clear();
        for (ULONG id : { FID_VERTSCROLL, FID_HORZSCROLL }) {
            const HWND bar = WinWindowFromID(hwndFrame, id);
            barProcs[bar] = WinSubclassWindow(bar, BarSpy);
        }
        pfnView = WinSubclassWindow(hwndView, ViewSpy);
        SubclassClientWindow(hwndView);
    }

    void TearDown() override
    {
        if (app) {
            StopLink(app.get()); // before the log goes: a reader may still append
            if (hwndFrame)
                WinDestroyWindow(hwndFrame);
            ReleaseLogStore(app.get());
            FreeString(app->pszFont);
            FreeString(app->pszDevice);
            FreeString(app->pszInitString);
            FreeString(app->pszHistory);
            FreeString(app->pszWindow);
        }
        app.reset();
        PmFixture::TearDown();
    }

    // Opens the pty's slave as the program's device, without a reader or a line set-up.
    void Open()
    {
        app->hCom = OpenPort(app.get());
        ASSERT_NE(app->hCom, HFILE_INVALID);
    }

    void SetDevice(std::string_view name)
    {
        FreeString(app->pszDevice);
        app->pszDevice = CopyString(std::string(name).c_str());
    }

    void SetInitString(std::string_view text)
    {
        FreeString(app->pszInitString);
        app->pszInitString = CopyString(std::string(text).c_str());
    }

    // A key message as the window system delivers it, dispatched with whatever it posts.
    void Key(USHORT fs, USHORT ch, USHORT vk = 0)
    {
        WinPostMsg(hwndView, WM_CHAR, CharMp1(fs), MPFROM2SHORT(ch, vk));
        Pump();
    }

    // Bytes typed one after the other, each handled, echo included, before the next comes (the
    // view takes notices that wait for it together).
    void Type(std::string_view bytes)
    {
        for (char c : bytes) {
            WinPostMsg(hwndView, WM_CHAR, CharMp1(KC_CHAR), MPFROM2SHORT(UCHAR(c), 0));
            Pump();
        }
    }

    static void Pump() { testsupport::PumpFor(0ms); }

    // What the station receives: count bytes, or what came until the line was quiet.
    std::string Wire(size_t count = 4096, std::chrono::milliseconds quiet = 100ms)
    {
        return peer.receive(count, quiet);
    }

    std::string Row(ULONG ulRow) const
    {
        char ach[LOG_WIDTH_MAX + 1];
        return std::string(ach, QueryLogText(app.get(), ulRow, 0, ach, sizeof ach));
    }

    // Reads the profile back into the record as start-up does, keeping the log's geometry, which
    // the log store in use was made for.
    ULONG ReloadProfile()
    {
        const PRESENTATIONPARAMETERS pres = app->PresentationParameters;
        const ULONG rc = LoadProfile(app.get());
        app->PresentationParameters = pres;
        return rc;
    }

    // Messages of one kind that reached the view's own procedure.
    size_t ViewGot(ULONG msg) const
    {
        size_t n = 0;
        for (const auto& m : viewMsgs)
            n += m.msg == msg;
        return n;
    }

    testsupport::TempDir dir { "pelmar-client" };
    const std::string program = (dir.path() / "pelmar").string();
    testsupport::PtyPair peer;
    std::unique_ptr<AppData> app;
    HWND hwndFrame = 0;
    HWND hwndView = 0;
};

} // namespace clienttest
