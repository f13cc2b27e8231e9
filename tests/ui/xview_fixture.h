// The subclassed view of ClientFixture on a real X server, with a log 30 characters wide, and
// the mouse moved over its cells with xdotool as a user moves it.
#pragma once

#include "client_fixture.h"

#include "platform/pm/pmclip.h"
#include "seams/pmqt.h"
#include "support/xserver.h"
#include "view/scrolldata.h"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

namespace clienttest {

class XViewFixture : public ClientFixture {
protected:
    void SetUp() override
    {
        server.emplace();
        ASSERT_TRUE(server->running()) << server->why();
        ClientFixture::SetUp();
        ResizeLog(app.get(), 100, 30);
        WinShowWindow(hwndFrame, TRUE);
        ASSERT_TRUE(
            testsupport::PumpUntil([&] { return PmWidgetOfWindow(hwndView)->isVisible(); }));
        Pump();
    }
    void TearDown() override
    {
        ClientFixture::TearDown();
        server.reset();
    }

    const ScrollData* Data() const
    {
        return static_cast<const ScrollData*>(WinQueryWindowPtr(hwndView, QWL_USER));
    }

    // Received text, shown before the test goes on.
    void Receive(const std::string& text)
    {
        AppendText(app.get(), text.data(), ULONG(text.size()));
        testsupport::PumpFor(std::chrono::milliseconds(20));
    }

    // The screen position of the place before column lCol of log row lRow: one pixel right of
    // the cells' edge, half a row down.
    std::vector<std::string> At(LONG lRow, LONG lCol, int dy = 0) const
    {
        const ScrollData* psd = Data();
        const QPoint p = PmWidgetOfWindow(hwndView)->mapToGlobal(
            QPoint(int((lCol - psd->lHorzPos) * psd->lCharWidth + 1),
                int((lRow - psd->lVertPos) * psd->lLineHeight + psd->lLineHeight / 2) + dy));
        return { "mousemove", std::to_string(p.x()), std::to_string(p.y()) };
    }

    static std::vector<std::string> Then(
        std::vector<std::string> a, const std::vector<std::string>& b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    bool Drag(LONG lRow1, LONG lCol1, LONG lRow2, LONG lCol2)
    {
        return testsupport::XDoTool(Then(Then(Then(At(lRow1, lCol1), { "mousedown", "1" }),
                                             Then(At(lRow2, lCol2), At(lRow2, lCol2))),
            { "mouseup", "1" }));
    }

    std::string Primary() const
    {
        std::string str;
        WinQueryClipbrdText(hab, CLIPBRD_PRIMARY, &str);
        return str;
    }
    std::string Clipboard() const
    {
        std::string str;
        WinQueryClipbrdText(hab, CLIPBRD_CLIPBOARD, &str);
        return str;
    }

    std::optional<testsupport::XServer> server;
};

} // namespace clienttest
