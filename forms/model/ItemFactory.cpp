/*
 * Turns a stored class name into a new, default-constructed item that the caller owns.
 */
#include "forms/model/ItemFactory.h"

#include "forms/model/CObjLayer.h"
#include "forms/model/CObjLayerCellItem.h"
#include "forms/model/CObjPageItem.h"

namespace forms {

std::unique_ptr<CObjBase> CreateItemByClassName(std::string_view className) {
    if (className == "CObjBase") {
        return std::make_unique<CObjBase>();
    }
    if (className == "CObjLayer") {
        return std::make_unique<CObjLayer>();
    }
    if (className == "CObjLayerCellItem") {
        return std::make_unique<CObjLayerCellItem>();
    }
    if (className == "CObjPageItem") {
        return std::make_unique<CObjPageItem>();
    }
    // CObjPageTitle has no branch here, so its name gives null like an unknown one; callers must
    // test the result.
    return nullptr;
}

} // namespace forms
