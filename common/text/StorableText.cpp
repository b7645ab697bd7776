#include "common/text/StorableText.h"

#include "platform/text/Gbk.h"

namespace storable {

std::optional<std::string> FirstUnstorableCharacter(std::string_view utf8) {
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::size_t start = pos;
        const char32_t cp = text::NextCodePoint(utf8, pos);
        if (cp >= 0x80 && !text::GbkCodeOf(cp)) {
            return std::string(utf8.substr(start, pos - start));
        }
    }
    return std::nullopt;
}

std::optional<std::string> CheckField(std::string_view field, std::string_view text) {
    const std::optional<std::string> character = FirstUnstorableCharacter(text);
    if (!character) {
        return std::nullopt;
    }
    return std::string(field) + "中含有无法保存的字符“" + *character + "”，请修改！";
}

} // namespace storable
