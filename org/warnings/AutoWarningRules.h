#pragma once

#include "org/warnings/WarningSettings.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CDataAccess;
namespace ui {
class WorkMonitor;
}

// What saving the automatic warning settings does to the stored warning levels: the archive records of
// the petition, accountability and sanction tables take the level the rules give them, or 0 where a rule
// is off; a level given by hand to such a record is overwritten. The same-post rule is evaluated from the
// post dates alone and has no statement.
namespace warnings {

inline constexpr int kKindSamePost = 1;
inline constexpr int kKindPetitions = 256;
inline constexpr int kKindAccountability = 512;
inline constexpr int kKindSanction = 65536;

inline constexpr const char* kPetitionTemplate = "TMP02000-0000-0000-0000-000XFDCCLQKB";
inline constexpr const char* kAccountabilityTemplate = "TMP04000-0000-0000-0000-00000LZTHQKB";
inline constexpr const char* kSanctionTemplate = "TMP00000-0000-0000-0000-0000000SCFQK";

// The statements in their order: petitions (one or two), accountability, sanction.
std::vector<std::string> AutoWarningStatements(const WarningSettings& settings);
// Gives the stored records the levels of the settings, as one batch. False when the database refused, no level
// changed and the cause in its error text.
[[nodiscard]] bool StoreAutoWarningLevels(CDataAccess& db, const WarningSettings& settings, ui::WorkMonitor& monitor);
// True when the settings differ in the mask, the years or the count.
bool SettingsDiffer(const WarningSettings& a, const WarningSettings& b);
// A whole number of at least 0, as the two number fields take it; nullopt for anything else.
std::optional<int> ParseWholeNumber(std::string_view text);

// The stock reasons of a manual warning, in their order.
const std::vector<std::string>& ManualWarningReasons();

} // namespace warnings
