/*
 * Walks a UTF-8 text character by character, finds the first one GBK cannot hold and words the
 * message that refuses it. CheckField puts the field's name in front of what FirstRefused reports,
 * and FirstRefused asks InvisibleName whether the character needs a name in place of itself.
 * FirstUnstorableCharacter makes the same walk but hands back the bare character. Nothing is kept
 * between calls.
 */
#include "common/text/StorableText.h"

#include "platform/text/Gbk.h"

#include <cstdio>

namespace storable {
namespace {

// The characters that show nothing, by the names the clerk can look them up by.
const char* InvisibleName(char32_t cp) {
    switch (cp) {
    case 0x00A0:
        return "不换行空格";
    case 0x00AD:
        return "软连字符";
    case 0x2002:
        return "En空格";
    case 0x2003:
        return "Em空格";
    case 0x200B:
        return "零宽空格";
    case 0x200C:
        return "零宽不连字";
    case 0x200D:
        return "零宽连字";
    case 0x200E:
        return "从左向右标记";
    case 0x200F:
        return "从右向左标记";
    case 0x2028:
        return "行分隔符";
    case 0x2029:
        return "段分隔符";
    case 0x202F:
        return "窄不换行空格";
    case 0x2060:
        return "字连接符";
    case 0xFEFF:
        return "零宽不换行空格";
    default:
        break;
    }
    // The switch has already answered U+2002 and U+2003, so this range is left with the other
    // widths, such as U+2009.
    if (cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x205F) {
        return "空格";
    }
    if (cp >= 0x80 && cp <= 0x9F) {
        return "控制字符";
    }
    if ((cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2061 && cp <= 0x206F) || (cp >= 0xFFF9 && cp <= 0xFFFB) ||
        (cp >= 0xE0000 && cp <= 0xE007F) || (cp >= 0xFE00 && cp <= 0xFE0F)) {
        return "不可见字符";
    }
    // Null tells FirstRefused to quote the character itself.
    return nullptr;
}

std::string CodeText(const char* format, unsigned value) {
    char code[16];
    std::snprintf(code, sizeof code, format, value);
    return code;
}

} // namespace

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

std::optional<Refused> FirstRefused(std::string_view utf8) {
    std::size_t pos = 0;
    // pos counts bytes and place counts characters: in "姓😀" the second character starts at byte 3
    // but has place 2. The continue below still advances place.
    for (std::size_t place = 1; pos < utf8.size(); ++place) {
        const std::size_t start = pos;
        const char32_t cp = text::NextCodePoint(utf8, pos);
        if (cp < 0x80 || text::GbkCodeOf(cp)) {
            continue;
        }
        const std::string_view character = utf8.substr(start, pos - start);
        // NextCodePoint answers U+FFFD for a byte that starts no character; a U+FFFD written out is three bytes.
        if (cp == 0xFFFD && character.size() == 1) {
            // Without the cast to unsigned char, a byte such as 0xFF would be sign-extended where
            // char is signed and print as 0xFFFFFFFF.
            return Refused{place, "无效字节（" + CodeText("0x%02X", static_cast<unsigned char>(character[0])) + "）"};
        }
        const std::string code = CodeText("U+%04X", static_cast<unsigned>(cp));
        if (const char* name = InvisibleName(cp)) {
            return Refused{place, std::string(name) + "（" + code + "）"};
        }
        return Refused{place, "“" + std::string(character) + "”（" + code + "）"};
    }
    return std::nullopt;
}

std::optional<std::string> CheckField(std::string_view field, std::string_view text) {
    const std::optional<Refused> refused = FirstRefused(text);
    if (!refused) {
        return std::nullopt;
    }
    return std::string(field) + "中的第" + std::to_string(refused->place) + "个字" + refused->readable +
           "无法保存，请修改！";
}

} // namespace storable
