#pragma once

#include <optional>
#include <string>
#include <string_view>

// Text the system keeps must be GBK: the data service's frames, the form documents and the data files hold
// GBK, so a character GBK cannot hold would make every later save of the record fail. Input is refused
// where it is typed, naming the field.
namespace storable {

// The first character of the text that GBK cannot hold, as UTF-8; nothing when all can be kept.
std::optional<std::string> FirstUnstorableCharacter(std::string_view utf8);

// "姓名中含有无法保存的字符“😀”，请修改！" when the field's text holds such a character; nothing otherwise.
std::optional<std::string> CheckField(std::string_view field, std::string_view text);

} // namespace storable
