/*
 * Packs several texts into one request string and takes them apart again. Building escapes each
 * field before a separator is added; parsing splits the raw text first and unescapes the pieces
 * afterwards, and that order keeps a "|" or "#" inside a value from being read as a separator. A
 * blob request nests two levels: "#" between its parts and "|" between the items of the third.
 */
#include "common/db/RequestFields.h"

namespace {

constexpr char kBatchSeparator = '|';
constexpr char kPartSeparator = '#';
constexpr char kItemSeparator = '|';
constexpr std::size_t kBlobParts = 3;

// The pieces are views into the given text and are valid only as long as it is. Text with n
// separators gives n + 1 pieces, so even empty text gives one empty piece.
std::vector<std::string_view> SplitRaw(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

// The name-value pairs of a field list and its last item, the blob column.
std::string SplitItems(std::string_view list, std::vector<std::pair<std::string, std::string>>& pairs) {
    // The split returns at least one item, which makes back() valid even for an empty list. With
    // "a|1|b|blob", "blob" is taken off, "a" and "1" form a pair, and "b" is dropped.
    std::vector<std::string> items = SplitRequestFields(list, kItemSeparator);
    std::string blobColumn = std::move(items.back());
    items.pop_back();
    for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
        pairs.emplace_back(std::move(items[i]), std::move(items[i + 1]));
    }
    return blobColumn;
}

} // namespace

std::string EscapeRequestField(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (char c : field) {
        switch (c) {
        case '%':
            out += "%25";
            break;
        case '|':
            out += "%7C";
            break;
        case '#':
            out += "%23";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string UnescapeRequestField(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        // A code needs two characters after the "%", so a text ending in "%7" is copied as it
        // stands. The codes match in upper case only: "%7c" is not undone.
        if (field[i] == '%' && i + 2 < field.size()) {
            const std::string_view code = field.substr(i + 1, 2);
            const char decoded = code == "25" ? '%' : code == "7C" ? '|' : code == "23" ? '#' : '\0';
            if (decoded != '\0') {
                out += decoded;
                // Together with the loop's own step this passes the whole code, so a decoded "%"
                // is not read again: "%257C" gives "%7C", not "|".
                i += 2;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

std::string JoinRequestFields(const std::vector<std::string>& fields, char separator) {
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            out += separator;
        }
        out += EscapeRequestField(fields[i]);
    }
    return out;
}

std::vector<std::string> SplitRequestFields(std::string_view text, char separator) {
    std::vector<std::string> fields;
    for (std::string_view piece : SplitRaw(text, separator)) {
        fields.push_back(UnescapeRequestField(piece));
    }
    return fields;
}

std::string BuildBatchRequest(const std::vector<std::string>& statements) {
    // Empty statements are removed before joining; otherwise each would come back from
    // ParseBatchRequest as an empty statement. A batch with nothing left is the empty text, which
    // parses to one empty item.
    std::vector<std::string> kept;
    for (const std::string& statement : statements) {
        if (!statement.empty()) {
            kept.push_back(statement);
        }
    }
    return JoinRequestFields(kept, kBatchSeparator);
}

std::vector<std::string> ParseBatchRequest(std::string_view text) {
    return SplitRequestFields(text, kBatchSeparator);
}

std::string BuildBlobRequest(const BlobRequest& request) {
    std::vector<std::string> items;
    for (const auto& [name, value] : request.arrValues) {
        items.push_back(name);
        items.push_back(value);
    }
    items.push_back(request.strBlobColumn);
    // The items are escaped inside JoinRequestFields, so the joined list must not be escaped
    // again: that would also turn its "|" separators into "%7C".
    return EscapeRequestField(request.strPreStatement) + kPartSeparator + EscapeRequestField(request.strRowQuery) +
           kPartSeparator + JoinRequestFields(items, kItemSeparator);
}

std::optional<BlobRequest> ParseBlobRequest(std::string_view text) {
    const std::vector<std::string_view> parts = SplitRaw(text, kPartSeparator);
    // The count is checked before the parts are indexed. An escaped "%23" is still closed at this
    // point and cannot add a part.
    if (parts.size() != kBlobParts) {
        return std::nullopt;
    }
    BlobRequest request;
    request.strPreStatement = UnescapeRequestField(parts[0]);
    request.strRowQuery = UnescapeRequestField(parts[1]);
    request.strBlobColumn = SplitItems(parts[2], request.arrValues);
    return request;
}
