#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// A private folder for one test, with small helpers to make and read files.
class FileTestFolder {
public:
    explicit FileTestFolder(const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
        static int counter = 0;
        m_path = base / ("velm-crypto-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(m_path);
    }
    ~FileTestFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    FileTestFolder(const FileTestFolder&) = delete;
    FileTestFolder& operator=(const FileTestFolder&) = delete;

    std::string Path(const std::string& name) const { return (m_path / name).string(); }

    // A file of `size` bytes with a pattern that never repeats with period 77.
    std::string MakeFile(const std::string& name, std::size_t size) const {
        std::vector<std::uint8_t> bytes(size);
        std::uint32_t x = static_cast<std::uint32_t>(size) * 2654435761u + 1;
        for (auto& b : bytes) {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            b = static_cast<std::uint8_t>(x);
        }
        Write(name, bytes);
        return Path(name);
    }

    void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        std::ofstream(Path(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    static std::vector<std::uint8_t> Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Names in the folder, to see that no temporary file is left behind.
    std::size_t EntryCount() const {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(m_path), {}));
    }

private:
    std::filesystem::path m_path;
};

// A writer that fails once `limit` bytes have gone through it, having written the bytes up to the limit.
struct FailingWriter {
    std::size_t limit;
    std::size_t written = 0;

    bool operator()(int fd, const void* bytes, std::size_t length) {
        const std::size_t allowed = limit > written ? limit - written : 0;
        const std::size_t now = length < allowed ? length : allowed;
        if (now > 0 && ::write(fd, bytes, now) != static_cast<ssize_t>(now)) {
            return false;
        }
        written += now;
        return now == length;
    }
};
