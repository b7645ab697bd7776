#include "activex/host/ControlModule.h"

#include "activex/registry/Guid.h"

#include <dlfcn.h>

namespace activex {

ControlModule::~ControlModule() {
    // A module whose objects still live stays loaded: their code is in it.
    if (m_handle != nullptr && m_canUnloadNow != nullptr && m_canUnloadNow() == ZELK_S_OK) {
        ::dlclose(m_handle);
    }
}

std::unique_ptr<ControlModule> ControlModule::Load(const std::string& absolutePath, std::string& error) {
    if (absolutePath.empty() || absolutePath.front() != '/') {
        error = "控件的路径不是绝对路径：" + absolutePath;
        return nullptr;
    }
    std::unique_ptr<ControlModule> module(new ControlModule);
    module->m_path = absolutePath;
    module->m_handle = ::dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module->m_handle == nullptr) {
        const char* why = ::dlerror();
        error = "无法加载控件：" + std::string(why != nullptr ? why : absolutePath);
        return nullptr;
    }
    module->m_getClassObject =
        reinterpret_cast<ZelkDllGetClassObjectFn>(::dlsym(module->m_handle, "DllGetClassObject"));
    module->m_canUnloadNow = reinterpret_cast<ZelkDllCanUnloadNowFn>(::dlsym(module->m_handle, "DllCanUnloadNow"));
    module->m_register = reinterpret_cast<ZelkDllRegisterServerFn>(::dlsym(module->m_handle, "DllRegisterServer"));
    module->m_unregister =
        reinterpret_cast<ZelkDllUnregisterServerFn>(::dlsym(module->m_handle, "DllUnregisterServer"));
    if (module->m_getClassObject == nullptr || module->m_canUnloadNow == nullptr || module->m_register == nullptr ||
        module->m_unregister == nullptr) {
        error = "控件缺少入口：" + absolutePath;
        ::dlclose(module->m_handle);
        module->m_handle = nullptr;
        return nullptr;
    }
    return module;
}

ZELK_HRESULT ControlModule::GetClassObject(const ZelkGuid& clsid, ZelkClassFactory** factory) const {
    void* object = nullptr;
    const ZELK_HRESULT result = m_getClassObject(&clsid, &kIID_IClassFactory, &object);
    *factory = static_cast<ZelkClassFactory*>(object);
    return result;
}

} // namespace activex
