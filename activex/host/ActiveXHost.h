#pragma once

#include "activex/host/ControlModule.h"
#include "activex/registry/ClassesStore.h"

#include <map>
#include <memory>
#include <string>

class QWidget;

// Creates registered controls by their ProgID: the ProgID names the class, the class's InprocServer32
// names the module, which is loaded by that absolute path (never looked up by name). Modules stay
// loaded as long as the host lives.
namespace activex {

class ActiveXHost {
public:
    explicit ActiveXHost(const ClassesStore& store);
    ~ActiveXHost();

    // The control inside the parent; null with the reason.
    QWidget* CreateControl(const std::string& progId, QWidget* parent, std::string& error);
    // The control's property sheet inside the parent: one tab per page, titled by the page's caption.
    QWidget* CreatePropertySheet(const std::string& progId, QWidget* parent, std::string& error);

    // The class id text of a ProgID and the module of a class id, "" when not registered.
    std::string ClassOf(const std::string& progId) const;
    std::string ModuleOf(const std::string& clsid) const;

private:
    ZelkClassFactory* FactoryOf(const std::string& clsid, std::string& error);
    QWidget* Create(const std::string& clsid, QWidget* parent, std::string& error);

    const ClassesStore& m_store;
    std::map<std::string, std::unique_ptr<ControlModule>> m_modules;
};

} // namespace activex
