// The controls of a dialog: radio groups and check boxes, the arrow keys within a group, entry
// fields and combo boxes with their code page 437 texts and lists, and spin buttons.
#include "platform/pm/pmdlgtemplate.h"
#include "platform/pm/pmwin.h"
#include "seams/pmqt.h"
#include "support/dialog_script.h"
#include "support/pm_fixture.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QtTest/QTest>

#include <set>
#include <string>

using namespace testsupport;

namespace {

// Runs one dialog, built from a table of controls, through the actions of both its program and its
// user. The fixture loads a fresh copy for each test. Tests act as the program by sending window
// messages to a control's id, and as the user by clicking or typing on the Qt widget behind that
// id; results are then read back from either side. Two tests also subclass the dialog, to see what
// a combo box tells its owner and to answer it.
constexpr ULONG kControls = 910;
constexpr USHORT kBox = 10;
constexpr USHORT kRadio1 = 11;
constexpr USHORT kRadio2 = 12;
constexpr USHORT kRadio3 = 13;
constexpr USHORT kHiddenRadio = 14;
constexpr USHORT kOtherGroup1 = 21;
constexpr USHORT kOtherGroup2 = 22;
constexpr USHORT kCheck1 = 31;
constexpr USHORT kCheck2 = 32;
constexpr USHORT kPlainCheck = 33;
constexpr USHORT kField = 40;
constexpr USHORT kRightField = 41;
constexpr USHORT kCombo = 50;
constexpr USHORT kList = 51;
constexpr USHORT kSpin = 60;

constexpr ULONG V = WS_VISIBLE;
constexpr ULONG kRadio = V | BS_AUTORADIOBUTTON | WS_TABSTOP;
constexpr ULONG kCheck = V | BS_AUTOCHECKBOX | WS_TABSTOP;
// The order of the rows matters. A WS_GROUP item starts a group that runs up to the next one, so
// the box, the three radio buttons and the hidden one belong together, then A and B, then the
// check boxes. Moving a row or its WS_GROUP changes what the arrow keys and the automatic
// unchecking reach. Coordinates count from the bottom left, so "One" at 130 lies above "Two" at
// 120.
constexpr DLGITEMRES kItems[] = {
    { WC_STATIC, kBox, "Box", V | SS_GROUPBOX | WS_GROUP, 2, 100, 60, 48 },
    { WC_BUTTON, kRadio1, "One", kRadio, 6, 130, 50, 10 },
    { WC_BUTTON, kRadio2, "Two", kRadio, 6, 120, 50, 10 },
    { WC_BUTTON, kRadio3, "Three", kRadio, 6, 110, 50, 10 },
    { WC_BUTTON, kHiddenRadio, "Hidden", BS_AUTORADIOBUTTON | WS_TABSTOP, 6, 100, 50, 10 },
    { WC_BUTTON, kOtherGroup1, "A", kRadio | WS_GROUP, 70, 130, 40, 10 },
    { WC_BUTTON, kOtherGroup2, "B", kRadio, 70, 120, 40, 10 },
    { WC_BUTTON, kCheck1, "Check 1", kCheck | WS_GROUP, 70, 100, 60, 10 },
    { WC_BUTTON, kCheck2, "Check 2", kCheck, 70, 90, 60, 10 },
    { WC_BUTTON, kPlainCheck, "Plain", V | BS_CHECKBOX | WS_TABSTOP, 70, 80, 60, 10 },
    { WC_ENTRYFIELD, kField, "", V | ES_MARGIN | WS_TABSTOP | WS_GROUP, 2, 60, 100, 12 },
    { WC_ENTRYFIELD, kRightField, "", V | ES_RIGHT | WS_TABSTOP, 110, 60, 40, 12 },
    { WC_COMBOBOX, kCombo, "", V | CBS_DROPDOWN | WS_TABSTOP, 2, 4, 80, 50 },
    { WC_COMBOBOX, kList, "", V | CBS_DROPDOWNLIST | WS_TABSTOP, 90, 4, 60, 50 },
    { WC_SPINBUTTON, kSpin, "",
        V | SPBS_NUMERICONLY | SPBS_JUSTRIGHT | SPBS_MASTER | WS_TABSTOP | WS_GROUP, 110, 80, 40,
        12 },
    { WC_BUTTON, DID_CANCEL, "Cancel", V | BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 160, 4, 30, 14 },
};
constexpr DLGTEMPLATERES kTemplate = { kControls, "Controls", FS_DLGBORDER, FCF_TITLEBAR, 200, 150,
    nullptr, kItems, std::size(kItems) };

// Owns the dialog for the length of one test. It is loaded without a dialog procedure and without
// a modal loop, so messages can be sent to its controls straight away; a test that needs the loop
// calls WinProcessDlg itself.
class Controls : public PmFixture {
protected:
    void SetUp() override
    {
        PmFixture::SetUp();
        ASSERT_TRUE(PmAddDialog(&kTemplate));
        dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, 0, kControls, nullptr);
        ASSERT_NE(dlg, 0u);
    }
    // Takes things down in the reverse order of SetUp: the dialog goes while the base fixture is
    // still up.
    void TearDown() override
    {
        WinDestroyWindow(dlg);
        PmFixture::TearDown();
    }

    // Asks each button of the template for its state, the hidden one included, and returns the ids
    // of those checked. Comparing the whole set also catches a button that changed when it should
    // not have.
    std::set<USHORT> Checked() const
    {
        std::set<USHORT> ids;
        for (const DLGITEMRES& item : kItems)
            if (item.pszClass == WC_BUTTON && WinSendDlgItemMsg(dlg, item.id, BM_QUERYCHECK, 0, 0))
                ids.insert(item.id);
        return ids;
    }
    // Clicks as the user would, which sets off the automatic behaviour that BM_SETCHECK leaves
    // out. The id must belong to a button, as the cast's result is used directly.
    void Click(USHORT id) const { qobject_cast<QAbstractButton*>(ControlWidget(dlg, id))->click(); }
    // Here cch is the buffer size with the terminating null, so Text(id, 4) gives at most three
    // characters. The string is then cut to the length that the query returned.
    std::string Text(USHORT id, LONG cch = 8192) const
    {
        std::string buf(size_t(cch), '\0');
        buf.resize(size_t(WinQueryDlgItemText(dlg, id, cch, buf.data())));
        return buf;
    }
    // Returns the spin button's value, and through pfValid whether the field held a valid one. The
    // flags decide whether the query may also rewrite the field: by default only if its text is
    // valid, so a bad entry stays visible.
    LONG SpinValue(BOOL* pfValid = nullptr, USHORT flags = SPBQ_UPDATEIFVALID) const
    {
        // Lies outside the limits the test sets, so a query that stores nothing shows up as a
        // wrong value.
        LONG l = -1;
        // The buffer size of 0 in the low word asks for the number itself, stored in the LONG,
        // instead of its text.
        const BOOL fValid = BOOL(
            WinSendDlgItemMsg(dlg, kSpin, SPBM_QUERYVALUE, MPFROMP(&l), MPFROM2SHORT(0, flags)));
        if (pfValid)
            *pfValid = fValid;
        return l;
    }

    HWND dlg = 0;
};

TEST_F(Controls, AutoRadioButtonsKeepOneCheckedInTheirGroupOnly)
{
    // BM_SETCHECK answers with the state before the call, which is why the same message gives
    // first 0 and then 1.
    EXPECT_EQ(WinSendDlgItemMsg(dlg, kRadio1, BM_SETCHECK, 1, 0), 0u) << "was unchecked";
    EXPECT_EQ(WinSendDlgItemMsg(dlg, kRadio1, BM_SETCHECK, 1, 0), 1u) << "was checked";
    WinSendDlgItemMsg(dlg, kOtherGroup2, BM_SETCHECK, 1, 0);
    WinSendDlgItemMsg(dlg, kRadio2, BM_SETCHECK, 1, 0);
    EXPECT_EQ(Checked(), (std::set<USHORT> { kRadio1, kRadio2, kOtherGroup2 }))
        << "BM_SETCHECK leaves the rest of the group as it is";

    Click(kRadio3);
    EXPECT_EQ(Checked(), (std::set<USHORT> { kRadio3, kOtherGroup2 }))
        << "a click unchecks the others of its group, and only those";
    Click(kRadio3);
    EXPECT_EQ(Checked(), (std::set<USHORT> { kRadio3, kOtherGroup2 })) << "and stays checked";
    Click(kOtherGroup1);
    EXPECT_EQ(Checked(), (std::set<USHORT> { kRadio3, kOtherGroup1 }));
    WinSendDlgItemMsg(dlg, kRadio3, BM_SETCHECK, 0, 0);
    WinSendDlgItemMsg(dlg, kOtherGroup1, BM_SETCHECK, 0, 0);
    EXPECT_EQ(Checked(), std::set<USHORT> {}) << "a group may have none checked";

    // The first check box is clicked once and stays on, the second twice and ends up off again.
    // The plain one is clicked once and does not change.
    Click(kCheck1);
    Click(kCheck2);
    Click(kCheck2);
    Click(kPlainCheck);
    EXPECT_EQ(Checked(), std::set<USHORT> { kCheck1 })
        << "auto check boxes toggle; a plain one leaves its state to the program";
}

TEST_F(Controls, ArrowKeysMoveWithinTheGroupAndSelectAutoRadioButtons)
{
    struct Step {
        USHORT from;
        Qt::Key key;
        USHORT to;
        std::set<USHORT> checked;
    };
    // The steps build on each other, because the dialog is not reset between them: kRadio3,
    // checked in the fourth, is still expected in the three that follow, which move in other
    // groups.
    const Step steps[] = {
        { kRadio1, Qt::Key_Down, kRadio2, { kRadio2 } },
        { kRadio2, Qt::Key_Right, kRadio3, { kRadio3 } },
        // The hidden button is passed over and the group box takes no focus: round to the first.
        { kRadio3, Qt::Key_Down, kRadio1, { kRadio1 } },
        { kRadio1, Qt::Key_Up, kRadio3, { kRadio3 } },
        { kOtherGroup2, Qt::Key_Down, kOtherGroup1, { kRadio3, kOtherGroup1 } },
        // Check boxes move the focus but keep their state.
        { kCheck1, Qt::Key_Down, kCheck2, { kRadio3, kOtherGroup1 } },
        { kCheck2, Qt::Key_Left, kCheck1, { kRadio3, kOtherGroup1 } },
    };
    // The script does its work while WinProcessDlg runs the dialog, so it must be set up before
    // that call. Its last act is to dismiss the dialog, which ends the loop and supplies the
    // DID_OK checked below.
    const DialogScript script([&](HWND) {
        for (const Step& s : steps) {
            ControlWidget(dlg, s.from)->setFocus();
            QTest::keyClick(ControlWidget(dlg, s.from), s.key);
            // The widget that has the focus is mapped back to its window handle, so the check is
            // on the control as the program knows it.
            EXPECT_EQ(PmHwndOfWidget(QApplication::focusWidget()), WinWindowFromID(dlg, s.to))
                << "from " << s.from << " key " << s.key;
            EXPECT_EQ(Checked(), s.checked) << "from " << s.from << " key " << s.key;
        }
        WinDismissDlg(dlg, DID_OK);
    });
    EXPECT_EQ(WinProcessDlg(dlg), DID_OK);
}

TEST_F(Controls, TextsReadBackInCodePage437AndWhole)
{
    std::string everyByte;
    // Starts at 1 because a zero byte would end the C string; the other 255 values all go in.
    for (int b = 1; b < 256; ++b)
        everyByte.push_back(char(b));
    for (USHORT id : { kField, kCombo, kSpin }) {
        SCOPED_TRACE(id);
        // The numeric spin button takes part too: its limit to digits applies to typing, not to a
        // text that the program sets.
        ASSERT_TRUE(WinSetDlgItemText(dlg, id, everyByte.c_str()));
        EXPECT_EQ(Text(id), everyByte) << "every byte comes back as it was set";
        EXPECT_EQ(Text(id, 4), everyByte.substr(0, 3)) << "cut to the caller's buffer";
    }

    auto* field = qobject_cast<QLineEdit*>(ControlWidget(dlg, kField));
    field->clear();
    field->insert(QStringLiteral(u"Zürich €5 ☺")); // as typed: QTest types ASCII only
    // The u umlaut is byte 0x81 in code page 437 and the smiling face is byte 0x01, while the euro
    // sign has none and becomes a question mark.
    EXPECT_EQ(Text(kField), "Z\x81rich ?5 \x01") << "a character without a CP437 byte is '?'";

    // Five characters and 4090 more make 4095, the longest path that fits Linux's 4096 bytes with
    // the terminating null. One character more, as set further down, is cut off again.
    const std::string path = "/dev/" + std::string(4090, 'p');
    ASSERT_EQ(path.size(), 4095u);
    for (USHORT id : { kField, kCombo }) {
        WinSetDlgItemText(dlg, id, path.c_str());
        EXPECT_EQ(Text(id), path) << "a whole Linux path name, " << id;
        WinSetDlgItemText(dlg, id, (path + "q").c_str());
        EXPECT_EQ(Text(id).size(), 4095u) << id;
    }
    // The limit holds for texts set by the program as well: of the eight characters of "COM12345"
    // the first five remain.
    EXPECT_TRUE(WinSendDlgItemMsg(dlg, kField, EM_SETTEXTLIMIT, MPFROMSHORT(5), 0));
    WinSetDlgItemText(dlg, kField, "COM12345");
    EXPECT_EQ(Text(kField), "COM12");

    // The frame follows ES_MARGIN, which kField has and kRightField lacks.
    EXPECT_TRUE(field->hasFrame());
    EXPECT_FALSE(qobject_cast<QLineEdit*>(ControlWidget(dlg, kRightField))->hasFrame());
    EXPECT_EQ(qobject_cast<QLineEdit*>(ControlWidget(dlg, kRightField))->alignment()
            & Qt::AlignHorizontal_Mask,
        Qt::AlignRight);
}

TEST_F(Controls, ComboBoxListsItsEntriesAndKeepsWhatIsTyped)
{
    const HWND combo = WinWindowFromID(dlg, kCombo);
    WinSetWindowText(combo, "COM2");
    // Each insert answers the index where the entry landed. COM3 and COM5 go to 0 and 1, the
    // sorted COM4 goes between them at 1, and COM1 is put at 0, which leaves COM1, COM3, COM4,
    // COM5.
    EXPECT_EQ(WinSendMsg(combo, LM_INSERTITEM, MPFROMSHORT(USHORT(LIT_END)), MPFROMP("COM3")), 0u);
    EXPECT_EQ(WinSendMsg(combo, LM_INSERTITEM, MPFROMSHORT(USHORT(LIT_END)), MPFROMP("COM5")), 1u);
    EXPECT_EQ(
        WinSendMsg(combo, LM_INSERTITEM, MPFROMSHORT(USHORT(LIT_SORTASCENDING)), MPFROMP("COM4")),
        1u);
    EXPECT_EQ(WinSendMsg(combo, LM_INSERTITEM, MPFROMSHORT(0), MPFROMP("COM1")), 0u);
    EXPECT_EQ(WinSendMsg(combo, LM_QUERYITEMCOUNT, 0, 0), 4u);
    char item[16];
    // The low word is the index and the high word the buffer size. The answer is the length
    // without the null, 4 for "COM4".
    EXPECT_EQ(WinSendMsg(combo, LM_QUERYITEMTEXT, MPFROM2SHORT(2, sizeof item), MPFROMP(item)), 4u);
    EXPECT_STREQ(item, "COM4");
    EXPECT_EQ(Text(kCombo), "COM2") << "the list grows under the entry field's text";

    auto* qcombo = qobject_cast<QComboBox*>(ControlWidget(dlg, kCombo));
    qcombo->lineEdit()->clear();
    QTest::keyClicks(qcombo->lineEdit(), QStringLiteral("CO"));
    EXPECT_EQ(Text(kCombo), "CO") << "no completion from the list";
    // By default Qt adds the text of an editable combo box to its list on Return, so the count
    // must be checked after this key.
    QTest::keyClick(qcombo->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(WinSendMsg(combo, LM_QUERYITEMCOUNT, 0, 0), 4u) << "nothing typed joins the list";
    qcombo->setCurrentIndex(3);
    EXPECT_EQ(Text(kCombo), "COM5") << "a pick from the list is the entry field's text";
    // Emptying the list must leave the entry field alone, so the text picked before is still there
    // afterwards.
    EXPECT_TRUE(WinSendMsg(combo, LM_DELETEALL, 0, 0));
    EXPECT_EQ(WinSendMsg(combo, LM_QUERYITEMCOUNT, 0, 0), 0u);
    EXPECT_EQ(Text(kCombo), "COM5");

    const HWND list = WinWindowFromID(dlg, kList);
    for (PCSZ psz : { "1200", "9600" })
        WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(USHORT(LIT_END)), MPFROMP(psz));
    WinSetWindowText(list, "9600");
    EXPECT_EQ(Text(kList), "9600") << "a drop-down list shows the item of that text";
}

TEST_F(Controls, SpinButtonAnswersAValueWithinItsLimitsWhateverItHolds)
{
    // The upper limit comes first and the lower second. The last call of this test passes 10 and
    // 20, an upper limit below the lower one, and is refused.
    EXPECT_TRUE(WinSendDlgItemMsg(dlg, kSpin, SPBM_SETLIMITS, MPFROMLONG(9999), MPFROMLONG(100)));
    EXPECT_TRUE(WinSendDlgItemMsg(dlg, kSpin, SPBM_SETCURRENTVALUE, MPFROMLONG(500), 0));
    auto* spin = qobject_cast<QSpinBox*>(ControlWidget(dlg, kSpin));
    EXPECT_EQ(spin->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(spin->buttonSymbols(), QAbstractSpinBox::UpDownArrows);
    EXPECT_EQ(Text(kSpin), "500");

    struct Case {
        const char* text;
        LONG value;
        bool valid;
    };
    // The order of the rows counts: a text that is no number answers with the last valid value, so
    // moving "9999" changes what the last three rows must expect. The twenty nines do not fit a
    // LONG and still have to end at the upper limit.
    const Case cases[] = {
        { "2500", 2500, true },
        { " 250 ", 250, true },
        { "+300", 300, true },
        { "100", 100, true },
        { "9999", 9999, true },
        { "99", 100, false }, // below the limits: the lower one
        { "-7", 100, false },
        { "12345", 9999, false }, // above: the upper one
        { "99999999999999999999", 9999, false },
        { "abc", 9999, false }, // not a number: the last valid value (that of "9999")
        { "", 9999, false },
        { "12x", 9999, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WinSetDlgItemText(dlg, kSpin, c.text);
        BOOL fValid = FALSE;
        EXPECT_EQ(SpinValue(&fValid), c.value);
        EXPECT_EQ(fValid != FALSE, c.valid);
    }

    // Typed into the field: digits only, as many as the text limit allows.
    EXPECT_TRUE(WinSendDlgItemMsg(dlg, kSpin, SPBM_SETTEXTLIMIT, MPFROMSHORT(4), 0));
    auto* typed = spin->findChild<QLineEdit*>();
    typed->selectAll();
    // The letters are dropped, which leaves five sevens, and the text limit of 4 stops the last of
    // them.
    QTest::keyClicks(typed, QStringLiteral("7x77y77"));
    EXPECT_EQ(Text(kSpin), "7777");
    EXPECT_EQ(SpinValue(), 7777);
    typed->selectAll();
    QTest::keyClicks(typed, QStringLiteral("5"));
    // The default query reports 5 as the lower limit, 100, but does not write that into the field,
    // so the user can go on typing 500. Only SPBQ_ALWAYSUPDATE replaces the text.
    EXPECT_EQ(SpinValue(), 100) << "a number that has not reached the limits yet";
    EXPECT_EQ(Text(kSpin), "5") << "the field keeps it";
    SpinValue(nullptr, SPBQ_ALWAYSUPDATE);
    EXPECT_EQ(Text(kSpin), "100") << "unless asked to show the value";

    // FALSE reports that 50 was out of range, yet the call still has an effect: the value becomes
    // the nearest limit.
    EXPECT_FALSE(WinSendDlgItemMsg(dlg, kSpin, SPBM_SETCURRENTVALUE, MPFROMLONG(50), 0));
    EXPECT_EQ(SpinValue(), 100) << "a value beyond the limits is brought within them";
    EXPECT_FALSE(WinSendDlgItemMsg(dlg, kSpin, SPBM_SETLIMITS, MPFROMLONG(10), MPFROMLONG(20)));
}

} // namespace

// A pick from the combo box's list tells the owner, which may put another text in the field
// (the settings dialog shows a port's path rather than its description).
TEST_F(Controls, ComboBoxTellsItsOwnerOfAPickFromTheList)
{
    static std::vector<std::pair<USHORT, SHORT>> s_picks; // code, the entry shown then
    static PFNWP s_pfnDlg;
    s_picks.clear();
    // The subclass procedure is a plain function pointer, so it reaches its data through statics.
    // The former procedure is kept in s_pfnDlg and gets every message not handled here.
    s_pfnDlg = WinSubclassWindow(dlg, [](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
        if (msg == WM_CONTROL && SHORT1FROMMP(mp1) == kCombo && SHORT2FROMMP(mp1) == CBN_LBSELECT) {
            const HWND combo = HWND(LONGFROMMP(mp2));
            // The selection is queried inside the notification, which shows that the combo box
            // already counts the entry as selected when it tells its owner.
            s_picks.emplace_back(SHORT2FROMMP(mp1),
                SHORT(SHORT1FROMMR(
                    WinSendMsg(combo, LM_QUERYSELECTION, MPFROMSHORT(USHORT(LIT_FIRST)), 0))));
            // Replaces the text while the combo box is still in the middle of reporting the pick;
            // the combo box must not write the entry's own text over it afterwards.
            WinSetWindowText(combo, "/dev/ttyUSB0");
            return 0;
        }
        return s_pfnDlg(hwnd, msg, mp1, mp2);
    });
    const HWND combo = WinWindowFromID(dlg, kCombo);
    for (PCSZ psz : { "COM1", "FTDI - /dev/ttyUSB0", "COM3" })
        WinSendMsg(combo, LM_INSERTITEM, MPFROMSHORT(USHORT(LIT_END)), MPFROMP(psz));
    WinSetWindowText(combo, "typed");
    // The low word is turned back into a SHORT because LIT_NONE is negative and the message result
    // is not.
    EXPECT_EQ(SHORT(SHORT1FROMMR(WinSendMsg(combo, LM_QUERYSELECTION, 0, 0))), LIT_NONE)
        << "a typed text is no entry";

    auto* qcombo = qobject_cast<QComboBox*>(ControlWidget(dlg, kCombo));
    WinShowWindow(dlg, TRUE);
    qcombo->showPopup();
    QWidget* view = qcombo->view();
    // The key press below goes to the list's own popup window, so the test waits until that is on
    // the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    qcombo->view()->setCurrentIndex(qcombo->model()->index(1, 0));
    QTest::keyClick(view, Qt::Key_Return);
    // Exactly one notification: the text that the owner set in response did not count as another
    // pick. The check also guards the access to the first element.
    ASSERT_EQ(s_picks.size(), 1u);
    EXPECT_EQ(s_picks[0], std::make_pair(CBN_LBSELECT, SHORT(1)));
    EXPECT_EQ(Text(kCombo), "/dev/ttyUSB0") << "the owner's text stays";
    // Typing is no pick.
    QTest::keyClicks(qcombo->lineEdit(), QStringLiteral("x"));
    EXPECT_EQ(s_picks.size(), 1u);
}

// Enter in the opened list keeps what the field showed: the list opens on that entry, or on the
// one its owner names, and on none for a text no entry has.
TEST_F(Controls, TheOpenedListHighlightsTheFieldsEntryAndEnterKeepsIt)
{
    static SHORT s_ownerPick;
    static std::vector<std::pair<USHORT, SHORT>> s_notes; // code, the entry shown then
    static PFNWP s_pfnDlg;
    s_pfnDlg = WinSubclassWindow(dlg, [](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
        if (msg == WM_CONTROL && SHORT1FROMMP(mp1) == kCombo) {
            const HWND combo = HWND(LONGFROMMP(mp2));
            s_notes.emplace_back(SHORT2FROMMP(mp1),
                SHORT(SHORT1FROMMR(
                    WinSendMsg(combo, LM_QUERYSELECTION, MPFROMSHORT(USHORT(LIT_FIRST)), 0))));
            // The owner answers the notice that the list is opening by naming an entry. The
            // selection made here has to become the highlighted row, without changing the field's
            // text.
            if (SHORT2FROMMP(mp1) == CBN_SHOWLIST && s_ownerPick != LIT_NONE)
                WinSendMsg(
                    combo, LM_SELECTITEM, MPFROMSHORT(USHORT(s_ownerPick)), MPFROMSHORT(TRUE));
            return 0;
        }
        return s_pfnDlg(hwnd, msg, mp1, mp2);
    });
    const HWND combo = WinWindowFromID(dlg, kCombo);
    for (PCSZ psz : { "1200", "COM2 (not present)", "9600", "19200" })
        WinSendMsg(combo, LM_INSERTITEM, MPFROMSHORT(USHORT(LIT_END)), MPFROMP(psz));
    auto* qcombo = qobject_cast<QComboBox*>(ControlWidget(dlg, kCombo));
    WinShowWindow(dlg, TRUE);

    struct Case {
        const char* text;
        SHORT ownerPick;
        int highlighted; // -1 none
        const char* after;
        bool fPicked;
    };
    // The first two texts match an entry, which is highlighted and counts as picked on Enter.
    // "COM2" matches none, but the owner names entry 1, so Enter puts that entry's full text in
    // the field. "5000" has neither, so nothing is highlighted and Enter only closes the list.
    const Case cases[] = {
        { "9600", LIT_NONE, 2, "9600", true },
        { "19200", LIT_NONE, 3, "19200", true },
        { "COM2", 1, 1, "COM2 (not present)", true },
        { "5000", LIT_NONE, -1, "5000", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Cleared before the text is set, so a notification caused by setting the text would come
        // first in the list and fail the check for CBN_SHOWLIST.
        s_notes.clear();
        s_ownerPick = c.ownerPick;
        WinSetWindowText(combo, c.text);
        qcombo->showPopup();
        QWidget* view = qcombo->view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
        EXPECT_EQ(qcombo->view()->currentIndex().row(), c.highlighted);
        EXPECT_EQ(Text(kCombo), c.text) << "opening the list changes no text";
        QTest::keyClick(view, Qt::Key_Return);
        EXPECT_FALSE(view->isVisible()) << "Enter closes the list";
        EXPECT_EQ(Text(kCombo), c.after);
        ASSERT_FALSE(s_notes.empty());
        EXPECT_EQ(s_notes.front().first, CBN_SHOWLIST);
        // One note for the opening and one for the pick, if there is one. In the "COM2" case this
        // also shows that the owner's LM_SELECTITEM sends no notification of its own.
        EXPECT_EQ(s_notes.size(), c.fPicked ? 2u : 1u);
        // The size is tested again because a failed EXPECT does not stop the test, and the second
        // note may not be there to read.
        if (c.fPicked && s_notes.size() == 2) {
            EXPECT_EQ(s_notes[1], std::make_pair(CBN_LBSELECT, SHORT(c.highlighted)));
        }
    }
}
