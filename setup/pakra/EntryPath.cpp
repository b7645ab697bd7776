/*
 * Converts archive paths between their stored GBK form and UTF-8, and refuses stored paths that
 * could lead outside the target folder. SplitEntryPath checks the whole path first and then each
 * part, returning parts to be joined below a root. The first failed check ends the work and sets
 * why, which stays untouched on success.
 */
#include "setup/pakra/EntryPath.h"

#include "platform/text/Gbk.h"
#include "setup/pakra/PakraFormat.h"

#include <algorithm>

namespace pakra {
namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

bool HasControlCharacter(std::string_view utf8) {
    return std::any_of(utf8.begin(), utf8.end(), [](char c) {
        // char may be signed, and the bytes of non-ASCII UTF-8 text would then be negative and
        // count as below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

bool HasDrivePrefix(std::string_view utf8) {
    // "C:x" is caught too, although no separator follows the colon.
    return utf8.size() >= 2 && utf8[1] == ':' &&
           ((utf8[0] >= 'A' && utf8[0] <= 'Z') || (utf8[0] >= 'a' && utf8[0] <= 'z'));
}

} // namespace

std::optional<std::vector<std::string>> SplitEntryPath(std::string_view storedPath, std::string& why) {
    if (storedPath.empty()) {
        why = "路径为空";
        return std::nullopt;
    }
    if (storedPath.size() > kMaxPathBytes) {
        why = "路径过长";
        return std::nullopt;
    }
    // Converted before any search for separators: the second byte of a GBK character can be 0x5C,
    // the code of the backslash, and splitting the stored bytes would cut such a character in two.
    const std::optional<std::string> utf8 = text::GbkToUtf8(storedPath);
    if (!utf8) {
        why = "路径不是有效的GBK文本";
        return std::nullopt;
    }
    if (HasControlCharacter(*utf8)) {
        why = "路径含控制字符";
        return std::nullopt;
    }
    if (IsSeparator(utf8->front())) {
        why = "路径是绝对路径";
        return std::nullopt;
    }
    if (HasDrivePrefix(*utf8)) {
        why = "路径含盘符";
        return std::nullopt;
    }
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    // "<=" gives a path ending in a separator one more, empty part: for "a\" start becomes 2,
    // equal to the size, and the path is refused. For "a\b" start ends at 4, past the size of 3.
    while (start <= utf8->size()) {
        const auto end = std::find_if(utf8->begin() + static_cast<std::ptrdiff_t>(start), utf8->end(), IsSeparator);
        const auto stop = static_cast<std::string::size_type>(end - utf8->begin());
        std::string part = utf8->substr(start, stop - start);
        if (part.empty()) {
            why = "路径含空的部分";
            return std::nullopt;
        }
        if (part == "." || part == "..") {
            why = "路径含“.”或“..”";
            return std::nullopt;
        }
        parts.push_back(std::move(part));
        start = stop + 1;
    }
    return parts;
}

std::optional<std::string> StoredEntryPath(std::string_view utf8Path) {
    std::string backslashed(utf8Path);
    // Replaced while still UTF-8, where the byte of "/" never occurs inside another character.
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    return text::Utf8ToGbk(backslashed);
}

std::string DisplayEntryPath(std::string_view storedPath) {
    // The cut may fall inside a two-byte character, so the lossy conversion is used. None of
    // SplitEntryPath's checks are made, so the result is for showing and not for building a file
    // path.
    return text::GbkToUtf8Lossy(storedPath.substr(0, kMaxPathBytes));
}

} // namespace pakra
