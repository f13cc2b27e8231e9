/*
 * Gives each test a link on a pseudo-terminal with known settings, opens the settings dialog on
 * it, and offers ways to work the dialog and see the outcome. Run() shows the dialog while a
 * script acts inside its loop. Snap() takes the settings in memory and Saved() those in the
 * profile, in a form that can be compared and printed. An observer notes the function of each
 * device request under a mutex, for Requests() to count.
 */
#include "support/settings_fixture.h"

#include "platform/pm/pmwin.h"
#include "profile/profile.h"
#include "seams/dostest.h"
#include "seams/pmqt.h"
#include "serial/link.h"
#include "serial/linkstate.h"
#include "ui/resources.h"
#include "ui/settings.h"
#include "view/logbuffer.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QtTest/QTest>

#include <algorithm>
#include <filesystem>

namespace testsupport {

// A null string becomes "(none)", so a setting that is absent differs from one that is empty.
Snapshot Snap(const AppData& a)
{
    return Snapshot { a.pszDevice ? a.pszDevice : "(none)",
        a.pszInitString ? a.pszInitString : "(none)", a.LineSpeed.ulBitRate, a.LineSpeed.bFraction,
        a.LineControl.bDataBits, a.LineControl.bParity, a.LineControl.bStopBits,
        a.LineControl.bTransBreak, a.DcbParameters.fCtsHandshake, a.DcbParameters.fRtsHandshake,
        a.DcbParameters.fExtBuffering, a.DcbParameters.ulRxTrigger, a.DcbParameters.ulTxLoad,
        a.PresentationParameters.fEcho, a.PresentationParameters.fLfAfterCr,
        a.PresentationParameters.ulLines, a.PresentationParameters.ulWidth,
        a.pszFont ? a.pszFont : "(none)" };
}

// Found by GoogleTest for its failure messages. The casts to int matter for byte-sized fields: a
// stream would write 8 data bits as a control character, not as "8".
void PrintTo(const Snapshot& s, std::ostream* os)
{
    *os << "device '" << s.device << "' init '" << s.init << "' rate " << s.rate << "/"
        << int(s.fraction) << " data " << int(s.data) << " parity " << int(s.parity) << " stop "
        << int(s.stop) << " break " << int(s.transBreak) << " cts " << s.cts << " rts " << s.rts
        << " ext " << s.ext << " rx " << s.rx << " tx " << s.tx << " echo " << s.echo << " lf "
        << s.lf << " lines " << s.lines << " width " << s.width << " font '" << s.font << "'";
}

void SettingsFixture::SetUp()
{
    PmFixture::SetUp();
    RegisterResources();
    // app.pszProgram points into this string, so it must stay unchanged while app is in use.
    program = (dir.path() / "pelmar").string();
    app.hab = hab;
    app.pszProgram = program.c_str();
    app.pszAppName = "Pelmar";
    app.hwndClient = CreateRecorderWindow(&client);
    ASSERT_NE(app.hwndClient, 0u);
    // These strings are copies because TearDown() and the setters free them; a literal must not be
    // put in their place.
    app.pszDevice = CopyString(pty.slavePath().c_str());
    app.pszInitString = CopyString("XZzA1");
    app.pszFont = CopyString("10.System Monospaced");
    app.LineSpeed = { 19200, 0 };
    app.LineControl = { 8, 0, 2, 0 };
    app.DcbParameters = { 1, 0, 0, 8, 16 };
    app.PresentationParameters = { 1, 0, 500, 100 };
    // The log store has to exist before the link starts, since the link's reader appends to it.
    CreateLogStore(&app);
    ASSERT_EQ(StartLink(&app), 1u);
    // Set after StartLink() has returned, so the requests made during that call are not recorded.
    DosTestSetIoctlObserver([this](const DosIoctlRecord& r) {
        std::lock_guard lock(m_mutex);
        m_functions.push_back(r.function);
    });
}

void SettingsFixture::TearDown()
{
    // The reader appends to the log, so it goes first.
    StopLink(&app);
    DosTestReset();
    ReleaseLogStore(&app);
    FreeString(app.pszDevice);
    FreeString(app.pszInitString);
    FreeString(app.pszHistory);
    FreeString(app.pszWindow);
    FreeString(app.pszFont);
    PmFixture::TearDown();
}

ULONG SettingsFixture::Run(const std::function<void(HWND hwndDlg)>& act)
{
    // Must exist before SettingsDialog(), which returns only when the dialog is closed; the script
    // does its work during that call.
    const DialogScript script(act);
    const ULONG result = SettingsDialog(&app);
    EXPECT_TRUE(script.ran()) << "the dialog never showed";
    return result;
}

// Changes the setting in app only; a link already started is not reopened here.
void SettingsFixture::SetDevice(const std::string& name)
{
    FreeString(app.pszDevice);
    app.pszDevice = CopyString(name.c_str());
}

void SettingsFixture::SetInitString(const std::string& text)
{
    FreeString(app.pszInitString);
    app.pszInitString = CopyString(text.c_str());
}

Snapshot SettingsFixture::Saved()
{
    // A fresh, zeroed AppData, so the result shows what the profile holds and not what app has in
    // memory.
    AppData loaded {};
    loaded.hab = hab;
    loaded.pszProgram = program.c_str();
    loaded.pszAppName = "Pelmar";
    // Not an ASSERT, which could not return from a function with a result; the strings below are
    // freed in either case.
    EXPECT_EQ(LoadProfile(&loaded), 0u);
    const Snapshot s = Snap(loaded);
    FreeString(loaded.pszDevice);
    FreeString(loaded.pszInitString);
    FreeString(loaded.pszHistory);
    FreeString(loaded.pszWindow);
    FreeString(loaded.pszFont);
    return s;
}

bool SettingsFixture::ProfileWritten() const
{
    return std::filesystem::exists(dir.path() / "Pelmar.ini");
}

size_t SettingsFixture::Requests(ULONG function)
{
    // Counts since SetUp() or the last ClearRequests(). The lock is the one the observer takes
    // when it adds an entry.
    std::lock_guard lock(m_mutex);
    return size_t(std::count(m_functions.begin(), m_functions.end(), function));
}

void SettingsFixture::ClearRequests()
{
    std::lock_guard lock(m_mutex);
    m_functions.clear();
}

std::vector<std::string> SettingsFixture::Texts() const
{
    std::vector<std::string> texts;
    for (const Box& b : boxes)
        texts.push_back(b.text);
    return texts;
}

void Click(HWND hwndDlg, ULONG id)
{
    // The cast gives null for a missing control and for one that is no button. The ASSERT then
    // leaves only this function, and the calling script goes on.
    auto* button = qobject_cast<QAbstractButton*>(ControlWidget(hwndDlg, id));
    ASSERT_NE(button, nullptr) << "no button " << id;
    button->click();
}

void Type(HWND hwndDlg, ULONG id, const char* text)
{
    QWidget* control = ControlWidget(hwndDlg, id);
    ASSERT_NE(control, nullptr) << "no control " << id;
    auto* field = qobject_cast<QLineEdit*>(control);
    // In a combo box or spin box the entry field is a child of the control.
    if (!field)
        field = control->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr) << "no entry field in " << id;
    control->setFocus();
    // Selecting and deleting first makes the text replace the old contents; an empty text just
    // clears the field.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    // Each byte becomes one character, so text beyond ASCII must be given in Latin-1.
    QTest::keyClicks(field, QString::fromLatin1(text));
}

void PressEnter()
{
    // Goes to whichever widget has the focus, so a dialog must be active with one focused.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

void PressEsc()
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
}

std::set<ULONG> Checked(HWND hwndDlg, const std::vector<ULONG>& ids)
{
    std::set<ULONG> checked;
    for (ULONG id : ids)
        if (WinSendDlgItemMsg(hwndDlg, id, BM_QUERYCHECK, 0, 0))
            checked.insert(id);
    return checked;
}

std::string Text(HWND hwndDlg, ULONG id)
{
    std::string text(8192, '\0');
    // Cut to the length the query returns, which drops the unused zeros of the buffer.
    text.resize(size_t(WinQueryDlgItemText(hwndDlg, id, LONG(text.size()), text.data())));
    return text;
}

} // namespace testsupport
