#pragma once

#include "activex/ZelkSoftAbi.h"

#include <memory>
#include <string>

// A control module loaded by its absolute path, its four entry points resolved.
namespace activex {

class ControlModule {
public:
    ~ControlModule();
    ControlModule(const ControlModule&) = delete;
    ControlModule& operator=(const ControlModule&) = delete;

    // Null with the reason when the path is not absolute, the file is no library, or an entry point
    // is missing.
    static std::unique_ptr<ControlModule> Load(const std::string& absolutePath, std::string& error);

    const std::string& Path() const { return m_path; }
    ZELK_HRESULT GetClassObject(const ZelkGuid& clsid, ZelkClassFactory** factory) const;
    ZELK_HRESULT CanUnloadNow() const { return m_canUnloadNow(); }
    ZELK_HRESULT RegisterServer() const { return m_register(); }
    ZELK_HRESULT UnregisterServer() const { return m_unregister(); }

private:
    ControlModule() = default;

    std::string m_path;
    void* m_handle = nullptr;
    ZelkDllGetClassObjectFn m_getClassObject = nullptr;
    ZelkDllCanUnloadNowFn m_canUnloadNow = nullptr;
    ZelkDllRegisterServerFn m_register = nullptr;
    ZelkDllUnregisterServerFn m_unregister = nullptr;
};

} // namespace activex
