// Window classes inside the layer: what each class brings to the windows made of it. Internal to
// platform/pm.
//
// The frame, the scroll bar and every other control of the window system are system classes,
// each with a descriptor in its own file (designated initialisers); a new control declares its
// descriptor below and adds a row to the table in pmclasses.cpp, and needs nothing else of the
// core. Every class the program registers shares the client descriptor: a plain Qt widget that
// the program paints through WM_PAINT.
#pragma once

#include "platform/os2def.h"
#include "platform/pm/pmqueue.h"

#include <memory>
#include <string>
#include <string_view>

namespace pm {

struct Layer;
struct Window;

// What WinCreateWindow was given, for the class's build function.
struct CreateParams {
    LONG x;
    LONG y;
    LONG cx;
    LONG cy;
    PVOID pCtlData;
};

// What a class keeps per window beside the common record (a frame's creation flags, say).
struct ClassData {
    virtual ~ClassData() = default;
};

struct ClassDescriptor {
    // The class name ("#1" for WC_FRAME), its window procedure and bytes of window words. A
    // class of the program has its own name and procedure and leaves these empty.
    PCSZ pszName = nullptr;
    PFNWP pfnProc = nullptr;
    ULONG cbWindowData = 0;
    // Builds the Qt side of w (w.widget) and whatever the class keeps in w.data. The record is
    // already in the window table, so that the class may create children; parent is nullptr for
    // a top-level window. False when the window cannot be made.
    bool (*build)(Window& w, Window* parent, const CreateParams& params) = nullptr;
    // A child of a window of this class has been created (the frame places its client and
    // bars). May be nullptr.
    void (*childCreated)(Window& parent, Window& child) = nullptr;
    // The window's text, where the class keeps it live (a control's text is in its Qt widget).
    // nullptr: the common record's text is all there is.
    void (*setText)(Window& w, std::string_view text) = nullptr;
    std::string (*queryText)(const Window& w) = nullptr;
    // Presentation parameter id of w, its own or inherited, has changed (a control applies its
    // font or colours to its widget), just before w receives WM_PRESPARAMCHANGED. May be
    // nullptr.
    void (*presParamChanged)(Window& w, ULONG id) = nullptr;
    // Whether the program paints windows of this class itself, through WM_PAINT into their
    // current pixels; system controls paint themselves through Qt.
    bool paintedByProgram = false;
    // Whether the class lays out its FID_CLIENT child itself and offers it WM_ERASEBACKGROUND
    // for what a resize or showing uncovers (the frame).
    bool holdsClient = false;
    // Whether its windows inherit no presentation parameters: a dialog sets the look of its
    // controls, and its owner is there for modality and stacking only.
    bool ownLook = false;
};

// The descriptor every registered class of the program shares (pmclient.cpp).
extern const ClassDescriptor kClientClass;

// The window system's own classes, each defined in its own file and listed in the table of
// pmclasses.cpp.
extern const ClassDescriptor kFrameClass;
extern const ClassDescriptor kScrollBarClass;
extern const ClassDescriptor kDialogClass;
extern const ClassDescriptor kStaticClass;
extern const ClassDescriptor kButtonClass;
extern const ClassDescriptor kEntryFieldClass;
extern const ClassDescriptor kComboBoxClass;
extern const ClassDescriptor kSpinButtonClass;

// Registers the window system's own classes (the table in pmclasses.cpp); the program cannot
// register over them. Called by WinInitialize.
void RegisterSystemClasses(Layer& layer);

} // namespace pm
