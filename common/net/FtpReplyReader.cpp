/*
 * Scans the buffered bytes from the start for one reply and removes them only when that reply is
 * whole. No position is kept between calls, so after NeedMore the caller feeds more bytes and the
 * scan begins again at the first line. Replies behind the first stay buffered for the next call.
 */
#include "common/net/FtpReplyReader.h"

#include <algorithm>

namespace {

bool StartsWithCode(std::string_view line) {
    return line.size() >= 3 && std::all_of(line.begin(), line.begin() + 3, [](char c) { return c >= '0' && c <= '9'; });
}

std::string_view WithoutCarriageReturn(std::string_view line) {
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return line;
}

} // namespace

FtpReplyReader::Result FtpReplyReader::Take(FtpReply& reply) {
    const std::string_view buffer(m_buffer);
    std::size_t firstEnd = buffer.find('\n');
    const std::string_view firstLine =
        WithoutCarriageReturn(buffer.substr(0, firstEnd == std::string_view::npos ? buffer.size() : firstEnd));
    // Three bytes are enough to refuse: "abc" fails before its line end arrives, while "22" still
    // waits for more.
    if (firstLine.size() >= 3 && !StartsWithCode(firstLine)) {
        return Result::Malformed;
    }
    if (firstEnd == std::string_view::npos) {
        return buffer.size() > kMaxReplyBytes ? Result::Malformed : Result::NeedMore;
    }
    if (!StartsWithCode(firstLine)) {
        return Result::Malformed;
    }
    const std::string_view code = firstLine.substr(0, 3);
    std::size_t end = firstEnd + 1;
    if (firstLine.size() > 3 && firstLine[3] == '-') {
        // A multi-line reply ends with the line that starts with the same code and a blank.
        for (;;) {
            const std::size_t lineEnd = buffer.find('\n', end);
            if (lineEnd == std::string_view::npos) {
                return buffer.size() > kMaxReplyBytes ? Result::Malformed : Result::NeedMore;
            }
            const std::string_view line = WithoutCarriageReturn(buffer.substr(end, lineEnd - end));
            end = lineEnd + 1;
            // Within a reply begun by "220-", neither "220-more" nor "221 x" ends it; a bare "220"
            // does.
            if (line.substr(0, 3) == code && (line.size() == 3 || line[3] == ' ')) {
                break;
            }
        }
    }
    // Catches an overlong reply that arrived complete, which the checks for a missing line end
    // never see.
    if (end > kMaxReplyBytes) {
        return Result::Malformed;
    }
    reply.code = std::string(code);
    reply.firstLine = firstLine.size() > 4 ? std::string(firstLine.substr(4)) : std::string();
    reply.whole.clear();
    for (std::size_t at = 0; at < end;) {
        const std::size_t lineEnd = buffer.find('\n', at);
        reply.whole.append(WithoutCarriageReturn(buffer.substr(at, lineEnd - at))).append("\n");
        at = lineEnd + 1;
    }
    // Comes last because code and firstLine are views into m_buffer.
    m_buffer.erase(0, end);
    return Result::Complete;
}
