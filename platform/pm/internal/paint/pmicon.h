// Icon resources as Qt pictures, for the frame's icon and the static icon control. Internal to
// platform/pm.
#pragma once

#include "platform/pm/pmres.h"

#include <QPixmap>

namespace pm {

// The picture of an icon resource, transparent where the resource is blank.
QPixmap IconPixmap(const ICONRES& res);

} // namespace pm
