// The window system's own classes.
#include "platform/pm/pmclass.h"
#include "platform/pm/pmstate.h"

namespace pm {

// The table keeps the descriptor's address, not a copy, so desc must outlive the layer. Adding a
// name again replaces its entry.
void AddSystemClass(Layer& layer, const ClassDescriptor& desc)
{
    layer.classes[desc.pszName]
        = WindowClass { desc.pszName, desc.pfnProc, 0, desc.cbWindowData, &desc };
}

void RegisterSystemClasses(Layer& layer)
{
    // A new built-in control class must be added to this list to be registered here.
    for (const ClassDescriptor* desc :
        { &FrameClass(), &ScrollBarClass(), &DialogClass(), &StaticClass(), &ButtonClass(),
            &EntryFieldClass(), &ComboBoxClass(), &SpinButtonClass() })
        AddSystemClass(layer, *desc);
}

} // namespace pm
