#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// One reply of an FTP server: a three-digit code and its text. A multi-line reply ("220-..." up to
// the line "220 ...") counts as one.
struct FtpReply {
    std::string code;      // the three digits
    std::string firstLine; // the first line behind the code and its separator
    std::string whole;     // every line of the reply, each ending in "\n"
};

// Cuts the bytes of a control connection into whole replies, however the bytes arrive: a reply in
// pieces, or several replies in one piece. Lines end in CR LF or LF alone.
class FtpReplyReader {
public:
    // A reply that grows beyond this without ending is refused.
    static constexpr std::size_t kMaxReplyBytes = 64 * 1024;

    enum class Result { Complete, NeedMore, Malformed };

    void Feed(std::string_view bytes) { m_buffer.append(bytes); }
    // Takes the first complete reply from the bytes fed. Malformed: the first line does not start
    // with three digits, or the reply is too long; the bytes stay and every later call says the same.
    Result Take(FtpReply& reply);
    void Clear() { m_buffer.clear(); }
    bool IsEmpty() const { return m_buffer.empty(); }

private:
    std::string m_buffer;
};
