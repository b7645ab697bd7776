/*
 * Signs program images with Ed25519 and decides whether an offered one may be installed. SignImage
 * appends the signature and the magic to the program, and ProgramOf finds the program again by
 * that trailer. CheckImage takes the receiving side in a fixed order: it parses the key text,
 * verifies the signature, and only then reads the version stamp out of the signed bytes and
 * compares it with the installed version. The first step that fails gives the verdict, which
 * VerdictMessage turns into text for the user.
 */
#include "net/update/UpdateImage.h"

#include "common/file/VersionStamp.h"
#include "common/system/CFuncSystem.h"
#include "common/text/FormatC.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#ifndef VELM_UPDATE_PUBLIC_KEY
#define VELM_UPDATE_PUBLIC_KEY ""
#endif

namespace update {
namespace {

// These deleters let the early returns below drop OpenSSL objects without a free call on each
// path.
struct PkeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyDeleter>;
using MdContext = std::unique_ptr<EVP_MD_CTX, MdContextDeleter>;

// Reads exactly N bytes from 2 * N digits in either case. Any other length, a prefix, a space or
// one bad digit gives nothing rather than a partial result.
template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> ParseHex(std::string_view hex) {
    if (hex.size() != 2 * N) {
        return std::nullopt;
    }
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    };
    std::array<std::uint8_t, N> bytes{};
    for (std::size_t i = 0; i < N; ++i) {
        const int high = digit(hex[2 * i]);
        const int low = digit(hex[2 * i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        // The shift binds tighter than the "or": "af" gives 10 << 4 | 15 = 175.
        bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return bytes;
}

} // namespace

std::string BuiltInPublicKey() {
    return VELM_UPDATE_PUBLIC_KEY;
}

// Checks only the form of the text, 64 hexadecimal digits; whether the key fits a signature shows
// in VerifyImage.
std::optional<PublicKey> ParsePublicKey(std::string_view hex) {
    return ParseHex<32>(hex);
}

std::optional<PrivateKey> ParsePrivateKey(std::string_view hex) {
    return ParseHex<32>(hex);
}

// Writes lower-case digits, high half first (0xA5 becomes "a5"), which ParseHex reads back to the
// same bytes.
std::string ToHex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 0xF];
    }
    return text;
}

// OpenSSL derives the public half from the seed, so a stored private key is enough to recover the
// pair.
std::optional<PublicKey> PublicKeyOf(const PrivateKey& privateKey) {
    Pkey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, privateKey.data(), privateKey.size()));
    PublicKey publicKey{};
    // Goes in as the room available and comes back as the bytes written, hence the comparison
    // after the call.
    std::size_t length = publicKey.size();
    if (!key || EVP_PKEY_get_raw_public_key(key.get(), publicKey.data(), &length) != 1 || length != publicKey.size()) {
        return std::nullopt;
    }
    return publicKey;
}

std::optional<KeyPair> GenerateKeyPair() {
    EVP_PKEY* raw = nullptr;
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                        &EVP_PKEY_CTX_free);
    // The order matters: the context must exist before it is initialised, and be initialised
    // before it generates. The first failure stops the chain.
    if (!context || EVP_PKEY_keygen_init(context.get()) != 1 || EVP_PKEY_keygen(context.get(), &raw) != 1) {
        return std::nullopt;
    }
    // Takes ownership at once, so that the key is freed also when reading its raw halves fails.
    Pkey key(raw);
    KeyPair pair;
    std::size_t privateLength = pair.privateKey.size();
    std::size_t publicLength = pair.publicKey.size();
    if (EVP_PKEY_get_raw_private_key(key.get(), pair.privateKey.data(), &privateLength) != 1 ||
        EVP_PKEY_get_raw_public_key(key.get(), pair.publicKey.data(), &publicLength) != 1) {
        return std::nullopt;
    }
    return pair;
}

// A program of 1000 bytes becomes an image of 1072: the signature at 1000 to 1063, the magic from
// 1064. Signing an image that already has a trailer signs that trailer too and adds a second one;
// ProgramOf takes off only the last.
std::optional<Bytes> SignImage(std::span<const std::uint8_t> program, const PrivateKey& privateKey) {
    Pkey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, privateKey.data(), privateKey.size()));
    MdContext context(EVP_MD_CTX_new());
    std::uint8_t signature[kSignatureSize];
    std::size_t length = sizeof signature;
    // Ed25519 takes no separate digest, so the digest type is null, and OpenSSL signs the message
    // in one call. The whole program therefore has to be in memory.
    if (!key || !context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(context.get(), signature, &length, program.data(), program.size()) != 1 ||
        length != kSignatureSize) {
        return std::nullopt;
    }
    Bytes image(program.begin(), program.end());
    image.insert(image.end(), signature, signature + kSignatureSize);
    image.insert(image.end(), std::begin(kTrailerMagic), std::end(kTrailerMagic));
    return image;
}

std::optional<std::span<const std::uint8_t>> ProgramOf(std::span<const std::uint8_t> image) {
    // The size is tested first, because the subtractions here and below would wrap around on a
    // shorter image. An image of exactly 72 bytes passes and gives an empty program.
    if (image.size() < kTrailerSize ||
        std::memcmp(image.data() + image.size() - sizeof kTrailerMagic, kTrailerMagic, sizeof kTrailerMagic) != 0) {
        return std::nullopt;
    }
    // A view into the caller's bytes, valid only as long as they are. Finding the magic says
    // nothing yet about the signature.
    return image.first(image.size() - kTrailerSize);
}

bool VerifyImage(std::span<const std::uint8_t> image, const PublicKey& publicKey) {
    const std::optional<std::span<const std::uint8_t>> program = ProgramOf(image);
    if (!program) {
        return false;
    }
    const std::uint8_t* signature = image.data() + program->size();
    Pkey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publicKey.data(), publicKey.size()));
    MdContext context(EVP_MD_CTX_new());
    // Only 1 means success; OpenSSL reports a wrong signature or an error with other values, so
    // the result must not be tested as a plain truth value.
    return key && context && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
           EVP_DigestVerify(context.get(), signature, kSignatureSize, program->data(), program->size()) == 1;
}

// Looks for the marker and accepts the first record whose checksum fits its version parts. The
// marker's bytes may also occur by chance, so a failed checksum moves the search on by one byte
// instead of ending it.
std::string VersionOfImage(std::span<const std::uint8_t> bytes) {
    const std::string_view marker(version_stamp::kMarker.data(), version_stamp::kMarker.size());
    const std::boyer_moore_horspool_searcher searcher(marker.begin(), marker.end());
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    for (auto at = text.begin(); (at = std::search(at, text.end(), searcher)) != text.end(); ++at) {
        const auto offset = static_cast<std::size_t>(at - text.begin());
        // A later match would have even less room behind it, so the search can end here.
        if (text.size() - offset < version_stamp::kRecordSize) {
            break;
        }
        version_stamp::Record record{};
        // Copied out because the record may stand at any offset, without the alignment a direct
        // access could need.
        std::memcpy(&record, text.data() + offset, sizeof record);
        std::uint32_t check = 0;
        for (int i = 0; i < 4; ++i) {
            // The stored checksum is put together low byte first, whatever the byte order of the
            // machine: 78 56 34 12 gives 0x12345678.
            check |= static_cast<std::uint32_t>(record.check[i]) << (8 * i);
        }
        if (check == version_stamp::Crc32(record.parts, sizeof record.parts)) {
            // Each part is 16 bits, low byte first: the bytes 2 and 1 give 2 | 1 << 8 = 258.
            auto part = [&](int i) { return record.parts[2 * i] | record.parts[2 * i + 1] << 8; };
            return FormatC("%d.%d.%d.%d", part(0), part(1), part(2), part(3));
        }
    }
    return {};
}

Verdict CheckImage(std::span<const std::uint8_t> image, std::string_view publicKeyText,
                   std::string_view installedVersion) {
    const std::optional<PublicKey> key = ParsePublicKey(publicKeyText);
    if (!key) {
        return Verdict::NoKey;
    }
    if (!VerifyImage(image, *key)) {
        return Verdict::BadSignature;
    }
    // ProgramOf has a value here, since VerifyImage succeeds only on an image with a trailer. The
    // version comes from the signed bytes alone; an offered program without a stamp is refused, as
    // is any comparison result other than 1.
    const std::string offered = VersionOfImage(*ProgramOf(image));
    // An installed program without a stamp is older than any stamped one.
    if (offered.empty() || CFuncSystem::CompareDottedVersions(installedVersion, offered) != 1) {
        return Verdict::NotNewer;
    }
    return Verdict::Accepted;
}

std::string VerdictMessage(Verdict verdict) {
    // There is no default label, so compilers can warn when a new verdict has no text. Accepted
    // gives an empty string, as there is nothing to tell.
    switch (verdict) {
    case Verdict::Accepted:
        return {};
    case Verdict::NoKey:
        return "没有设置升级公钥，已拒绝升级！";
    case Verdict::BadSignature:
        return "升级文件签名无效，已拒绝升级！";
    case Verdict::NotNewer:
        return "升级文件的版本不比当前版本新，已拒绝升级！";
    }
    return {};
}

} // namespace update
