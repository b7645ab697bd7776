#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Text the system keeps must be GBK: the data service's frames, the form documents and the data files hold
// GBK, so a character GBK cannot hold would make every later save of the record fail. Input is refused
// where it is typed, naming the field, the character and where it stands, so that the clerk can find it:
// many of them cannot be seen (a zero-width space copied from a web page).
namespace storable {

// The first character of the text that GBK cannot hold, as UTF-8; nothing when all can be kept.
std::optional<std::string> FirstUnstorableCharacter(std::string_view utf8);

// The first character GBK cannot hold as the clerk is told of it: its place from 1, counted in characters,
// and the character itself in quotes with its code ("“😀”（U+1F600）"), or by its name where it cannot be seen
// ("零宽空格（U+200B）"); a byte that is no UTF-8 is named as such ("无效字节（0xFF）").
struct Refused {
    std::size_t place = 0;
    std::string readable;
};
std::optional<Refused> FirstRefused(std::string_view utf8);

// "姓名中的第2个字“😀”（U+1F600）无法保存，请修改！" when the field's text holds such a character; nothing
// otherwise.
std::optional<std::string> CheckField(std::string_view field, std::string_view text);

} // namespace storable
