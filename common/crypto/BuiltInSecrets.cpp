/*
 * Hands out the fixed secrets by enumerator position, preferring a value set for this process over
 * the built-in one. A new value must pass Fits, which checks the shape its cipher relies on,
 * before it is stored. The overrides are shared between threads and are read and written under
 * their mutex, while the built-in table is constant and needs no lock. Callers get copies, so an
 * override does not reach code that fetched the secret earlier.
 */
#include "common/crypto/BuiltInSecrets.h"

#include "platform/text/Gbk.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <mutex>
#include <optional>

namespace crypto {
namespace {

// The rows must stand in the order of the Secret enumerators: a row is found by position alone,
// and a swapped one would hand out another secret's value.
struct Entry {
    std::string_view settingName;
    std::string_view builtIn;
};

// The built-in values. Changing one makes every stored password and enciphered file of an existing
// installation unreadable: these are fixed for good.
constexpr std::array<Entry, std::size(kAllSecrets)> kEntries = {{
    {"TextKey", "qaztrx508"},
    {"DatabasePassword", "pemvobla"},
    {"FileKeyMaterial", "?_1yVDnX*ZW`fD3KKzh*]2oAZ!FBjytQ^/Q].+@7Z`j%Po(*>X2Urn#st4(7CEwL&R~VoZ'j$:DW:"},
    {"FileMarker", "HvGE=Kp5TzAX"},
    {"LibraryMarkerText", "a9ph"},
    {"LibraryKey", "rUM0INRE"},
    {"DesKey", "GqH8MOJSvGoZ"},
    {"CachePassword", "vopt19865273"},
}};

// An optional without a value means that the built-in one is in force.
struct Overrides {
    std::mutex mutex;
    std::array<std::optional<std::string>, std::size(kAllSecrets)> values;
};

// Made at first use, so even a call from another static object's constructor finds it ready.
Overrides& TheOverrides() {
    static Overrides overrides;
    return overrides;
}

std::size_t IndexOf(Secret secret) {
    return static_cast<std::size_t>(secret);
}

// Bytes from 0x80 up fail whether char is signed or not: they compare either below 0x20 or above
// 0x7E.
bool IsPrintableAscii(std::string_view value, std::size_t length) {
    return value.size() == length &&
           std::all_of(value.begin(), value.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

bool Fits(Secret secret, std::string_view value) {
    switch (secret) {
    case Secret::TextKey:
        return !value.empty() && text::Utf8ToGbk(value).has_value();
    case Secret::DatabasePassword: {
        // The whole-file cipher keeps 12 bytes of the password and pads them with "|".
        const auto gbk = text::Utf8ToGbk(value);
        // The explicit length 2 keeps the zero in the searched set; without it the view would end
        // after "|".
        return gbk && !gbk->empty() && gbk->size() <= 12 &&
               gbk->find_first_of(std::string_view("|\0", 2)) == std::string::npos;
    }
    case Secret::FileKeyMaterial:
        return IsPrintableAscii(value, 77);
    case Secret::FileMarker:
        return IsPrintableAscii(value, 12);
    case Secret::LibraryMarkerText:
        return IsPrintableAscii(value, 4);
    case Secret::LibraryKey:
        return IsPrintableAscii(value, 8);
    case Secret::DesKey:
        // isalnum is undefined for negative values, hence unsigned char.
        return value.size() == 12 &&
               std::all_of(value.begin(), value.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
    case Secret::CachePassword:
        return !value.empty() && IsPrintableAscii(value, value.size());
    }
    // Reached only for a value outside the enumeration.
    return false;
}

} // namespace

std::string BuiltInSecret(Secret secret) {
    const std::size_t index = IndexOf(secret);
    if (index >= kEntries.size()) {
        return {};
    }
    Overrides& overrides = TheOverrides();
    std::lock_guard lock(overrides.mutex);
    if (overrides.values[index]) {
        // Copied while the lock is held, because another thread may replace or clear the stored
        // string right afterwards.
        return *overrides.values[index];
    }
    return std::string(kEntries[index].builtIn);
}

std::string_view SecretSettingName(Secret secret) {
    const std::size_t index = IndexOf(secret);
    return index < kEntries.size() ? kEntries[index].settingName : std::string_view();
}

bool IsHeldByEncryptLibrary(Secret secret) {
    return secret == Secret::LibraryMarkerText || secret == Secret::LibraryKey;
}

bool SetSecretOverride(Secret secret, std::string_view value) {
    const std::size_t index = IndexOf(secret);
    // The encryption library links its own copy of these values; an override here would not reach it
    // and would make this program's marker differ from the library's.
    if (index >= kEntries.size() || IsHeldByEncryptLibrary(secret) || !Fits(secret, value)) {
        return false;
    }
    Overrides& overrides = TheOverrides();
    std::lock_guard lock(overrides.mutex);
    overrides.values[index] = std::string(value);
    return true;
}

void ClearSecretOverride(Secret secret) {
    const std::size_t index = IndexOf(secret);
    if (index < kEntries.size()) {
        Overrides& overrides = TheOverrides();
        std::lock_guard lock(overrides.mutex);
        overrides.values[index].reset();
    }
}

} // namespace crypto
