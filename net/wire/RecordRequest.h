#pragma once

#include "common/db/RecordRows.h"
#include "net/wire/Frame.h"
#include "net/wire/FrameBytes.h"

#include <optional>
#include <string_view>

// The store of a whole archive record, and the version of the protocol that names it.
//
// Versions: 1 knows the requests 200 to 210; 2 adds "212" (the service's version: "213|2") and "214" (a
// record). A client asks once per connection, sending "212" and an empty "206" together: a service of
// version 1 drops the unknown request and answers only the "206", so the client tells it apart at once
// instead of waiting for a reply that never comes.
//
// "214|<version the request is built for>" carries the record in its binary part as three recordset
// images (Recordset::Save bytes), each after its length (u32, little-endian):
//   1. the statements: one text column, a row per statement, run in order;
//   2. the record's row of AD02: one row, its columns as text and "SJ" the document;
//   3. its rows of AD03: a row per picture or attachment file, the columns as text and "SJ" its bytes.
// Nothing is in the request text, so a record is bounded only by the frame's cap.
namespace wire {

inline constexpr int kProtocolVersion = 2;
// The first version that stores whole records.
inline constexpr int kRecordProtocol = 2;

inline constexpr const char* kServiceTooOld = "数据服务版本过低，请升级数据服务";
inline constexpr const char* kClientTooOld = "客户端版本过低，请升级客户端";
inline constexpr const char* kRecordUnreadable = "错误原因:档案数据格式错误";

// The name of the blob column of both tables.
inline constexpr const char* kRecordBlobColumn = "SJ";

// The version a "213" or "214" names; nothing unless it is a plain decimal number.
std::optional<int> ParseProtocolVersion(std::string_view text);

// The binary part of "214"; nothing when the rows cannot be put into images (the files' rows do not
// share their columns, or the images would be too large).
std::optional<Bytes> EncodeRecordRows(const RecordRows& rows);
// The same bytes in pieces that share the rows' blobs instead of copying them: a client builds the frame
// of a record from them as it sends it.
std::optional<FrameBytes> EncodeRecordParts(const RecordRows& rows);
// The rows of a binary part; nothing when it breaks any rule above (a part missing, cut short or followed
// by more bytes, a broken image, a cell of the wrong kind, a record part without exactly one row).
std::optional<RecordRows> DecodeRecordRows(const std::uint8_t* data, std::size_t size);

} // namespace wire
