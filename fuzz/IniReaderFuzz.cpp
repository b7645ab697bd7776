// Feeds arbitrary file bytes to the INI reader, then edits a value and reads it back: the reader must
// never crash, and a value written must be the value read.
#include "common/ini/IniDocument.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// A name or value made of letters from the input, so that it passes the writer's checks.
std::string Letters(const std::uint8_t* data, std::size_t size, std::size_t from, std::size_t count) {
    std::string out;
    for (std::size_t i = from; i < from + count && i < size; ++i) {
        out.push_back(static_cast<char>('a' + data[i] % 26));
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    IniDocument document(std::string(reinterpret_cast<const char*>(data), size));
    const auto sections = document.SectionNames();
    for (const auto& section : sections) {
        for (const auto& key : document.KeyNames(section)) {
            document.Value(section, key);
        }
        document.SectionLines(section);
    }

    const std::size_t pick = size > 0 ? data[0] : 0;
    const std::string section =
        (!sections.empty() && pick % 2 == 0) ? sections[pick % sections.size()] : Letters(data, size, 1, 4);
    const auto keys = document.KeyNames(section);
    const std::string key = (!keys.empty() && pick % 3 == 0) ? keys[pick % keys.size()] : Letters(data, size, 5, 3);
    const std::string value = Letters(data, size, 8, 6);
    if (document.SetValue(section, key, value)) {
        IniDocument reread(document.Bytes());
        if (reread.Value(section, key) != value) {
            __builtin_trap();
        }
    }
    return 0;
}
