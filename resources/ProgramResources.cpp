/*
 * Wraps the compiled-in bitmap table as a resource module and loads the edition's module from the
 * program folder.
 */
#include "resources/ProgramResources.h"

extern "C" const VelmResourceEntry* VelmProgramResourceTable(int* count);

namespace resources {

// Built on the first call and kept until the program ends, so callers may hold the reference.
const gdi::ResourceModule& ProgramResources() {
    static const gdi::ResourceModule module = [] {
        int count = 0;
        const VelmResourceEntry* table = VelmProgramResourceTable(&count);
        return gdi::ResourceModule(table, count);
    }();
    return module;
}

std::unique_ptr<gdi::ResourceModule> LoadDrapnel(const std::string& programDir, std::string& error) {
    std::string dir = programDir;
    // Drops trailing slashes, so "/opt/velm//" gives "/opt/velm/Drapnel.so"; a lone "/" is kept.
    while (dir.size() > 1 && dir.back() == '/') {
        dir.pop_back();
    }
    return gdi::ResourceModule::Load(dir + "/" + kDrapnelFile, error);
}

} // namespace resources
