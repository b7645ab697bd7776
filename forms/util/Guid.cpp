#include "forms/util/Guid.h"

#include <QRandomGenerator>

#include <cstdint>
#include <cstdio>

namespace forms {

std::string NewGuidString() {
    // A securely seeded generator; ids only have to be unique, and a document gets two per item.
    auto* generator = QRandomGenerator::global();
    std::uint64_t high = generator->generate64();
    std::uint64_t low = generator->generate64();
    high = (high & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull; // version 4
    low = (low & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;   // variant 1
    char text[40];
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%04X-%012llX", static_cast<unsigned>(high >> 32),
                  static_cast<unsigned>((high >> 16) & 0xFFFF), static_cast<unsigned>(high & 0xFFFF),
                  static_cast<unsigned>(low >> 48), static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFull));
    return text;
}

} // namespace forms
