#pragma once

#include "setup/pakra/ByteSource.h"
#include "setup/pakra/EntrySink.h"
#include "setup/pakra/PakraFormat.h"

#include <cstdint>
#include <string>
#include <vector>

// Reads an archive entry after entry. Nothing is trusted: the path is checked before anything is
// written, the length must lie within the bytes left, the member header must be the fixed one, the
// content is inflated in pieces up to the limits, and its CRC-32 and size must match the member's
// trailer, which must end exactly at the entry's end.
namespace pakra {

struct Entry {
    std::string storedPath;         // as stored (GBK)
    std::vector<std::string> parts; // UTF-8 folder names and file name
    std::uint64_t memberOffset = 0; // where the gzip member starts
    std::uint32_t memberLength = 0;

    // The parts joined by "\", for messages and for finding an entry by name.
    std::string Name() const;
};

class PakraReader {
public:
    enum class Step { Entry, End, Damaged };

    explicit PakraReader(const ByteSource& source, Limits limits = {});

    // Back to the first entry; the inflated total starts again.
    void Reset();
    // The next entry's header, the position then past its member. End when no byte is left; Damaged
    // with the reason when the bytes at the position are not an entry.
    Step Next(Entry& entry);
    // Inflates the entry into the sink (which commits it only when it is whole); false with the reason.
    bool Extract(const Entry& entry, EntrySink& sink);

    // The message of the last failure: for damaged bytes "安装包已损坏，安装失败！", the entry and the
    // reason; for a file that could not be written, the write-failure message of the entry's path.
    const std::string& Error() const { return m_error; }
    // True when the last failure was the sink's (the bytes were sound), and its reason.
    bool WriteFailed() const { return m_writeFailed; }
    const std::string& Why() const { return m_why; }
    std::uint64_t Position() const { return m_position; }

private:
    bool Fail(const std::string& entryName, const std::string& why);
    bool FailWrite(const std::string& entryName, const std::string& why);
    bool Inflate(const Entry& entry, EntrySink& sink, std::string& why);

    const ByteSource& m_source;
    Limits m_limits;
    std::uint64_t m_position = 0;
    std::uint64_t m_inflatedTotal = 0;
    std::string m_error;
    std::string m_why;
    bool m_writeFailed = false;
    bool m_sinkFailed = false;
    std::vector<unsigned char> m_in;
    std::vector<unsigned char> m_out;
};

// The damaged-archive message for an entry and a reason.
std::string DamagedArchiveMessage(const std::string& entryName, const std::string& why);
// The message for a file that could not be written: its path in double quotes, "安装失败！", the reason
// and the request to contact support.
std::string WriteFailedMessage(const std::string& path, const std::string& why);

} // namespace pakra
