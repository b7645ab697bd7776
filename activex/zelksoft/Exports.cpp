// The four entry points of the control module; nothing else leaves the library.
#include "activex/ZelkSoftAbi.h"
#include "activex/registry/ClassesStore.h"
#include "activex/registry/Guid.h"
#include "activex/zelksoft/CCLIENTCtrl.h"
#include "activex/zelksoft/CCLIENTPropPage.h"
#include "activex/zelksoft/ClassRegistration.h"
#include "activex/zelksoft/ModuleState.h"
#include "activex/zelksoft/TypeLibrary.h"

#include <QWidget>

namespace {

// A class factory: the C table first, so that a pointer to it is a pointer to the factory.
struct Factory {
    ZelkClassFactory table;
    const zelksoft::ClassInfo* info;
};

ZELK_HRESULT CreateInstance(ZelkClassFactory* self, void* parentWidget, const ZelkGuid* iid, void** object) {
    if (object == nullptr) {
        return ZELK_E_POINTER;
    }
    *object = nullptr;
    const auto* factory = reinterpret_cast<const Factory*>(self);
    if (iid != nullptr && !activex::SameGuid(*iid, activex::kIID_IUnknown) &&
        !(factory->info->isControl && activex::SameGuid(*iid, zelksoft::ModuleTypeLibrary().dispatch.iid))) {
        return ZELK_E_NOINTERFACE;
    }
    auto* parent = static_cast<QWidget*>(parentWidget);
    QWidget* widget = factory->info->isControl ? static_cast<QWidget*>(new CCLIENTCtrl(parent))
                                               : static_cast<QWidget*>(new CCLIENTPropPage(parent));
    *object = widget;
    return ZELK_S_OK;
}

ZELK_HRESULT LockServer(ZelkClassFactory* /*self*/, int32_t lock) {
    zelksoft::LockModule(lock != 0);
    return ZELK_S_OK;
}

uint32_t AddRef(ZelkClassFactory* /*self*/) {
    zelksoft::ObjectCreated();
    return 2;
}

uint32_t Release(ZelkClassFactory* /*self*/) {
    zelksoft::ObjectDestroyed();
    return 1;
}

ZELK_HRESULT GetPropertyPages(ZelkClassFactory* self, ZelkGuid* pages, uint32_t* count) {
    if (count == nullptr) {
        return ZELK_E_POINTER;
    }
    const auto* factory = reinterpret_cast<const Factory*>(self);
    const uint32_t room = *count;
    *count = factory->info->isControl ? 1 : 0;
    if (*count > room || (*count > 0 && pages == nullptr)) {
        return ZELK_S_FALSE;
    }
    if (*count > 0) {
        pages[0] = zelksoft::PageClass().clsid;
    }
    return ZELK_S_OK;
}

Factory g_controlFactory = {{CreateInstance, LockServer, AddRef, Release, GetPropertyPages}, &zelksoft::ControlClass()};
Factory g_pageFactory = {{CreateInstance, LockServer, AddRef, Release, GetPropertyPages}, &zelksoft::PageClass()};

} // namespace

extern "C" {

__attribute__((visibility("default"))) ZELK_HRESULT DllRegisterServer() {
    const std::string path = zelksoft::ModulePath();
    activex::ClassesStore store;
    if (path.empty() || !zelksoft::RegisterTypeLib(store, path)) {
        return ZELK_SELFREG_E_TYPELIB;
    }
    if (!zelksoft::RegisterClasses(store, path)) {
        return ZELK_SELFREG_E_CLASS;
    }
    const ZelkGuid& control = zelksoft::ControlClass().clsid;
    ZELK_HRESULT result = zelksoft::CreateComponentCategory(store, zelksoft::kCatSafeForInitializing,
                                                            "Controls safely initializable from persistent data!");
    if (result < 0 ||
        (result = zelksoft::RegisterCLSIDInCategory(store, control, zelksoft::kCatSafeForInitializing)) < 0) {
        return result;
    }
    result = zelksoft::CreateComponentCategory(store, zelksoft::kCatSafeForScripting, "Controls safely scriptable!");
    if (result < 0 ||
        (result = zelksoft::RegisterCLSIDInCategory(store, control, zelksoft::kCatSafeForScripting)) < 0) {
        return result;
    }
    return ZELK_S_OK;
}

__attribute__((visibility("default"))) ZELK_HRESULT DllUnregisterServer() {
    activex::ClassesStore store;
    if (!zelksoft::UnRegisterTypeLib(store)) {
        return ZELK_SELFREG_E_TYPELIB;
    }
    if (!zelksoft::UnregisterClasses(store)) {
        return ZELK_SELFREG_E_CLASS;
    }
    const ZelkGuid& control = zelksoft::ControlClass().clsid;
    ZELK_HRESULT result = zelksoft::UnRegisterCLSIDInCategory(store, control, zelksoft::kCatSafeForInitializing);
    if (result < 0) {
        return result;
    }
    return zelksoft::UnRegisterCLSIDInCategory(store, control, zelksoft::kCatSafeForScripting);
}

__attribute__((visibility("default"))) ZELK_HRESULT DllGetClassObject(const ZelkGuid* clsid, const ZelkGuid* iid,
                                                                      void** factory) {
    if (factory == nullptr || clsid == nullptr) {
        return ZELK_E_POINTER;
    }
    *factory = nullptr;
    Factory* found = activex::SameGuid(*clsid, zelksoft::ControlClass().clsid) ? &g_controlFactory
                     : activex::SameGuid(*clsid, zelksoft::PageClass().clsid)  ? &g_pageFactory
                                                                               : nullptr;
    if (found == nullptr) {
        return ZELK_CLASS_E_CLASSNOTAVAILABLE;
    }
    if (iid != nullptr && !activex::SameGuid(*iid, activex::kIID_IClassFactory) &&
        !activex::SameGuid(*iid, activex::kIID_IUnknown)) {
        return ZELK_E_NOINTERFACE;
    }
    AddRef(&found->table);
    *factory = &found->table;
    return ZELK_S_OK;
}

__attribute__((visibility("default"))) ZELK_HRESULT DllCanUnloadNow() {
    return zelksoft::CanUnload() ? ZELK_S_OK : ZELK_S_FALSE;
}

} // extern "C"
