#include "activex/zelksoft/ClassRegistration.h"

#include "activex/registry/ClassesStore.h"
#include "activex/registry/Guid.h"
#include "activex/zelksoft/CCLIENTCtrl.h"
#include "activex/zelksoft/TypeLibrary.h"

namespace zelksoft {
namespace {

constexpr const char* kLocale = "409"; // English (United States), where category names are kept
constexpr std::size_t kLongestDescription = 127;
constexpr const char* kThreading = "Apartment";
constexpr int kToolboxBitmap = 1;

std::string ClassKey(const ClassInfo& info) {
    return "CLSID\\" + activex::GuidText(info.clsid);
}

bool RegisterClass(activex::ClassesStore& store, const ClassInfo& info, const std::string& modulePath) {
    const std::string key = ClassKey(info);
    const std::string clsid = activex::GuidText(info.clsid);
    bool written = store.SetValue(key, "", info.typeName) && store.SetValue(key + "\\ProgID", "", info.progId) &&
                   store.SetValue(key + "\\InprocServer32", "", modulePath) &&
                   store.SetValue(key + "\\InprocServer32", "ThreadingModel", kThreading) &&
                   store.SetValue(info.progId, "", info.typeName) &&
                   store.SetValue(std::string(info.progId) + "\\CLSID", "", clsid);
    if (written && info.isControl) {
        const TypeLibrary& library = ModuleTypeLibrary();
        written =
            store.SetValue(key + "\\Control", "", "") &&
            store.SetValue(key + "\\ToolboxBitmap32", "", modulePath + ", " + std::to_string(kToolboxBitmap)) &&
            store.SetValue(key + "\\MiscStatus", "", "0") &&
            store.SetValue(key + "\\MiscStatus\\1", "", std::to_string(CCLIENTCtrl::kMiscStatus)) &&
            store.SetValue(key + "\\TypeLib", "", activex::GuidText(library.libid)) &&
            store.SetValue(key + "\\Version", "", std::to_string(library.major) + "." + std::to_string(library.minor));
    }
    return written;
}

} // namespace

const ClassInfo& ControlClass() {
    static const ClassInfo info = {{0xE9803379, 0x7CF8, 0x4004, {0xA7, 0x04, 0xE8, 0xD2, 0x5C, 0x61, 0x13, 0x8A}},
                                   "ZELKSOFT.CLIENT",
                                   "CLIENT Control",
                                   true};
    return info;
}

const ClassInfo& PageClass() {
    static const ClassInfo info = {{0x565820FC, 0xB285, 0x4BBD, {0xA7, 0xAC, 0x9E, 0xB7, 0x21, 0x9A, 0x3E, 0xDB}},
                                   "ZELKSOFT.CLIENTPropPage.1",
                                   "CLIENT Property Page",
                                   false};
    return info;
}

bool RegisterClasses(activex::ClassesStore& store, const std::string& modulePath) {
    return RegisterClass(store, ControlClass(), modulePath) && RegisterClass(store, PageClass(), modulePath) &&
           store.Flush();
}

bool UnregisterClasses(activex::ClassesStore& store) {
    for (const ClassInfo* info : {&ControlClass(), &PageClass()}) {
        store.DeleteKey(ClassKey(*info));
        store.DeleteKey(info->progId);
    }
    return store.Flush();
}

ZELK_HRESULT CreateComponentCategory(activex::ClassesStore& store, const ZelkGuid& category, const char* description) {
    const std::string text = std::string(description).substr(0, kLongestDescription);
    const std::string key = "Component Categories\\" + activex::GuidText(category);
    return store.SetValue(key, kLocale, text) && store.Flush() ? ZELK_S_OK : ZELK_E_FAIL;
}

ZELK_HRESULT RegisterCLSIDInCategory(activex::ClassesStore& store, const ZelkGuid& clsid, const ZelkGuid& category) {
    const std::string key =
        "CLSID\\" + activex::GuidText(clsid) + "\\Implemented Categories\\" + activex::GuidText(category);
    return store.SetValue(key, "", "") && store.Flush() ? ZELK_S_OK : ZELK_E_FAIL;
}

ZELK_HRESULT UnRegisterCLSIDInCategory(activex::ClassesStore& store, const ZelkGuid& clsid, const ZelkGuid& category) {
    // Removing a category the class no longer declares is no failure.
    store.DeleteKey("CLSID\\" + activex::GuidText(clsid) + "\\Implemented Categories\\" + activex::GuidText(category));
    return store.Flush() ? ZELK_S_OK : ZELK_E_FAIL;
}

} // namespace zelksoft
