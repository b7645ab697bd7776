#pragma once

#include "forms/model/CObjBase.h"

#include <memory>
#include <string_view>

namespace forms {

// Dynamic creation by class name, as stored documents name their classes: "CObjBase", "CObjLayer",
// "CObjLayerCellItem" and "CObjPageItem"; null for any other name.
std::unique_ptr<CObjBase> CreateItemByClassName(std::string_view className);

} // namespace forms
