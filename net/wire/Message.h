#pragma once

#include "common/db/FailureText.h"
#include "common/db/RequestFields.h"
#include "net/wire/Frame.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

// Requests and replies as the two programs see them: a command number, a UTF-8 argument and the binary
// part. Texts cross the wire in GBK; a receiver decodes the whole text before it splits anything.
namespace wire {

// Texts the protocol sends and shows.
inline constexpr const char* kCrcStatus = "CRC校验错误";
inline constexpr const char* kSendFailed = ::kServiceSendFailed;
inline constexpr const char* kTimedOut = ::kServiceTimedOut;
inline constexpr const char* kEventsFailed = "套接字事件初始化失败！";
inline constexpr const char* kCausePrefix = "错误原因:";
inline constexpr const char* kCrcReply = "错误原因:CRC校验错误";
inline constexpr const char* kNotGbkReply = "错误原因:文本不是有效的GBK编码";
inline constexpr const char* kBadFrameReply = "错误原因:数据帧格式错误";
inline constexpr const char* kOversizedReply = "错误原因:数据帧超过允许的长度";
inline constexpr const char* kStatementRefused = "错误原因:语句不允许";
inline constexpr const char* kBlobPartsWrong = ::kBlobPartsWrong;
inline constexpr const char* kTextTooLong = "错误原因:请求文本超过65535字节";
inline constexpr const char* kTextNotGbk = "错误原因:文本含有GBK不能表示的字符";
inline constexpr const char* kConnectionLost = ::kServiceConnectionLost;
inline constexpr const char* kStatementTimedOut = "错误原因：执行超时";
// A write that did not get its turn at the database in time: nothing was changed.
inline constexpr const char* kDatabaseBusy = "错误原因：数据库忙，请稍后重试";
// A result larger than the service may hold now: nothing was changed.
inline constexpr const char* kOutOfMemory = "错误原因：内存不足";
// A query that held the database's log from going into the file past its bound while others waited to
// write was stopped: nothing was changed, and asked again later it runs.
inline constexpr const char* kReadStopped = "错误原因：查询时间过长，为保存其他数据已中止，请稍后重试";
// The service stops: a request being served was called off (nothing of it was changed) or never began.
inline constexpr const char* kServiceStopping = "错误原因：数据服务正在停止，请稍后重试";
// The start of the reply to a client over a connection cap; the cap it is over follows.
inline constexpr const char* kOverConnectionCap = "连接数超过限制";

// Whether a reply's argument refuses its request for the service's load, not for the request: the same
// request may pass a moment later.
bool RefusedForLoad(const std::string& argument);
// Whether a reply's argument is the service's own refusal of its request (load, time, memory, a stop, a
// frame it could not read), not an answer: a "207" carrying one holds no value.
bool ServiceRefused(const std::string& argument);

struct Message {
    int command = 0;
    std::string argument; // UTF-8
    Bytes binary;
};

// The frame of a message; nothing, with the reason, when its text cannot be GBK or is over 65535 bytes.
std::optional<Bytes> EncodeMessage(const Message& message, std::string& error);
// The same frame in its three parts (BuildFrameParts): the binary part is moved, not copied.
std::optional<std::array<Bytes, 3>> EncodeMessageParts(Message message, std::string& error);

enum class DecodeResult { Ok, NotGbk, NoCommand };

// The message of a frame's GBK text and binary part: the whole text is decoded first, then split at its
// first "|" that stands at position 1 or later.
DecodeResult DecodeMessage(std::string_view textGbk, Bytes binary, Message& message);

} // namespace wire
