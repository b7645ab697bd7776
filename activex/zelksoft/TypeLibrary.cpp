/*
 * Writes, removes and looks up the registry entries of one type library, whose description is a
 * constant compiled in here. Registration, removal and lookup build the library's key from that
 * constant through LibraryKey, so they agree on where the entries lie. That key also serves as the
 * mark of being registered: removal and lookup test it alone, not the Interface keys.
 */
#include "activex/zelksoft/TypeLibrary.h"

#include "activex/registry/ClassesStore.h"
#include "activex/registry/Guid.h"

#include <filesystem>

namespace zelksoft {
namespace {

// The standard marshaller of dispatch interfaces.
constexpr const char* kDispatchProxy = "{00020420-0000-0000-C000-000000000046}";

std::string VersionText(const TypeLibrary& library) {
    return std::to_string(library.major) + "." + std::to_string(library.minor);
}

std::string LibraryKey(const TypeLibrary& library) {
    // The version is the last part of the key: major 1 and minor 0 end it in \1.0, so another
    // version would have a key of its own.
    return "TypeLib\\" + activex::GuidText(library.libid) + "\\" + VersionText(library);
}

bool RegisterInterface(activex::ClassesStore& store, const TypeLibrary& library, const InterfaceInfo& info) {
    const std::string key = "Interface\\" + activex::GuidText(info.iid);
    return store.SetValue(key, "", info.name) && store.SetValue(key + "\\ProxyStubClsid32", "", kDispatchProxy) &&
           store.SetValue(key + "\\TypeLib", "", activex::GuidText(library.libid)) &&
           store.SetValue(key + "\\TypeLib", "Version", VersionText(library));
}

} // namespace

const TypeLibrary& ModuleTypeLibrary() {
    static const TypeLibrary library = {
        "VOZAVIVELib",
        {0x356B6467, 0xF0F4, 0x4663, {0xBC, 0xE3, 0x57, 0xA4, 0x1B, 0x8F, 0xD5, 0x6E}},
        1,
        0,
        "VOZAVIVE ActiveX Control module",
        "VOZAVIVE.hlp",
        {"_DCLIENT",
         {0xD081D483, 0xD652, 0x4DDA, {0xA0, 0xAC, 0x8F, 0xF4, 0x53, 0xD5, 0xB5, 0x57}},
         "Dispatch interface for CLIENT Control"},
        {"_DCLIENTEvents",
         {0x7FBAF16A, 0x386C, 0x4CFC, {0xB1, 0xA3, 0x51, 0xF8, 0x50, 0x86, 0xB2, 0x46}},
         "Event interface for CLIENT Control"},
        "CLIENT",
        "CLIENT Control",
    };
    return library;
}

bool RegisterTypeLib(activex::ClassesStore& store, const std::string& modulePath) {
    const TypeLibrary& library = ModuleTypeLibrary();
    const std::string key = LibraryKey(library);
    const std::string folder = std::filesystem::path(modulePath).parent_path().string();
    // The chain stops at the first value that fails, and Flush runs only after every value was
    // set. The 0 in the path is the neutral locale, which fits a lookup that ignores the locale it
    // is given.
    return store.SetValue(key, "", library.help) && store.SetValue(key + "\\0\\linux", "", modulePath) &&
           store.SetValue(key + "\\FLAGS", "", "0") && store.SetValue(key + "\\HELPDIR", "", folder) &&
           RegisterInterface(store, library, library.dispatch) && RegisterInterface(store, library, library.events) &&
           store.Flush();
}

bool UnRegisterTypeLib(activex::ClassesStore& store) {
    const TypeLibrary& library = ModuleTypeLibrary();
    if (!store.HasKey(LibraryKey(library))) {
        return false;
    }
    store.DeleteKey(LibraryKey(library));
    for (const InterfaceInfo* info : {&library.dispatch, &library.events}) {
        store.DeleteKey("Interface\\" + activex::GuidText(info->iid));
    }
    return store.Flush();
}

const TypeLibrary* LoadRegTypeLib(const activex::ClassesStore& store, unsigned long /*locale*/) {
    const TypeLibrary& library = ModuleTypeLibrary();
    // The pointer leads to the function's static constant, so it stays valid after the store is
    // gone and the caller must not delete it.
    return store.HasKey(LibraryKey(library)) ? &library : nullptr;
}

} // namespace zelksoft
