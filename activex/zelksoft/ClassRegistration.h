#pragma once

#include "activex/ZelkSoftAbi.h"

#include <string>

namespace activex {
class ClassesStore;
}

// The module's classes as the registry knows them, and the component categories the control declares.
namespace zelksoft {

struct ClassInfo {
    ZelkGuid clsid;
    const char* progId;
    const char* typeName;
    bool isControl;
};

const ClassInfo& ControlClass();
const ClassInfo& PageClass();

// Both classes with their ProgIDs; false when the store cannot be written.
bool RegisterClasses(activex::ClassesStore& store, const std::string& modulePath);
bool UnregisterClasses(activex::ClassesStore& store);

inline constexpr ZelkGuid kCatSafeForScripting = {
    0x7DD95801, 0x9882, 0x11CF, {0x9F, 0xA9, 0x00, 0xAA, 0x00, 0x6C, 0x42, 0xC4}};
inline constexpr ZelkGuid kCatSafeForInitializing = {
    0x7DD95802, 0x9882, 0x11CF, {0x9F, 0xA9, 0x00, 0xAA, 0x00, 0x6C, 0x42, 0xC4}};

// Describes the category (its description cut to 127 characters) under the locale.
ZELK_HRESULT CreateComponentCategory(activex::ClassesStore& store, const ZelkGuid& category, const char* description);
ZELK_HRESULT RegisterCLSIDInCategory(activex::ClassesStore& store, const ZelkGuid& clsid, const ZelkGuid& category);
ZELK_HRESULT UnRegisterCLSIDInCategory(activex::ClassesStore& store, const ZelkGuid& clsid, const ZelkGuid& category);

} // namespace zelksoft
