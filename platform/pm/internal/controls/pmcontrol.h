// What the controls of the window system share: their place in the parent, their colours and
// fonts from the presentation parameters, and moving the focus within a group. Internal to
// platform/pm.
#pragma once

#include "platform/pm/internal/core/pmclass.h"

#include <QFont>

#include <vector>

class QLineEdit;
class QWidget;

namespace pm {

// Which parts of a widget the colours go to.
enum class Look {
    Dialog, // the dialog itself: its background, and the text colour its controls start from
    Label, // static text, group box: text and background
    Indicator, // check box, radio button: the label and background; the mark keeps its colours
    Button, // push button: its face and its text
    Field, // entry field, combo box, spin button: text and selection; the field's background
           // only from a colour of the control's own
};

// The font of a control's text: its PP_FONTNAMESIZE, own or inherited, else the dialog font.
QFont ControlFont(HWND hwnd);

// Gives w's widget its font and its colours (PP_FOREGROUNDCOLOR, PP_BACKGROUNDCOLOR,
// PP_HILITEFOREGROUNDCOLOR, PP_HILITEBACKGROUNDCOLOR, own or inherited) for the given look.
void ApplyLook(Window& w, Look look);

// The presentation-parameter hook of the entry field, combo box and spin button: ApplyLook with
// Look::Field.
void FieldLookChanged(Window& w, ULONG idAttr);

// Puts w's widget into its parent at the window system's rectangle (y counted upwards from the
// parent's bottom edge; without a parent the rectangle is the widget's own), hidden unless w
// has WS_VISIBLE: a Qt child is shown with its parent otherwise.
void PlaceControl(Window& w, const Window* parent, const CreateParams& params);

// The siblings of hwnd in its group, in creation order: from the nearest window with WS_GROUP at
// or before it up to the next window with WS_GROUP.
std::vector<HWND> GroupOf(HWND hwnd);

// Whether the control can take the keyboard focus now (shown, enabled, focusable).
bool CanTakeFocus(HWND hwnd);

// The arrow keys of a group: moves the focus to the next (forward) or previous control of
// hwnd's group that can take it, wrapping around. An auto radio button reached this way is
// clicked. Returns false when no other control of the group can take the focus.
bool MoveFocusInGroup(HWND hwnd, bool forward);

// EM_SETSEL on a line of text: selects from usFirst up to, not including, usLimit, both cut to
// the text's length.
void SelectFieldText(QLineEdit* field, USHORT usFirst, USHORT usLimit);

} // namespace pm
