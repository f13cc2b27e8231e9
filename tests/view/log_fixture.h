// A log store with a real window as its view: a recorder window that also lets a test look at
// the store while UM_RESIZED is being handled.
#pragma once

#include "support/pm_fixture.h"
#include "view/logbuffer.h"
#include "view/scrolldata.h"

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace logtest {

struct Notice {
    ULONG msg;
    LONG lFirst; // UM_SCROLLUP: rows moved; UM_DRAWLINES: first row
    ULONG ulLast;
    bool operator==(const Notice&) const = default;
};

// The text of a row as the view sees it.
inline std::string Row(PAPPDATA pAppData, ULONG ulRow)
{
    std::vector<char> buffer(LOG_WIDTH_MAX + 2);
    const ULONG cch = QueryLogText(pAppData, ulRow, 0, buffer.data(), ULONG(buffer.size()));
    return std::string(buffer.data(), cch);
}

inline void Append(PAPPDATA pAppData, const std::string& text)
{
    AppendText(pAppData, text.data(), ULONG(text.size()));
}

using Cursor = LogCursor;

inline Cursor QueryCursor()
{
    return QueryLogCursor();
}

// The line buffers of the store, in slot order.
inline std::vector<PSZ> LineBuffers()
{
    const LogAccess log = LockLog();
    return std::vector<PSZ>(log->apszLines, log->apszLines + log->ulLines);
}

// Called while UM_RESIZED is being handled.
inline std::function<void()> onResized;
inline PFNWP pfnRecorderProc = nullptr;

inline MRESULT ViewStandInProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == UM_RESIZED && onResized)
        onResized();
    return pfnRecorderProc(hwnd, msg, mp1, mp2);
}

// The window ClearLog is given: its word 0 holds a ScrollData, as the view's does.
inline ULONG cViewPaints = 0;
inline MRESULT ClearTargetProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_PAINT)
        ++cViewPaints;
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class LogFixture : public testsupport::PmFixture {
protected:
    void SetUp() override { SetUp(500, 100); }

    void SetUp(ULONG ulLines, ULONG ulWidth)
    {
        PmFixture::SetUp();
        app = std::make_unique<AppData>();
        app->hab = hab;
        app->PresentationParameters = { 1, 0, ulLines, ulWidth };
        CreateLogStore(app.get());

        hwndClient = testsupport::CreateRecorderWindow(&log);
        ASSERT_NE(hwndClient, HWND(0));
        pfnRecorderProc = WinSubclassWindow(hwndClient, ViewStandInProc);
        ASSERT_NE(pfnRecorderProc, nullptr);
        app->hwndClient = hwndClient;
        onResized = nullptr;

        ASSERT_TRUE(WinRegisterClass(hab, "LogClearTarget", ClearTargetProc, 0, sizeof(PVOID)));
        hwndView = WinCreateWindow(HWND_DESKTOP, "LogClearTarget", "", 0, 0, 0, 100, 100, 0,
            HWND_TOP, 0, nullptr, nullptr);
        ASSERT_NE(hwndView, HWND(0));
        scrollData.pAppData = app.get();
        scrollData.hwndView = hwndView;
        ASSERT_TRUE(WinSetWindowPtr(hwndView, QWL_USER, &scrollData));
        cViewPaints = 0;
    }

    void TearDown() override
    {
        ReleaseLogStore(app.get());
        WinDestroyWindow(hwndView);
        WinDestroyWindow(hwndClient);
        onResized = nullptr;
        PmFixture::TearDown();
    }

    // The notices of one AppendText call: dispatches until its UM_DRAWLINES has arrived.
    std::vector<Notice> TakeNotices()
    {
        std::vector<Notice> notices;
        testsupport::PumpUntil([&] {
            for (const auto& m : log.all()) {
                if (m.msg == UM_SCROLLUP || m.msg == UM_DRAWLINES)
                    notices.push_back({ m.msg, LONG(LONGFROMMP(m.mp1)), LONGFROMMP(m.mp2) });
            }
            log.clear();
            return !notices.empty() && notices.back().msg == UM_DRAWLINES;
        });
        return notices;
    }

    // Appends text and drops its notices, to bring the log into a state.
    void Prepare(const std::string& text)
    {
        Append(app.get(), text);
        TakeNotices();
    }

    // By value: the settings block is packed, so its fields cannot be bound to references.
    ULONG Lines() const { return app->PresentationParameters.ulLines; }
    ULONG Width() const { return app->PresentationParameters.ulWidth; }

    // The store's own invariants: a cursor inside it, ulLines distinct buffers, each ending in 0.
    void ExpectStoreSound()
    {
        const LogAccess log = LockLog();
        const ULONG ulLines = app->PresentationParameters.ulLines;
        const ULONG ulWidth = app->PresentationParameters.ulWidth;
        ASSERT_EQ(log->ulLines, ulLines) << "the store and the settings disagree";
        ASSERT_EQ(log->ulWidth, ulWidth) << "the store and the settings disagree";
        ASSERT_LT(log->ulCurRow, ulLines);
        ASSERT_LT(log->ulCurCol, ulWidth);
        std::set<PSZ> buffers(log->apszLines, log->apszLines + ulLines);
        ASSERT_EQ(buffers.size(), ulLines);
        ASSERT_EQ(buffers.count(nullptr), 0u);
        for (ULONG i = 0; i < ulLines; ++i)
            ASSERT_EQ(log->apszLines[i][ulWidth], 0) << "row " << i;
    }

    std::unique_ptr<AppData> app;
    testsupport::MessageLog log;
    ScrollData scrollData {};
    HWND hwndClient = 0; // the recorder, standing in for the view
    HWND hwndView = 0; // what ClearLog is given
};

} // namespace logtest
