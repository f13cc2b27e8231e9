// The real terminal view in a real frame, as start-up makes it, on the offscreen platform, with
// spies on the frame's scroll bars and on the view's paints.
#pragma once

#include "platform/pm/pmwin.h"
#include "seams/pmqt.h"
#include "support/pm_fixture.h"
#include "view/logbuffer.h"
#include "view/scrolldata.h"
#include "view/terminalview.h"

#include <QImage>
#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace viewtest {

// What a scroll bar was told.
struct BarMsg {
    ULONG id; // FID_VERTSCROLL or FID_HORZSCROLL
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
};

inline std::vector<BarMsg> barMsgs;
inline std::map<HWND, std::pair<ULONG, PFNWP>> barProcs;

inline MRESULT BarSpy(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    const auto& [id, pfn] = barProcs[hwnd];
    if (msg >= 0x01A0 && msg <= 0x01AF)
        barMsgs.push_back({ id, msg, mp1, mp2 });
    return pfn(hwnd, msg, mp1, mp2);
}

// The bounding rectangle of each WM_PAINT the view received (PM coordinates).
inline std::vector<RECTL> paints;
inline PFNWP pfnView = nullptr;

inline MRESULT ViewSpy(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_PAINT) {
        RECTL rcl {};
        WinQueryUpdateRect(hwnd, &rcl);
        paints.push_back(rcl);
    }
    return pfnView(hwnd, msg, mp1, mp2);
}

class ViewFixture : public testsupport::PmFixture {
protected:
    void SetUp() override { }

    // The frame with its view and a log of the given geometry, shown or not.
    void Make(
        ULONG ulLines = 500, ULONG ulWidth = 100, const char* pszFont = "10.System Monospaced")
    {
        PmFixture::SetUp();
        FRAMECDATA fcd { sizeof(FRAMECDATA), 0xCCFF, 0, 1 };
        hwndFrame = WinCreateWindow(
            HWND_DESKTOP, WC_FRAME, "Pelmar", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, &fcd, nullptr);
        ASSERT_NE(hwndFrame, 0u);
        app = std::make_unique<AppData>();
        app->hab = hab;
        app->hwndFrame = hwndFrame;
        app->pszFont = CopyString(pszFont);
        app->PresentationParameters = { 1, 0, ulLines, ulWidth };
        CreateLogStore(app.get());
        EXPECT_TRUE(CreateTerminalView(hwndFrame, app.get()));
        hwndView = WinWindowFromID(hwndFrame, FID_CLIENT);
        ASSERT_NE(hwndView, 0u);
        app->hwndClient = hwndView;
        barMsgs.clear();
        barProcs.clear();
        paints.clear();
        for (ULONG id : { FID_VERTSCROLL, FID_HORZSCROLL }) {
            const HWND bar = WinWindowFromID(hwndFrame, id);
            barProcs[bar] = { id, WinSubclassWindow(bar, BarSpy) };
        }
        pfnView = WinSubclassWindow(hwndView, ViewSpy);
    }

    void TearDown() override
    {
        if (hwndFrame)
            WinDestroyWindow(hwndFrame);
        if (app) {
            ReleaseLogStore(app.get());
            FreeString(app->pszFont);
        }
        hwndFrame = hwndView = 0;
        app.reset();
        PmFixture::TearDown();
        hab = hmq = 0;
    }

    PSCROLLDATA Data() const
    {
        return static_cast<PSCROLLDATA>(WinQueryWindowPtr(hwndView, QWL_USER));
    }

    // Shows the frame with a client of about the given size and dispatches until it has settled.
    void Show(int cxClient = 640, int cyClient = 400)
    {
        QWidget* top = PmWidgetOfWindow(hwndFrame);
        QWidget* view = PmWidgetOfWindow(hwndView);
        WinShowWindow(hwndFrame, TRUE);
        top->resize(top->size() + QSize(cxClient, cyClient) - view->size());
        Pump();
        barMsgs.clear();
        paints.clear();
    }

    // Dispatches everything that is queued, paints included, until nothing is left.
    void Pump() { testsupport::PumpFor(std::chrono::milliseconds(0)); }

    void Send(ULONG msg, MPARAM mp1, MPARAM mp2) { WinSendMsg(hwndView, msg, mp1, mp2); }

    void Append(const std::string& text) { AppendText(app.get(), text.data(), ULONG(text.size())); }

    // The SBM_SETPOS positions sent to the bar id, in order.
    std::vector<USHORT> PositionsSent(ULONG id) const
    {
        std::vector<USHORT> positions;
        for (const BarMsg& m : barMsgs)
            if (m.id == id && m.msg == SBM_SETPOS)
                positions.push_back(SHORT1FROMMP(m.mp1));
        return positions;
    }

    // The view's pixels of the logical rectangle r (Qt coordinates, origin top-left).
    QImage Pixels(const QRect& r) const
    {
        const QImage all = PmWindowPixels(hwndView);
        const qreal dpr = all.devicePixelRatio();
        QImage part = all.copy(QRect(QPoint(qRound(r.x() * dpr), qRound(r.y() * dpr)),
            QSize(qRound(r.width() * dpr), qRound(r.height() * dpr))));
        part.setDevicePixelRatio(dpr);
        return part;
    }

    // The Qt rectangle of column col of row r as the view lays it out.
    QRect Cell(LONG lRow, LONG lCol) const
    {
        const ScrollData* psd = Data();
        const LONG yBaseline = LONG(psd->usClientHeight) + psd->lDescender
            - psd->lLineHeight * (lRow - psd->lVertPos + 1);
        const int top = int(psd->usClientHeight) - (yBaseline - psd->lDescender + psd->lLineHeight);
        return QRect(int((lCol - psd->lHorzPos) * psd->lCharWidth), top, int(psd->lCharWidth),
            int(psd->lLineHeight));
    }

    // Whether row r shows exactly text from column lHorzPos on, and blanks after it.
    ::testing::AssertionResult RowShows(LONG lRow, const std::string& text) const
    {
        const ScrollData* psd = Data();
        for (LONG col = psd->lHorzPos; col < psd->lHorzPos + psd->lVisibleCols; ++col) {
            const size_t i = size_t(col);
            const unsigned char byte = i < text.size() ? static_cast<unsigned char>(text[i]) : ' ';
            if (Pixels(Cell(lRow, col)) != PmGlyphCell(hwndView, byte))
                return ::testing::AssertionFailure()
                    << "row " << lRow << " column " << col << " does not show '" << byte << "'";
        }
        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<AppData> app;
    HWND hwndFrame = 0;
    HWND hwndView = 0;
};

} // namespace viewtest
