// Starting and stopping the link on a real pseudo-terminal: the record set up for it, a
// recording window as the view, the driver requests seen, and the log read back.
#pragma once

#include "base/appdata.h"
#include "platform/dos/dosdevice.h"
#include "platform/pm/pmwin.h"
#include "seams/dostest.h"
#include "serial/link.h"
#include "support/pm_fixture.h"
#include "support/pty.h"
#include "view/logbuffer.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace linktest {

class Link : public testsupport::PmFixture {
protected:
    void SetUp() override
    {
        PmFixture::SetUp();
        app.hab = hab;
        app.hwndClient = testsupport::CreateRecorderWindow(&messages);
        ASSERT_NE(app.hwndClient, 0u);
        app.pszDevice = CopyString(pty.slavePath().c_str());
        app.pszInitString = CopyString("");
        app.LineSpeed = { 19200, 0 };
        app.LineControl = { 8, 0, 2, 0 };
        app.DcbParameters = { 1, 0, 0, 8, 16 };
        app.PresentationParameters = { 1, 0, 100, 100 };
        CreateLogStore(&app);
        DosTestSetIoctlObserver([this](const DosIoctlRecord& r) {
            std::lock_guard lock(recordsMutex);
            records.push_back(r);
        });
    }
    void TearDown() override
    {
        StopLink(&app); // before the log goes: the reader may still append
        DosTestReset();
        ReleaseLogStore(&app);
        FreeString(app.pszDevice);
        FreeString(app.pszInitString);
        FreeString(app.pszHistory);
        FreeString(app.pszWindow);
        PmFixture::TearDown();
    }

    void SetDevice(const std::string& name)
    {
        FreeString(app.pszDevice);
        app.pszDevice = CopyString(name.c_str());
    }
    void SetInitString(const std::string& text)
    {
        FreeString(app.pszInitString);
        app.pszInitString = CopyString(text.c_str());
    }

    // Waits until the reader has filed a line ending in CR: its append was the last one, so the
    // log can be read afterwards without the reader touching it.
    bool WaitForRows(ULONG cRows)
    {
        bool fDone = testsupport::PumpUntil([&] {
            for (const testsupport::RecordedMsg& m : messages.only(UM_DRAWLINES))
                if (LONGFROMMP(m.mp2) >= cRows)
                    return true;
            return false;
        });
        if (!fDone) {
            for (const testsupport::RecordedMsg& m : messages.all())
                ADD_FAILURE() << "message " << std::hex << m.msg << " " << m.mp1 << " " << m.mp2;
        }
        return fDone;
    }
    std::string Row(ULONG row)
    {
        char buffer[LOG_WIDTH_MAX + 1];
        return std::string(buffer, QueryLogText(&app, row, 0, buffer, sizeof buffer));
    }

    std::vector<DosIoctlRecord> Records()
    {
        std::lock_guard lock(recordsMutex);
        return records;
    }
    void ClearRecords()
    {
        std::lock_guard lock(recordsMutex);
        records.clear();
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const Box& b : boxes)
            texts.push_back(b.text);
        return texts;
    }
    bool ReaderEnded()
    {
        return testsupport::PumpUntil([&] { return app.tidReader.load() == TID_NONE; });
    }

    testsupport::PtyPair pty;
    testsupport::MessageLog messages;
    AppData app {};
    std::mutex recordsMutex;
    std::vector<DosIoctlRecord> records;
};

inline bool IsOpen(HFILE hf)
{
    ULONG type = 0, attr = 0;
    return DosQueryHType(hf, &type, &attr) == NO_ERROR;
}

} // namespace linktest
