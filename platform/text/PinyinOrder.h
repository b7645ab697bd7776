#pragma once

#include <string_view>

namespace text {

// Orders two UTF-8 texts the way the Access database ordered them on a Chinese system: ASCII letters
// without regard to case, Chinese characters by their GBK codes (GB2312 level-1 characters stand in
// pinyin order there). Returns <0, 0 or >0.
int ComparePinyin(std::string_view a, std::string_view b);

} // namespace text
