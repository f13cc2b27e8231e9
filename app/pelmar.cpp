#include "app/pelmar.h"

#include "app/cmdline.h"
#include "app/framepos.h"
#include "base/report.h"
#include "platform/pm/pmwin.h"
#include "profile/profile.h"
#include "profile/profileextras.h"
#include "profile/profilepath.h"
#include "serial/link.h"
#include "serial/reconnect.h"
#include "ui/clientwnd.h"
#include "ui/recall.h"
#include "ui/resources.h"
#include "ui/statusline.h"
#include "view/logbuffer.h"
#include "view/recorder.h"
#include "view/scrolldata.h"
#include "view/terminalview.h"
#include "view/viewgutter.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr PCSZ AUTHOR = "Marlowin";
constexpr unsigned VERSION_MAJOR = 0;
constexpr unsigned VERSION_MINOR = 8;
constexpr ULONG FRAME_FLAGS = FCF_STANDARD | FCF_VERTSCROLL | FCF_HORZSCROLL; // 0xCCFF
constexpr ULONG ID_FRAME = 1;
constexpr USHORT ID_RESOURCES = 1;
constexpr LONG FIRST_ROWS = 25;

// The invisible main frame with title, menu, accelerators, icon and both scroll bars.
HWND CreateMainFrame()
{
    char szTitle[64];
    std::snprintf(szTitle, sizeof szTitle, "%s version %u.%u by %s", PROGRAM_NAME, VERSION_MAJOR,
        VERSION_MINOR, AUTHOR);
    FRAMECDATA fcd = {};
    fcd.cb = sizeof fcd;
    fcd.flCreateFlags = FRAME_FLAGS;
    fcd.hmodResources = 0;
    fcd.idResources = ID_RESOURCES;
    return WinCreateWindow(
        HWND_DESKTOP, WC_FRAME, szTitle, 0, 0, 0, 0, 0, 0, HWND_TOP, ID_FRAME, &fcd, nullptr);
}

PAPPDATA CreateAppData(HAB hab, HWND hwndFrame, int argc, char** argv)
{
    PAPPDATA pAppData = new AppData {};
    pAppData->hab = hab;
    pAppData->hwndFrame = hwndFrame;
    pAppData->pszAppName = PROGRAM_NAME;
    pAppData->pszProgram = argc > 0 && argv[0] != nullptr ? argv[0] : "";
    return pAppData;
}

// The strings and the record would end with the process anyway; releasing them keeps leak
// checks meaningful and lets the program run more than once in one process.
void FreeAppData(PAPPDATA pAppData)
{
    FreeString(pAppData->pszDevice);
    FreeString(pAppData->pszInitString);
    FreeString(pAppData->pszFont);
    FreeString(pAppData->pszHistory);
    FreeString(pAppData->pszWindow);
    delete pAppData;
}

// The message stays as it was; a second line says where the settings are kept and why Pelmar
// cannot go on without them.
void ReportProfileProblem(PAPPDATA pAppData, ULONG rc)
{
    char szPath[CCHPROFILEPATH];
    std::string strName;
    BuildProfilePath(pAppData, szPath, sizeof szPath, &strName);
    ReportError("Problem with ini file, rc %lu\n"
                "Pelmar keeps its settings in '%s', which can be neither read nor created: "
                "the folder must exist and you must be allowed to write in it",
        rc, strName.c_str());
}

// The first size: a whole line of the log in its font (and the time stamps beside it) by about
// 25 rows, never more than the screen gives a window.
void SizeMainFrame(PAPPDATA pAppData)
{
    const auto* psd
        = static_cast<const ScrollData*>(WinQueryWindowPtr(pAppData->hwndClient, QWL_USER));
    if (!psd)
        return;
    RECTL rcl { 0, 0,
        GutterWidth(psd) + LONG(pAppData->PresentationParameters.ulWidth) * psd->lCharWidth,
        FIRST_ROWS * psd->lLineHeight };
    if (!WinCalcFrameRect(pAppData->hwndFrame, &rcl, TRUE))
        return;
    LONG cx = rcl.xRight - rcl.xLeft;
    LONG cy = rcl.yTop - rcl.yBottom;
    if (const LONG cxMax = WinQuerySysValue(HWND_DESKTOP, SV_CXFULLSCREEN); cxMax > 0)
        cx = std::min(cx, cxMax);
    if (const LONG cyMax = WinQuerySysValue(HWND_DESKTOP, SV_CYFULLSCREEN); cyMax > 0)
        cy = std::min(cy, cyMax);
    WinSetWindowPos(pAppData->hwndFrame, 0, 0, 0, cx, cy, SWP_SIZE);
}

void RunMessageLoop(HAB hab)
{
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, 0, 0, 0))
        WinDispatchMsg(hab, &qmsg);
}

int EndWindowSystem(HAB hab, HMQ hmq, int rc)
{
    if (hmq != 0)
        WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return rc;
}

} // namespace

int RunPelmar(int argc, char** argv)
{
    const HAB hab = WinInitialize(0);
    if (hab == 0)
        return 1;
    const HMQ hmq = WinCreateMsgQueue(hab, 0);
    if (hmq == 0)
        return EndWindowSystem(hab, 0, 1);

    RegisterResources();
    const HWND hwndFrame = CreateMainFrame();
    if (hwndFrame == 0)
        return EndWindowSystem(hab, hmq, 1);

    PAPPDATA pAppData = CreateAppData(hab, hwndFrame, argc, argv);
    if (const ULONG rc = LoadProfile(pAppData); rc != 0) {
        ReportProfileProblem(pAppData, rc);
        WinDestroyWindow(hwndFrame);
        FreeAppData(pAppData);
        return EndWindowSystem(hab, hmq, 1);
    }
    if (ParseCommandLine(argc, argv, pAppData))
        SaveProfile(pAppData);

    CreateLogStore(pAppData);
    CreateTerminalView(hwndFrame, pAppData);
    pAppData->hwndClient = WinWindowFromID(hwndFrame, FID_CLIENT);
    SubclassClientWindow(pAppData->hwndClient);
    CreateStatusLine(pAppData);
    LoadRecall(pAppData);
    if (!PlaceMainFrame(pAppData))
        SizeMainFrame(pAppData);
    WinShowWindow(hwndFrame, TRUE);
    NoteFramePos(pAppData);
    // A port that is busy or not plugged in yet is waited for, as a lost one is.
    if (!StartLink(pAppData))
        WaitForPort(pAppData);

    RunMessageLoop(hab);

    // A recording ends with the program, with everything received until now.
    StopRecorder();
    // The lines sent in this run; only the recall key is written, as the settings in memory may
    // be ones whose link did not start and which were therefore not kept.
    if (pAppData->fKeepHistory && RecallChanged())
        SaveProfileString(pAppData, KEY_HISTORY, pAppData->pszHistory);
    // Likewise the frame's place, and only when the user moved or resized it.
    SaveFramePos(pAppData);
    DestroyStatusLine();
    WinDestroyWindow(hwndFrame);
    // The reader appends to the log store, so it must have ended before the store is released.
    StopLink(pAppData);
    ReleaseLogStore(pAppData);
    FreeAppData(pAppData);
    return EndWindowSystem(hab, hmq, 0);
}
