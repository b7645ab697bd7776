#pragma once

#include "activex/ZelkSoftAbi.h"

#include <string>

namespace activex {
class ClassesStore;
}

// The module's type library, compiled in: the library, its two empty dispatch interfaces and the
// control's class.
namespace zelksoft {

struct InterfaceInfo {
    const char* name;
    ZelkGuid iid;
    const char* help;
};

struct TypeLibrary {
    const char* name;
    ZelkGuid libid;
    unsigned short major;
    unsigned short minor;
    const char* help;
    const char* helpFile;
    InterfaceInfo dispatch;  // the control's primary interface
    InterfaceInfo events;    // its event interface
    const char* coclassName; // the class with both as default interface and default source
    const char* coclassHelp;
};

const TypeLibrary& ModuleTypeLibrary();

// The library's entries under TypeLib\ and Interface\; false when the store cannot be written.
bool RegisterTypeLib(activex::ClassesStore& store, const std::string& modulePath);
// False when the library is not registered or the store cannot be written.
bool UnRegisterTypeLib(activex::ClassesStore& store);
// The registered library for the locale, null when it is not registered (every locale has the one).
const TypeLibrary* LoadRegTypeLib(const activex::ClassesStore& store, unsigned long locale);

} // namespace zelksoft
