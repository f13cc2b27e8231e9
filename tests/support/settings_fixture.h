// The settings dialog on a real pseudo-terminal: the program's record with its link up, argv[0]
// in a fresh directory (so that the profile is written there), a recording window as the
// client, every driver request recorded, and the dialog driven from inside its own loop.
#pragma once

#include "base/appdata.h"
#include "support/dialog_script.h"
#include "support/pm_fixture.h"
#include "support/pty.h"
#include "support/tempdir.h"

#include <functional>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace testsupport {

// Every setting the dialog shows, as values, so that a failure names the one that differs.
struct Snapshot {
    std::string device;
    std::string init;
    ULONG rate;
    BYTE fraction;
    BYTE data;
    BYTE parity;
    BYTE stop;
    BYTE transBreak;
    ULONG cts;
    ULONG rts;
    ULONG ext;
    ULONG rx;
    ULONG tx;
    ULONG echo;
    ULONG lf;
    ULONG lines;
    ULONG width;
    std::string font;
    bool operator==(const Snapshot&) const = default;
};
Snapshot Snap(const AppData& app);
void PrintTo(const Snapshot& s, std::ostream* os);

class SettingsFixture : public PmFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs SettingsDialog with act driving the shown dialog; returns SettingsDialog's result.
    ULONG Run(const std::function<void(HWND hwndDlg)>& act);

    void SetDevice(const std::string& name);
    void SetInitString(const std::string& text);
    // What LoadProfile reads back from the profile beside argv[0].
    Snapshot Saved();
    bool ProfileWritten() const;
    // The driver requests of one function since the last ClearRequests.
    size_t Requests(ULONG function);
    void ClearRequests();
    std::vector<std::string> Texts() const;

    TempDir dir;
    std::string program;
    PtyPair pty;
    MessageLog client;
    AppData app {};

private:
    std::mutex m_mutex;
    std::vector<ULONG> m_functions;
};

// Actions on the controls of a shown dialog, as the user makes them.
void Click(HWND hwndDlg, ULONG id);
// Replaces the text of an entry field, a combo box's entry field or a spin button by typing.
void Type(HWND hwndDlg, ULONG id, const char* text);
void PressEnter();
void PressEsc();
// The ids among ids whose buttons are checked.
std::set<ULONG> Checked(HWND hwndDlg, const std::vector<ULONG>& ids);
std::string Text(HWND hwndDlg, ULONG id);

} // namespace testsupport
