#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The texts of the data-service requests that join several fields with "|" or "#": a batch of
// statements and the row description of a blob store. Each field is escaped before joining ("%" ->
// "%25", "|" -> "%7C", "#" -> "%23") and unescaped after splitting, so a value can never be taken for a
// separator. Only those three sequences are undone; any other "%" stays as it is.

std::string EscapeRequestField(std::string_view field);
std::string UnescapeRequestField(std::string_view field);

// The fields escaped and joined by the separator.
std::string JoinRequestFields(const std::vector<std::string>& fields, char separator);
// The text split at every separator (empty pieces kept), each piece unescaped.
std::vector<std::string> SplitRequestFields(std::string_view text, char separator);

// A batch: the statements joined by "|"; empty statements are left out.
std::string BuildBatchRequest(const std::vector<std::string>& statements);
std::vector<std::string> ParseBatchRequest(std::string_view text);

// A further row of a blob store: the query that opens an empty row set of its table, its column names
// and text values, the blob column and the number of bytes it takes from the binary part.
struct BlobRow {
    std::string strRowQuery;
    std::vector<std::pair<std::string, std::string>> arrValues;
    std::string strBlobColumn;
    std::size_t nBytes = 0;

    bool operator==(const BlobRow&) const = default;
};

// The row description of a blob store: a statement run first (empty for none), a query that opens an
// empty row set of the target table, the column names and text values of the new row, and the blob
// column that receives the bytes.
//
// One store may carry more of a record with its row, all in one transaction: statements run after the
// first one (the marks a record sets on other rows), and further rows (the pictures of a record) whose
// bytes follow the row's own in the binary part, in order; the row's own bytes are what the further rows
// leave. They travel in the field list as items named "*sql" and "*row", names no column can have, so a
// data service that does not know them refuses the whole store instead of writing part of it. A request
// without them is the same text as ever.
struct BlobRequest {
    std::string strPreStatement;
    std::string strRowQuery;
    std::vector<std::pair<std::string, std::string>> arrValues;
    std::string strBlobColumn;
    std::vector<std::string> arrStatements;
    std::vector<BlobRow> arrRows;
};

// "pre#query#name|value|...|*sql|statement|...|*row|row|...|blob", every field escaped; a row is
// "bytes#query#name|value|...|blob", escaped the same way and then once more as an item.
std::string BuildBlobRequest(const BlobRequest& request);
// Nothing when the text does not split into exactly three parts at "#", or a "*row" item is no row. An
// empty third part gives an empty blob column; an even item count leaves the last name without a value
// out (the items are taken as complete pairs before the blob column).
std::optional<BlobRequest> ParseBlobRequest(std::string_view text);
