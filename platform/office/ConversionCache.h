#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The PDFs that the office program made of Word and Excel documents, kept between runs so that a document
// opened again shows at once instead of being converted again (seconds for every open). The cache is the
// user's private folder "$XDG_CACHE_HOME/VELM/pdf" (mode 0700; ~/.cache when the variable is not set),
// one file per document (mode 0600) named by the SHA-256 of the document's bytes, so that a changed document
// never shows an old picture of itself. Its size is bounded: after each addition the files least recently
// shown go until the rest fits.
namespace office {

class ConversionCache {
public:
    static constexpr std::uint64_t kDefaultMaxBytes = 256ull << 20;

    // The user's cache folder, ending in "/" (not made).
    static std::string DefaultFolder();
    // The key of a document: the SHA-256 of its bytes as 64 hexadecimal digits; empty when it cannot be read.
    static std::string KeyOfFile(const std::string& path);

    explicit ConversionCache(std::string folder = DefaultFolder(), std::uint64_t maxBytes = kDefaultMaxBytes);

    // The cached PDF of the document with the key, marked as just shown; nothing when there is none (or no
    // private folder).
    [[nodiscard]] std::optional<std::string> Find(const std::string& key) const;
    // Keeps a copy of the PDF under the key (written beside and renamed, so that no reader ever sees half a
    // file), then trims the cache to its bound. False when the copy could not be kept.
    [[nodiscard]] bool Put(const std::string& key, const std::string& pdf) const;

    const std::string& Folder() const { return m_folder; }

private:
    [[nodiscard]] bool Prepare() const;
    void Trim() const;

    std::string m_folder;
    std::uint64_t m_maxBytes;
};

} // namespace office
