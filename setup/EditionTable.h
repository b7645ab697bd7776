#pragma once

#include <functional>
#include <string>
#include <vector>

// The editions the installer offers: index 0 the standard edition, 1 to 24 the editions made for single
// customer organisations. The index is the edition number the whole system knows (AppType).
namespace setup {

struct Edition {
    std::string name;
    int index = 0;
};

const std::vector<Edition>& EditionTable();

// The edition number that this package does not contain; choosing it stops the installation.
inline constexpr int kEditionNotInPackage = 2;
// The editions whose archive page shows electronic archives and penalties by default.
inline constexpr int kPenaltyListEditionFirst = 5;
inline constexpr int kPenaltyListEditionLast = 6;
// The edition whose workstations reach their customer's data service at a fixed address.
inline constexpr int kFixedServiceEdition = 10;
inline constexpr const char* kFixedServiceAddress = "10.10.8.2";

// The version every edition row shows.
inline constexpr const char* kEditionVersion = "V4.7.1";
// The text removed from a row's name where the installer names the edition in a question.
inline constexpr const char* kCustomSuffix = "定制开发版";

// The edition's name without every "定制开发版".
std::string ShortEditionName(const std::string& name);

// The resource number of the edition's archive; an archive the package does not carry (this package
// carries only the standard edition's, 188) is replaced by 188, as the table does for unknown indexes.
int EditionArchiveResource(int edition, const std::function<bool(int)>& carried);

} // namespace setup
