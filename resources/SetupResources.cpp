/*
 * Wraps the installer's compiled-in bitmap table as a resource module, built on the first call and
 * shared by later ones.
 */
#include "resources/SetupResources.h"

extern "C" const VelmResourceEntry* VelmSetupResourceTable(int* count);

namespace resources {

const gdi::ResourceModule& SetupResources() {
    static const gdi::ResourceModule module = [] {
        int count = 0;
        const VelmResourceEntry* table = VelmSetupResourceTable(&count);
        return gdi::ResourceModule(table, count);
    }();
    return module;
}

} // namespace resources
