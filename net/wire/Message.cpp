/*
 * Translates between messages with a UTF-8 argument and frames with GBK text, and sorts the
 * service's refusal texts. Both encoders share FrameText and differ only in whether the binary
 * part is copied or moved; DecodeMessage goes the other way.
 */
#include "net/wire/Message.h"

#include "platform/text/Gbk.h"

namespace wire {

namespace {

// The frame text of the message: its command, "|" and its argument in GBK; nothing when it cannot be GBK.
std::optional<std::string> FrameText(const Message& message, std::string& error) {
    std::string text = std::to_string(message.command);
    // An empty argument leaves out the "|" as well: command 207 alone gives "207", with the
    // argument "a" it gives "207|a".
    if (!message.argument.empty()) {
        const std::optional<std::string> argument = text::Utf8ToGbk(message.argument);
        if (!argument) {
            error = kTextNotGbk;
            return std::nullopt;
        }
        text += '|';
        text += *argument;
    }
    return text;
}

} // namespace

bool RefusedForLoad(const std::string& argument) {
    // These three are also in ServiceRefused's wider list, so a text added here belongs there too.
    // Both compare the whole argument, so a refusal with anything appended does not match.
    return argument == kDatabaseBusy || argument == kOutOfMemory || argument == kServiceStopping;
}

bool ServiceRefused(const std::string& argument) {
    for (const char* refusal : {kStatementTimedOut, kDatabaseBusy, kOutOfMemory, kServiceStopping, kReadStopped,
                                kCrcReply, kNotGbkReply, kBadFrameReply, kOversizedReply}) {
        if (argument == refusal) {
            return true;
        }
    }
    return false;
}

std::optional<Bytes> EncodeMessage(const Message& message, std::string& error) {
    const std::optional<std::string> text = FrameText(message, error);
    if (!text) {
        return std::nullopt;
    }
    std::optional<Bytes> frame = BuildFrame(*text, message.binary.data(), message.binary.size());
    if (!frame) {
        error = kTextTooLong;
    }
    return frame;
}

std::optional<std::array<Bytes, 3>> EncodeMessageParts(Message message, std::string& error) {
    const std::optional<std::string> text = FrameText(message, error);
    if (!text) {
        return std::nullopt;
    }
    // The message was taken by value, so its binary can be moved out; a caller that wants no copy
    // must move the message in.
    std::optional<std::array<Bytes, 3>> parts = BuildFrameParts(*text, std::move(message.binary));
    if (!parts) {
        error = kTextTooLong;
    }
    return parts;
}

DecodeResult DecodeMessage(std::string_view textGbk, Bytes binary, Message& message) {
    const std::optional<std::string> text = text::GbkToUtf8(textGbk);
    if (!text) {
        return DecodeResult::NotGbk;
    }
    const std::optional<int> command = CommandOf(*text);
    if (!command) {
        return DecodeResult::NoCommand;
    }
    // The message is written only once text and command have passed, so a failed decode leaves it
    // as it was.
    message.command = *command;
    message.argument = std::string(ArgumentOf(*text));
    message.binary = std::move(binary);
    return DecodeResult::Ok;
}

} // namespace wire
