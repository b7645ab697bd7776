#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The bytes an archive is read from: a span of memory, or a region of an open file (the installer's
// payload is the region of its own program file between the program and the trailer).
namespace pakra {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t Size() const = 0;
    // Reads exactly length bytes at the offset; false when they are not there.
    virtual bool Read(std::uint64_t offset, void* bytes, std::size_t length) const = 0;
};

class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes) : m_bytes(bytes) {}
    std::uint64_t Size() const override { return m_bytes.size(); }
    bool Read(std::uint64_t offset, void* bytes, std::size_t length) const override;

private:
    std::string_view m_bytes;
};

// A region of a file, read with pread; the descriptor is the source's own.
class FileRegionSource : public ByteSource {
public:
    FileRegionSource() = default;
    ~FileRegionSource() override;
    FileRegionSource(const FileRegionSource&) = delete;
    FileRegionSource& operator=(const FileRegionSource&) = delete;

    // The whole file, or length bytes from the start offset; false with the reason when the file cannot
    // be opened or is shorter than the region.
    bool Open(const std::string& path, std::string& error);
    bool OpenRegion(const std::string& path, std::uint64_t start, std::uint64_t length, std::string& error);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    std::uint64_t Size() const override { return m_length; }
    bool Read(std::uint64_t offset, void* bytes, std::size_t length) const override;

private:
    int m_fd = -1;
    std::uint64_t m_start = 0;
    std::uint64_t m_length = 0;
};

} // namespace pakra
