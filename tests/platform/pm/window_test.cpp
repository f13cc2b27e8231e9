// Windows and classes: creation data, window words, children by id, subclassing, destruction,
// text, enabling.
#include "platform/pm/pmwin.h"
#include "support/pm_fixture.h"

#include <cstring>
#include <string>

using namespace testsupport;

namespace {

class Windows : public PmFixture { };

// Messages that reach the end of TraceProc, in order of arrival. A refused WM_CREATE returns
// before the append and is not listed. The list outlives a test, so a test clears it before
// comparing.
std::vector<std::pair<HWND, ULONG>> g_trace;

MRESULT TraceProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_CREATE) {
        // Only the pointer is stored, in the window words that the class reserves at registration,
        // so a test can compare it with the address of its own array.
        WinSetWindowPtr(hwnd, QWL_USER, PVOIDFROMMP(mp1));
        // Creation data "refuse" makes the window refuse to be created.
        if (mp1 && std::strcmp(static_cast<const char*>(PVOIDFROMMP(mp1)), "refuse") == 0)
            return TRUE;
    }
    g_trace.emplace_back(hwnd, msg);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// The parent also becomes the owner, and the result is 0 when TraceProc refuses. The class "Trace"
// has to be registered first.
HWND Create(HWND parent, ULONG id, PVOID data = nullptr)
{
    return WinCreateWindow(
        parent, "Trace", "", 0, 0, 0, 10, 10, parent, HWND_TOP, id, data, nullptr);
}

TEST_F(Windows, ClassesAndCreationData)
{
    CLASSINFO ci {};
    EXPECT_FALSE(WinQueryClassInfo(hab, "Trace", &ci));
    ASSERT_TRUE(WinRegisterClass(hab, "Trace", TraceProc, 0, 4));
    ASSERT_TRUE(WinQueryClassInfo(hab, "Trace", &ci));
    EXPECT_EQ(ci.pfnWindowProc, &TraceProc);
    EXPECT_EQ(ci.cbWindowData, 4u);
    EXPECT_EQ(WinCreateWindow(
                  HWND_DESKTOP, "NoSuchClass", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr, nullptr),
        0u);

    char data[] = "creation data";
    HWND top = Create(HWND_DESKTOP, 1, data);
    ASSERT_NE(top, 0u);
    EXPECT_EQ(WinQueryWindowPtr(top, QWL_USER), data) << "WM_CREATE carries pCtlData in mp1";
    // Offsets count bytes and the class registered four, so offset 4 is the first one past the
    // end.
    EXPECT_EQ(WinQueryWindowPtr(top, 4), nullptr) << "only word 0 exists";
    EXPECT_FALSE(WinSetWindowPtr(top, 4, data));

    char refuse[] = "refuse";
    EXPECT_EQ(Create(top, 5, refuse), 0u) << "a nonzero WM_CREATE answer refuses the window";
    // The refused window must not stay behind as a child of top.
    EXPECT_EQ(WinWindowFromID(top, 5), 0u);

    HWND child = Create(top, 7);
    ASSERT_NE(child, 0u);
    EXPECT_EQ(WinWindowFromID(top, 7), child);
    EXPECT_EQ(WinWindowFromID(top, 8), 0u);
    EXPECT_EQ(WinWindowFromID(HWND_DESKTOP, 7), 0u) << "ids are looked up among direct children";
    WinDestroyWindow(top);
}

TEST_F(Windows, DestroyTellsParentThenChildrenAndForgetsThem)
{
    ASSERT_TRUE(WinRegisterClass(hab, "Trace", TraceProc, 0, 4));
    HWND top = Create(HWND_DESKTOP, 1);
    HWND child = Create(top, 2);
    HWND grandchild = Create(child, 3);
    // Drops what the three creations logged, so the exact comparison below sees the destruction
    // alone.
    g_trace.clear();
    ASSERT_TRUE(WinDestroyWindow(top));
    EXPECT_EQ(g_trace,
        (std::vector<std::pair<HWND, ULONG>> {
            { top, WM_DESTROY }, { child, WM_DESTROY }, { grandchild, WM_DESTROY } }));
    // Destroying top takes its descendants with it, and a dead handle has to fail quietly: a
    // second destroy returns false and a send returns 0.
    for (HWND h : { top, child, grandchild }) {
        EXPECT_FALSE(WinIsWindow(hab, h));
        EXPECT_FALSE(WinDestroyWindow(h));
        EXPECT_EQ(WinSendMsg(h, WM_USER, 0, 0), 0u);
    }
}

// SubclassProc calls through this pointer, so the test stores and checks the result of
// WinSubclassWindow before it sends anything.
PFNWP g_previous = nullptr;

MRESULT SubclassProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_USER + 1)
        return 111;
    return g_previous(hwnd, msg, mp1, mp2);
}

TEST_F(Windows, SubclassHandlesItsOwnAndPassesTheRestOn)
{
    MessageLog log;
    HWND hwnd = CreateRecorderWindow(&log);
    g_previous = WinSubclassWindow(hwnd, SubclassProc);
    ASSERT_NE(g_previous, nullptr);
    EXPECT_EQ(WinSendMsg(hwnd, WM_USER + 1, 0, 0), 111u);
    WinSendMsg(hwnd, WM_USER + 2, 5, 6);
    // A sent message has been handled when the call returns; a posted one waits in the queue, so
    // the loop must run until the recorder has it.
    WinPostMsg(hwnd, WM_USER + 3, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return !log.only(WM_USER + 3).empty(); }));
    EXPECT_TRUE(log.only(WM_USER + 1).empty());
    ASSERT_EQ(log.only(WM_USER + 2).size(), 1u);
    EXPECT_EQ(log.only(WM_USER + 2)[0].mp2, 6u);
    EXPECT_EQ(WinSubclassWindow(0x7FFFFFF0u, SubclassProc), nullptr);
}

TEST_F(Windows, TextIsCutToTheBuffer)
{
    MessageLog log;
    HWND hwnd = CreateRecorderWindow(&log);
    ASSERT_TRUE(WinSetWindowText(hwnd, "Pelmar \x81"));
    char buf[64];
    // Seven ASCII characters and the byte 81 make 8; the terminating NUL is not counted.
    EXPECT_EQ(WinQueryWindowText(hwnd, sizeof buf, buf), 8);
    EXPECT_STREQ(buf, "Pelmar \x81");
    // Room for 4 bytes leaves 3 characters and the NUL.
    EXPECT_EQ(WinQueryWindowText(hwnd, 4, buf), 3);
    EXPECT_STREQ(buf, "Pel");
}

TEST_F(Windows, ShowAndEnable)
{
    MessageLog log;
    HWND hwnd = CreateRecorderWindow(&log);
    EXPECT_FALSE(WinIsWindowVisible(hwnd));
    EXPECT_TRUE(WinShowWindow(hwnd, TRUE));
    EXPECT_TRUE(WinIsWindowVisible(hwnd));
    EXPECT_TRUE(WinEnableWindow(hwnd, FALSE));
    EXPECT_FALSE(WinIsWindowEnabled(hwnd));
    ASSERT_EQ(log.only(WM_ENABLE).size(), 1u);
    EXPECT_EQ(log.only(WM_ENABLE)[0].mp1, MPARAM(FALSE));
    EXPECT_TRUE(WinEnableWindow(hwnd, TRUE));
    EXPECT_TRUE(WinIsWindowEnabled(hwnd));
}

} // namespace
