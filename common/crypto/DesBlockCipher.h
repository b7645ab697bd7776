#pragma once

#include <array>
#include <cstdint>

namespace crypto {

// DES with the published tables. The library's form departs from the published algorithm in two
// ways that change its output: every byte is expanded into bits starting with its least significant
// bit (data, key and the 4-bit S-box results alike), and the halves are not exchanged after the
// sixteenth round. The published form is kept for checking the tables against published vectors.
class DesBlockCipher {
public:
    enum class Form { Library, Published };

    DesBlockCipher(const std::uint8_t key[8], Form form = Form::Library);

    void EncryptBlock(std::uint8_t block[8]) const;
    void DecryptBlock(std::uint8_t block[8]) const;

private:
    using Bits64 = std::array<std::uint8_t, 64>;
    using Bits32 = std::array<std::uint8_t, 32>;
    using Bits48 = std::array<std::uint8_t, 48>;

    Bits64 ToBits(const std::uint8_t bytes[8]) const;
    void FromBits(const Bits64& bits, std::uint8_t bytes[8]) const;
    Bits32 Feistel(const Bits32& half, const Bits48& subkey) const;
    void Run(std::uint8_t block[8], bool decrypt) const;

    Form m_form;
    std::array<Bits48, 16> m_subkeys{};
};

} // namespace crypto
