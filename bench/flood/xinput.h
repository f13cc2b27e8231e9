// The program's window on the X server, and input to it as a user gives it (through XTest, so
// that it travels the same way as a real mouse's).
#pragma once

#include <chrono>
#include <string>

struct _XDisplay;

class XInput {
public:
    explicit XInput(const std::string& display);
    ~XInput();
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;

    bool ok() const { return m_display != nullptr; }

    // Waits until a top-level window with this title (empty: the largest, whatever its title) is
    // viewable, then moves the pointer to its middle. False when none comes within the time-out.
    bool pointAtWindow(const std::string& title, std::chrono::milliseconds timeout);

    // One notch of the wheel towards the older text, or towards the newer, handed to the server
    // at once.
    void wheelUp();
    void wheelDown();
    // Presses and releases the key of this key symbol (XK_*), handed to the server at once.
    void typeKey(unsigned long keysym);

    // A click of the right button where the pointer is (the view's context menu).
    void rightClick();

    // Types text as key presses (Shift where a character needs it), then a key by its X name
    // ("Return", "r"); false for a character the keyboard map has no key for.
    bool type(const std::string& text);
    bool key(const char* keysymName);
    // The key with Ctrl and Shift held ("f": Ctrl+Shift+F).
    bool ctrlShiftKey(const char* keysymName);

private:
    bool press(unsigned long keysym);
    void click(unsigned button);

    _XDisplay* m_display = nullptr;
};
