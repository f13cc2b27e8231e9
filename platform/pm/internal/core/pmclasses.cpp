// The table of the window system's own classes.
#include "platform/pm/internal/core/pmclass.h"
#include "platform/pm/internal/core/pmtable.h"

namespace pm {

namespace {

// One row per class; a new control adds its row.
constexpr const ClassDescriptor* kSystemClasses[] = {
    &kFrameClass,
    &kScrollBarClass,
    &kDialogClass,
    &kStaticClass,
    &kButtonClass,
    &kEntryFieldClass,
    &kComboBoxClass,
    &kSpinButtonClass,
};

} // namespace

void RegisterSystemClasses(Layer& layer)
{
    for (const ClassDescriptor* desc : kSystemClasses)
        layer.classes[desc->pszName]
            = WindowClass { desc->pszName, desc->pfnProc, 0, desc->cbWindowData, desc };
}

} // namespace pm
