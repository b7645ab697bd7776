#pragma once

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

// The row description of a blob store: a statement run first (empty for none), a query that opens an
// empty row set of the target table, the column names and text values of the new row, and the blob
// column that receives the bytes.
struct BlobRequest {
    std::string strPreStatement;
    std::string strRowQuery;
    std::vector<std::pair<std::string, std::string>> arrValues;
    std::string strBlobColumn;
};

// What the data service answers to a description that does not split into its three parts.
inline constexpr const char* kBlobPartsWrong = "参数不正确，参数应该为3个参数！";

// "pre#query#name|value|...|blob", every field escaped.
std::string BuildBlobRequest(const BlobRequest& request);
// Nothing when the text does not split into exactly three parts at "#". An empty third part gives an
// empty blob column; an even item count leaves the last name without a value out (the items are taken as
// complete pairs before the blob column).
std::optional<BlobRequest> ParseBlobRequest(std::string_view text);
