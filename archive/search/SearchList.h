#pragma once

#include "platform/gdi/Geometry.h"

#include <string>
#include <string_view>
#include <vector>

class CDataAccess;
namespace ui {
class WorkMonitor;
}

// The list beside the open archive in the archive window: the person's archives, the hits of a
// full-text search over every archive's text (NR), or the catalogue of form templates for printing
// blank forms.
namespace archive {

enum class ListMode { Person, Search, BlankForm };

struct SearchResult {
    std::string strWID;
    std::string strHits;
    std::string strRID;
    std::string strMC;
    std::string strWJM;
    std::string strTID;
    std::string strQSRQ;
    std::string strZZRQ;
    std::string strBZ;
    gdi::Rect rcText;
    gdi::Rect rcRow;
    int nLevel = 0;
    int nKind = 0;
};

// The search text as it goes between "%" and "%" of a LIKE pattern under ESCAPE '\': quotes doubled,
// "\", "%" and "_" (and "[" on SQL Server) taken literally.
std::string EscapeLikeText(std::string_view text, bool sqlServer);
// The statements of the two database modes of the list.
std::string SearchStatement(std::string_view text, bool sqlServer);
std::string PersonListStatement(const std::string& personId);

// The warning-level searches of the home panel: their rows count no hits.
bool IsLevelSearch(std::string_view text);
// Occurrences of the text in the full text, without overlaps, ignoring ASCII case as the search does.
long CountHits(std::string_view fullText, std::string_view text);
// The seconds of a duration in milliseconds, without trailing zeros: 125 -> "0.125", 1500 -> "1.5".
std::string ElapsedText(long long milliseconds);

// The rows of the statement of the mode (person or search); false, with the database's error kept, when it cannot
// be opened. The monitor, when given, hears of every row (a search counts the hits in every archive's whole text).
[[nodiscard]] bool LoadResults(CDataAccess& db, ListMode mode, std::string_view searchText, const std::string& personId,
                               bool sqlServer, std::vector<SearchResult>& results, ui::WorkMonitor* monitor = nullptr);

// A list as it was read: its rows, or the database's error when it could not be read.
struct ResultsRead {
    std::vector<SearchResult> results;
    bool read = false;
    std::string error;
};

// The line over the list.
std::string FormatSearchSummary(const std::string& elapsed, std::size_t count);
std::string FormatPersonSummary(const std::string& personName, std::size_t count);
// The text of a row as the list draws it.
std::string FormatRowText(const SearchResult& row, ListMode mode);

} // namespace archive
