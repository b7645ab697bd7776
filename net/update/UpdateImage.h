#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A published main program: the program file followed by a trailer of its Ed25519 signature (64 bytes)
// and the eight characters "VELMSIG1". The signature covers every byte before the trailer. The client
// and the updater both check it against the public key of the settings before anything is staged or
// run, and both require the program's version stamp to be newer than the installed one.
namespace update {

using Bytes = std::vector<std::uint8_t>;
using PublicKey = std::array<std::uint8_t, 32>;
using PrivateKey = std::array<std::uint8_t, 32>; // the Ed25519 seed

inline constexpr char kTrailerMagic[8] = {'V', 'E', 'L', 'M', 'S', 'I', 'G', '1'};
inline constexpr std::size_t kSignatureSize = 64;
inline constexpr std::size_t kTrailerSize = kSignatureSize + sizeof kTrailerMagic;

// The settings value that holds the public key (64 hexadecimal digits), in the main program's section
// "Settings"; the build's key when it is not set.
inline constexpr const char* kPublicKeySetting = "UpdatePublicKey";
std::string BuiltInPublicKey();

std::optional<PublicKey> ParsePublicKey(std::string_view hex);
std::optional<PrivateKey> ParsePrivateKey(std::string_view hex);
std::string ToHex(std::span<const std::uint8_t> bytes);

struct KeyPair {
    PrivateKey privateKey{};
    PublicKey publicKey{};
};
std::optional<KeyPair> GenerateKeyPair();
std::optional<PublicKey> PublicKeyOf(const PrivateKey& privateKey);

// The program bytes with the trailer appended; nothing when signing fails.
std::optional<Bytes> SignImage(std::span<const std::uint8_t> program, const PrivateKey& privateKey);

// The program bytes of a signed image (without the trailer); nothing without a trailer.
std::optional<std::span<const std::uint8_t>> ProgramOf(std::span<const std::uint8_t> image);
// True when the image carries a trailer whose signature of the bytes before it is right for the key.
bool VerifyImage(std::span<const std::uint8_t> image, const PublicKey& key);

// The version stamp ("a.b.c.d") found in the bytes; "" when they carry none.
std::string VersionOfImage(std::span<const std::uint8_t> bytes);

enum class Verdict { Accepted, NoKey, BadSignature, NotNewer };

// Checks an offered image against the key text and the installed version.
Verdict CheckImage(std::span<const std::uint8_t> image, std::string_view publicKeyText,
                   std::string_view installedVersion);
// What the user is told about a refused image.
std::string VerdictMessage(Verdict verdict);

} // namespace update
