/*
 * Walks an archive by offset: Next parses the path, separator and length at m_position and steps
 * over the member without reading it. Extract inflates a member into a sink and commits it only
 * after Inflate has matched the CRC-32 and size. It works from the offsets in the Entry, not from
 * m_position, so entries can be skipped or extracted later. Failures go through Fail or FailWrite,
 * which set the message, the reason and whether the sink was at fault. m_inflatedTotal runs on
 * across Extract calls until Reset.
 */
#include "setup/pakra/PakraReader.h"

#include "setup/pakra/EntryPath.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace pakra {
namespace {

constexpr std::size_t kChunk = 64 * 1024;
// A negative value tells zlib to expect bare deflate data with a 32 KB window. The gzip header and
// trailer are therefore checked by Inflate itself.
constexpr int kRawDeflateBits = -15;

// The bytes 2C 01 00 00 give 300. Each byte is widened before the shift, because a top byte of
// 0x80 or more shifted by 24 would overflow a signed int.
std::uint32_t LittleEndian(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// Ties inflateEnd to scope, so that every early return of Inflate frees zlib's state. It cannot be
// copied, since two copies would end the same state twice.
struct InflateStream {
    z_stream stream{};
    bool ready = false;
    InflateStream() { ready = inflateInit2(&stream, kRawDeflateBits) == Z_OK; }
    ~InflateStream() {
        if (ready) {
            inflateEnd(&stream);
        }
    }
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;
};

} // namespace

std::string Entry::Name() const {
    std::string name;
    for (const std::string& part : parts) {
        name += (name.empty() ? "" : "\\") + part;
    }
    // Before a path has been split there are no parts, and the stored bytes are shown instead.
    return name.empty() ? DisplayEntryPath(storedPath) : name;
}

std::string DamagedArchiveMessage(const std::string& entryName, const std::string& why) {
    return "安装包已损坏，安装失败！\n" + (entryName.empty() ? std::string() : entryName + "：") + why;
}

// Only a reference to the source is kept, so the source must outlive the reader.
PakraReader::PakraReader(const ByteSource& source, Limits limits) : m_source(source), m_limits(limits) {}

void PakraReader::Reset() {
    m_position = 0;
    m_inflatedTotal = 0;
    m_error.clear();
    m_why.clear();
    m_writeFailed = false;
}

std::string WriteFailedMessage(const std::string& path, const std::string& why) {
    return "\"" + path + "\"安装失败！" + (why.empty() ? std::string() : "（" + why + "）") +
           "\n请与软件供应商的技术支持联系。";
}

// Returns false so that a caller can report and return in one statement.
bool PakraReader::Fail(const std::string& entryName, const std::string& why) {
    m_error = DamagedArchiveMessage(entryName, why);
    m_why = why;
    m_writeFailed = false;
    return false;
}

bool PakraReader::FailWrite(const std::string& entryName, const std::string& why) {
    m_error = WriteFailedMessage(entryName, why);
    m_why = why;
    m_writeFailed = true;
    return false;
}

PakraReader::Step PakraReader::Next(Entry& entry) {
    entry = Entry{};
    const std::uint64_t size = m_source.Size();
    // An archive has no trailer, so ending exactly at an entry's end is the only sign of
    // completeness. On Damaged m_position does not move, and another call meets the same bytes
    // again.
    if (m_position >= size) {
        return Step::End;
    }
    // The separator must lie within the longest path a reader accepts.
    const std::size_t window =
        static_cast<std::size_t>(std::min<std::uint64_t>(size - m_position, kMaxPathBytes + kSeparator.size()));
    std::string head(window, '\0');
    if (!m_source.Read(m_position, head.data(), window)) {
        Fail({}, "无法读取");
        return Step::Damaged;
    }
    const std::string_view separator(reinterpret_cast<const char*>(kSeparator.data()), kSeparator.size());
    const std::string::size_type at = head.find(separator);
    // The full window is 1024 + 8 = 1032 bytes, which just holds the longest path and its
    // separator. A shorter window means the archive ended first, so the entry is incomplete; a
    // full one means the path is too long.
    if (at == std::string::npos) {
        Fail(DisplayEntryPath(head.substr(0, std::min<std::size_t>(head.size(), 64))),
             window < kMaxPathBytes + kSeparator.size() ? "条目不完整" : "路径过长");
        return Step::Damaged;
    }
    entry.storedPath = head.substr(0, at);
    std::string why;
    auto parts = SplitEntryPath(entry.storedPath, why);
    if (!parts) {
        Fail(DisplayEntryPath(entry.storedPath), why);
        return Step::Damaged;
    }
    entry.parts = std::move(*parts);
    const std::uint64_t lengthAt = m_position + at + kSeparator.size();
    unsigned char length[kLengthBytes];
    // The separator was found inside the archive, so lengthAt is at most size and the subtraction
    // cannot wrap. Comparing with the bytes left, here and for the member below, also avoids a sum
    // that could overflow.
    if (size - lengthAt < kLengthBytes || !m_source.Read(lengthAt, length, kLengthBytes)) {
        Fail(entry.Name(), "长度不完整");
        return Step::Damaged;
    }
    entry.memberLength = LittleEndian(length);
    entry.memberOffset = lengthAt + kLengthBytes;
    if (entry.memberLength > size - entry.memberOffset) {
        Fail(entry.Name(), "长度超出安装包");
        return Step::Damaged;
    }
    // The minimum is 10 header bytes, 8 trailer bytes and 2 of deflate data, 20 in all. Inflate
    // relies on it when it subtracts header and trailer from memberLength.
    if (entry.memberLength < kSmallestMember) {
        Fail(entry.Name(), "压缩数据过短");
        return Step::Damaged;
    }
    m_position = entry.memberOffset + entry.memberLength;
    return Step::Entry;
}

bool PakraReader::Extract(const Entry& entry, EntrySink& sink) {
    std::string why;
    if (!sink.Begin(entry.parts, why)) {
        return FailWrite(entry.Name(), why);
    }
    // Inflate returns false for damaged bytes and for a failed Write alike; this flag tells them
    // apart and so picks the message.
    m_sinkFailed = false;
    if (!Inflate(entry, sink, why)) {
        sink.Abort();
        return m_sinkFailed ? FailWrite(entry.Name(), why) : Fail(entry.Name(), why);
    }
    // The sink has already received all the bytes by now, but they count only from here on. A
    // failed Commit is followed by Abort to clear what it left behind.
    if (!sink.Commit(why)) {
        sink.Abort();
        return FailWrite(entry.Name(), why);
    }
    return true;
}

bool PakraReader::Inflate(const Entry& entry, EntrySink& sink, std::string& why) {
    std::array<unsigned char, kMemberHeader.size()> header{};
    if (!m_source.Read(entry.memberOffset, header.data(), header.size())) {
        why = "无法读取";
        return false;
    }
    if (header != kMemberHeader) {
        why = "压缩数据头不符";
        return false;
    }
    InflateStream inflater;
    if (!inflater.ready) {
        why = "解压失败";
        return false;
    }
    const std::uint64_t deflateStart = entry.memberOffset + kMemberHeader.size();
    const std::uint64_t deflateLength = entry.memberLength - kMemberHeader.size() - kMemberTrailerBytes;
    // The reader's buffers serve every entry: a pair per entry would have the heap grow and shrink.
    if (m_in.empty()) {
        m_in.resize(kChunk);
        m_out.resize(kChunk);
    }
    unsigned char* in = m_in.data();
    unsigned char* out = m_out.data();
    std::uint64_t fed = 0;
    std::uint64_t produced = 0;
    std::uint32_t crc = static_cast<std::uint32_t>(crc32(0L, Z_NULL, 0));
    int result = Z_OK;
    z_stream& z = inflater.stream;
    while (result != Z_STREAM_END) {
        // Refills only when zlib has used up the last piece, and never reads into the trailer. A
        // deflateLength of 100000 is fed as 65536 and then 34464 bytes.
        if (z.avail_in == 0 && fed < deflateLength) {
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, deflateLength - fed));
            if (!m_source.Read(deflateStart + fed, in, n)) {
                why = "无法读取";
                return false;
            }
            fed += n;
            z.next_in = in;
            z.avail_in = static_cast<uInt>(n);
        }
        z.next_out = out;
        z.avail_out = static_cast<uInt>(kChunk);
        result = inflate(&z, Z_NO_FLUSH);
        // zlib could make no progress: the output buffer is empty at each call, so the input ran
        // out before the stream's end.
        if (result == Z_BUF_ERROR) {
            why = "压缩数据不完整";
            return false;
        }
        if (result != Z_OK && result != Z_STREAM_END) {
            why = "压缩数据损坏";
            return false;
        }
        const std::size_t got = kChunk - z.avail_out;
        produced += got;
        m_inflatedTotal += got;
        // Both limits are tested before the piece is written, so the sink never receives bytes
        // beyond them. At most one chunk is inflated past a limit.
        if (produced > m_limits.entryBytes) {
            why = "解压后超过单个文件的上限";
            return false;
        }
        if (m_inflatedTotal > m_limits.totalBytes) {
            why = "解压后超过安装包的总上限";
            return false;
        }
        crc = static_cast<std::uint32_t>(crc32(crc, out, static_cast<uInt>(got)));
        if (got > 0 && !sink.Write(reinterpret_cast<const char*>(out), got, why)) {
            m_sinkFailed = true;
            return false;
        }
    }
    // The stream ended early if zlib left input unused or if part of the member was never fed. The
    // trailer would then not directly follow the deflate data.
    if (z.avail_in != 0 || fed != deflateLength) {
        why = "压缩数据后有多余的字节";
        return false;
    }
    unsigned char trailer[kMemberTrailerBytes];
    if (!m_source.Read(deflateStart + deflateLength, trailer, sizeof trailer)) {
        why = "无法读取";
        return false;
    }
    if (LittleEndian(trailer) != crc) {
        why = "CRC-32校验不符";
        return false;
    }
    // The gzip size field holds the length modulo 2^32, hence the mask.
    if (LittleEndian(trailer + 4) != static_cast<std::uint32_t>(produced & 0xFFFFFFFFu)) {
        why = "长度校验不符";
        return false;
    }
    return true;
}

} // namespace pakra
