#pragma once

#include "platform/gdi/ResourceModule.h"

namespace resources {

// The installer's own bitmaps, compiled into Setup.
const gdi::ResourceModule& SetupResources();

} // namespace resources
