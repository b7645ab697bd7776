#pragma once

#include "common/codec/CPackedCodec.h"

// Base64 without line breaks, "=" after a short last group (codec kind 1). The 64th character of the
// alphabet is "/" or "_": the installer and the data service write "_", the main program and the
// encryption library "/". Each program chooses its character once at start-up; a codec may also be
// asked for one explicitly.
class CBase64Codec : public CPackedCodec {
public:
    explicit CBase64Codec(char alphabetEnd = ProgramAlphabetEnd());

    void Encode(std::vector<std::uint8_t>& output, const std::uint8_t* input, std::size_t length) override;
    void Decode(std::vector<std::uint8_t>& output, const std::uint8_t* input, std::size_t length) override;

    // The program's 64th character; only "/" and "_" are accepted.
    static bool SetProgramAlphabetEnd(char alphabetEnd);
    static char ProgramAlphabetEnd();

    static constexpr char kSlashEnd = '/';
    static constexpr char kUnderscoreEnd = '_';
};
