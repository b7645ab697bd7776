#pragma once

#include <optional>
#include <string>

// The stored form of a login password of AD01 and AS01: the encryption library's cipher text under the
// text key, which the login compares. nullopt when it cannot be made, or when the typed text is itself a
// cipher text (the library would hand it back unchanged, and a stored cipher typed as it stands would
// then match itself).
std::optional<std::string> StoredPasswordOf(const std::string& typed);
