/*
 * Builds an entry as one string in memory, the mirror of what PakraReader takes apart. EncodeEntry
 * converts and checks the path, has CompressMember make the gzip member, and then joins path,
 * separator, member length and member. The length comes before the member, so compression must be
 * finished before the entry is put together.
 */
#include "setup/pakra/PakraWriter.h"

#include "setup/pakra/EntryPath.h"

#include <zlib.h>

#include <cstdint>
#include <limits>

namespace pakra {
namespace {

constexpr int kRawDeflateBits = -15;
constexpr int kMemoryLevel = 8;

// Appends the lowest byte first: 300 becomes 2C 01 00 00.
void AppendLittleEndian(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

} // namespace

// The content's size must fit zlib's uInt, as it is passed in a single piece; EncodeEntry checks
// this before the call.
std::optional<std::string> CompressMember(std::string_view content, int level) {
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, kRawDeflateBits, kMemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
        return std::nullopt;
    }
    std::string member(kMemberHeader.begin(), kMemberHeader.end());
    const std::size_t headerSize = member.size();
    // deflateBound gives the largest size the output can reach, so one deflate call with Z_FINISH
    // is enough. Any result but Z_STREAM_END is a failure, and the unused tail is cut off
    // afterwards.
    member.resize(headerSize + deflateBound(&stream, static_cast<uLong>(content.size())));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
    stream.avail_in = static_cast<uInt>(content.size());
    stream.next_out = reinterpret_cast<Bytef*>(member.data() + headerSize);
    stream.avail_out = static_cast<uInt>(member.size() - headerSize);
    const int result = deflate(&stream, Z_FINISH);
    // Read before deflateEnd, which runs ahead of the result test so that a failure frees the
    // stream too.
    const std::size_t written = stream.total_out;
    deflateEnd(&stream);
    if (result != Z_STREAM_END) {
        return std::nullopt;
    }
    member.resize(headerSize + written);
    AppendLittleEndian(member, static_cast<std::uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(content.data()),
                                                                static_cast<uInt>(content.size()))));
    AppendLittleEndian(member, static_cast<std::uint32_t>(content.size() & 0xFFFFFFFFu));
    return member;
}

std::optional<std::string> EncodeEntry(std::string_view utf8Path, std::string_view content, std::string& error,
                                       int level) {
    const std::optional<std::string> stored = StoredEntryPath(utf8Path);
    if (!stored) {
        error = "路径不能用GBK表示";
        return std::nullopt;
    }
    // The reader's own check is run on the stored bytes; the parts are dropped, and only the
    // refusal and its reason matter.
    if (!SplitEntryPath(*stored, error)) {
        return std::nullopt;
    }
    // The reader cuts at the first separator it finds, so one inside the path would shorten the
    // path and misplace the length.
    if (stored->find(std::string_view(reinterpret_cast<const char*>(kSeparator.data()), kSeparator.size())) !=
        std::string::npos) {
        error = "路径含分隔符";
        return std::nullopt;
    }
    if (content.size() > std::numeric_limits<uInt>::max()) {
        error = "文件过大";
        return std::nullopt;
    }
    const std::optional<std::string> member = CompressMember(content, level);
    if (!member || member->size() > std::numeric_limits<std::uint32_t>::max()) {
        error = "压缩失败";
        return std::nullopt;
    }
    std::string entry = *stored;
    entry.append(kSeparator.begin(), kSeparator.end());
    AppendLittleEndian(entry, static_cast<std::uint32_t>(member->size()));
    entry += *member;
    return entry;
}

} // namespace pakra
