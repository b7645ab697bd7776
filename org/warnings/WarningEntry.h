#pragma once

#include <string>

// Warning kinds: the values of AD02.YJID and the bits of the warning settings mask. The same-post rule
// is a mask bit only and is never stored.
inline constexpr int kWarnSamePost = 1;
inline constexpr int kWarnManual = 0;
inline constexpr int kWarnPetitions = 0x100;
inline constexpr int kWarnAccountability = 0x200;
inline constexpr int kWarnSanction = 0x10000;

// Warning levels of a person.
inline constexpr int kLevelNone = 0;
inline constexpr int kLevelYellow = 1;
inline constexpr int kLevelOrange = 2;
inline constexpr int kLevelRed = 3;

// One stored warning of AD02: the highest of a person's records, as the evaluation reads them.
struct WarningEntry {
    int kind = 0;         // YJID
    std::string text;     // BJXX
    std::string personId; // RID
    int level = 0;        // ZT
};
