// Keys typed into the focus window become WM_CHAR; the frame's accelerators turn F1 and F3 into
// commands before dispatch.
#include "frame_fixture.h"

#include <QApplication>
#include <QKeyEvent>

using namespace testsupport;

namespace {

// Feeds Qt key events to the widget that has the focus and checks the WM_CHAR and WM_COMMAND
// messages that come out. The tests of plain keys let the queue run briefly and then read the
// recorded log. The accelerator test runs its own message loop instead, because it checks what a
// key has become by the time WinGetMsg hands it over. The last test goes round Qt and posts its
// message directly to a second window.
class Keys : public FrameFixture {
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        ShowFrame();
        // Showing the frame sends messages of its own; the tests count from an empty log.
        log.clear();
    }

    // Sends a real key event to the widget that has the focus, as Qt would deliver it.
    static void Key(QEvent::Type type, int key, Qt::KeyboardModifiers mods, const QString& text,
        bool autoRepeat = false)
    {
        QWidget* focus = QApplication::focusWidget();
        // A failed assertion leaves only this helper, not the test that called it, so the test
        // goes on and fails again on its message counts.
        ASSERT_NE(focus, nullptr);
        QKeyEvent event(type, key, mods, 0, 0, 0, text, autoRepeat);
        QApplication::sendEvent(focus, &event);
    }

    std::vector<RecordedMsg> Chars()
    {
        // The log fills only as messages are dispatched, so the queue has to run before it is
        // read.
        PumpFor(std::chrono::milliseconds(10));
        return log.only(WM_CHAR);
    }
};

TEST_F(Keys, PressesCarryCharacterAndVirtualKey)
{
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers mods;
        QString text;
        USHORT fs; // without KC_SCANCODE, which depends on the keyboard
        USHORT ch;
        USHORT vk;
    };
    // The character and the virtual key vary independently: a letter has only the first, an arrow
    // only the second, Return both. Escape carries text in Qt but must arrive without KC_CHAR.
    // Return and keypad Enter share the character 0x0D and differ in the virtual key alone.
    const Case cases[] = {
        { "letter", Qt::Key_A, Qt::NoModifier, "a", KC_CHAR, 'a', 0 },
        { "shifted letter", Qt::Key_A, Qt::ShiftModifier, "A", KC_CHAR | KC_SHIFT, 'A', 0 },
        { "umlaut in code page 437", Qt::Key_Udiaeresis, Qt::NoModifier, u"ü"_qs, KC_CHAR, 0x81,
            0 },
        { "euro sign, not in the code page", Qt::Key_unknown, Qt::NoModifier, u"€"_qs, 0, 0, 0 },
        { "backspace", Qt::Key_Backspace, Qt::NoModifier, "\b", KC_CHAR | KC_VIRTUALKEY, 0x08,
            VK_BACKSPACE },
        { "return", Qt::Key_Return, Qt::NoModifier, "\r", KC_CHAR | KC_VIRTUALKEY, 0x0D,
            VK_NEWLINE },
        { "keypad enter", Qt::Key_Enter, Qt::KeypadModifier, "\r", KC_CHAR | KC_VIRTUALKEY, 0x0D,
            VK_ENTER },
        { "space", Qt::Key_Space, Qt::NoModifier, " ", KC_CHAR | KC_VIRTUALKEY, ' ', VK_SPACE },
        { "escape", Qt::Key_Escape, Qt::NoModifier, "\x1b", KC_VIRTUALKEY, 0, VK_ESC },
        { "page up", Qt::Key_PageUp, Qt::NoModifier, "", KC_VIRTUALKEY, 0, VK_PAGEUP },
        { "page down", Qt::Key_PageDown, Qt::NoModifier, "", KC_VIRTUALKEY, 0, VK_PAGEDOWN },
        { "left", Qt::Key_Left, Qt::NoModifier, "", KC_VIRTUALKEY, 0, VK_LEFT },
        { "up", Qt::Key_Up, Qt::NoModifier, "", KC_VIRTUALKEY, 0, VK_UP },
        { "right", Qt::Key_Right, Qt::NoModifier, "", KC_VIRTUALKEY, 0, VK_RIGHT },
        { "down", Qt::Key_Down, Qt::NoModifier, "", KC_VIRTUALKEY, 0, VK_DOWN },
        { "home", Qt::Key_Home, Qt::NoModifier, "", KC_VIRTUALKEY, 0, VK_HOME },
        { "end", Qt::Key_End, Qt::NoModifier, "", KC_VIRTUALKEY, 0, VK_END },
        { "F12", Qt::Key_F12, Qt::NoModifier, "", KC_VIRTUALKEY, 0, VK_F12 },
        { "pause", Qt::Key_Pause, Qt::NoModifier, "", KC_VIRTUALKEY, 0, VK_PAUSE },
        { "shifted F10", Qt::Key_F10, Qt::ShiftModifier, "", KC_VIRTUALKEY | KC_SHIFT, 0, VK_F10 },
        { "menu key, apart from F10", Qt::Key_Menu, Qt::NoModifier, "", KC_VIRTUALKEY, 0, VK_MENU },
        { "tab stays a key", Qt::Key_Tab, Qt::NoModifier, "\t", KC_CHAR | KC_VIRTUALKEY, 0x09,
            VK_TAB },
        { "control letter", Qt::Key_C, Qt::ControlModifier, "\x03", KC_CHAR | KC_CTRL, 0x03, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both lists are emptied for each case, or the single message and the single alarm
        // expected below would include those of earlier keys.
        log.clear();
        alarms.clear();
        Key(QEvent::KeyPress, c.key, c.mods, c.text);
        auto chars = Chars();
        // Only the euro case has neither flags nor a virtual key.
        if (c.fs == 0 && c.vk == 0) {
            // Nothing the program could use: either no message or one without character, and
            // the warning alarm says that the character was refused.
            for (const auto& m : chars)
                EXPECT_FALSE(SHORT1FROMMP(m.mp1) & KC_CHAR);
            EXPECT_EQ(alarms, std::vector<ULONG> { WA_WARNING });
            continue;
        }
        EXPECT_TRUE(alarms.empty());
        ASSERT_EQ(chars.size(), 1u);
        EXPECT_EQ(chars[0].hwnd, client) << "the focus window receives the key";
        // The scan code flag is masked out and all others must match exactly, so a stray
        // KC_PREVDOWN or KC_ALT fails too. For the shifted letter exactly KC_CHAR and KC_SHIFT
        // remain.
        EXPECT_EQ(SHORT1FROMMP(chars[0].mp1) & ~KC_SCANCODE, c.fs);
        EXPECT_EQ(CHAR3FROMMP(chars[0].mp1), 1) << "repeat count";
        EXPECT_EQ(SHORT1FROMMP(chars[0].mp2), c.ch);
        EXPECT_EQ(SHORT2FROMMP(chars[0].mp2), c.vk);
    }
}

TEST_F(Keys, ReleaseKeepsThePressCharacterAndAutoRepeatReleasesAreDropped)
{
    Key(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, "A");
    // X repeats a held key as release/press pairs marked as auto-repeat.
    Key(QEvent::KeyRelease, Qt::Key_A, Qt::ShiftModifier, "A", true);
    Key(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, "A", true);
    // Shift was let go first: Qt now calls the key "a".
    Key(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
    auto chars = Chars();
    // Four events went in and three messages come out: the press, the repeated press and the final
    // release. The release marked as auto-repeat leaves none.
    ASSERT_EQ(chars.size(), 3u);
    EXPECT_FALSE(SHORT1FROMMP(chars[0].mp1) & KC_PREVDOWN);
    EXPECT_TRUE(SHORT1FROMMP(chars[1].mp1) & KC_PREVDOWN) << "a repeat was down before";
    const USHORT up = SHORT1FROMMP(chars[2].mp1);
    EXPECT_TRUE(up & KC_KEYUP);
    EXPECT_TRUE(up & KC_CHAR);
    // The modifier flags follow the state at the release, while the character below is still the
    // one from the press.
    EXPECT_FALSE(up & KC_SHIFT);
    EXPECT_EQ(SHORT1FROMMP(chars[2].mp2), 'A');
}

TEST_F(Keys, AcceleratorsBecomeCommandsForTheClient)
{
    Key(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier, "");
    Key(QEvent::KeyRelease, Qt::Key_F1, Qt::NoModifier, "");
    Key(QEvent::KeyPress, Qt::Key_F1, Qt::ShiftModifier, "");
    Key(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier, "");
    // Through WinGetMsg, as the program's loop takes them.
    QMSG qmsg;
    std::vector<QMSG> got;
    // The size is tested first, so WinGetMsg is not called again after the fourth message, when it
    // could wait on an empty queue.
    while (got.size() < 4 && WinGetMsg(hab, &qmsg, 0, 0, 0)) {
        if (qmsg.msg == WM_COMMAND || qmsg.msg == WM_CHAR)
            got.push_back(qmsg);
        // Messages of other kinds are dispatched as well, and the commands must reach their window
        // for the count in the log at the end.
        WinDispatchMsg(hab, &qmsg);
    }
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].msg, WM_COMMAND);
    EXPECT_EQ(got[0].hwnd, client);
    EXPECT_EQ(got[0].mp1, MPFROMSHORT(kCmdHelp));
    EXPECT_EQ(got[0].mp2, MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
    EXPECT_EQ(got[1].msg, WM_CHAR) << "a release is no command";
    EXPECT_EQ(got[2].msg, WM_CHAR) << "Shift+F1 is not in the table";
    EXPECT_EQ(got[3].msg, WM_COMMAND);
    EXPECT_EQ(got[3].mp1, MPFROMSHORT(kCmdExit));
    EXPECT_EQ(log.only(WM_COMMAND).size(), 2u);
}

TEST_F(Keys, KeysOfAWindowOutsideTheFrameAreNotTranslated)
{
    MessageLog other;
    HWND alone = CreateRecorderWindow(&other);
    // F3 is the key that gave kCmdExit inside the frame; here it must arrive unchanged as one
    // WM_CHAR.
    WinPostMsg(alone, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY, 1, 0), MPFROM2SHORT(0, VK_F3));
    PumpFor(std::chrono::milliseconds(10));
    EXPECT_EQ(other.only(WM_CHAR).size(), 1u);
    EXPECT_TRUE(other.only(WM_COMMAND).empty());
}

} // namespace
