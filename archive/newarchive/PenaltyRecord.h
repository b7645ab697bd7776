#pragma once

#include <string>
#include <vector>

class CDataAccess;

// A disciplinary record (受处分情况): an AD02 archive of its own template id and name whose five texts
// (date, sanction, reason, authority, document number) are kept together in ZDJH, joined by "|".
namespace newarchive {

inline constexpr const char* kPenaltyTemplateId = "TMP00000-0000-0000-0000-0000000SCFQK";
inline constexpr const char* kPenaltyFormName = "受处分情况";

struct PenaltyRecord {
    std::string date; // yyyy-MM-dd
    std::string sanction;
    std::string reason;
    std::string authority;
    std::string number;
};

// The five texts joined by "|"; a "|" typed into a text becomes "｜", so there are always five fields.
std::string BuildRecordText(const PenaltyRecord& record);
// The five texts of a stored record text; missing fields are empty.
PenaltyRecord ParseRecordText(const std::string& text);

// The sanction text with one more chosen item, joined by "、".
std::string AppendSanction(const std::string& text, const std::string& item);
// The choices of the sanction list, in order.
const std::vector<std::string>& SanctionChoices();

// The statement that corrects a stored record's text and date, and the job that runs it (false when the database
// refused, the cause in its error text).
std::string UpdateRecordStatement(const std::string& wid, const std::string& recordText, const std::string& date);
[[nodiscard]] bool UpdateRecord(CDataAccess& db, const std::string& wid, const std::string& recordText,
                                const std::string& date);

// File types of the dialogs' four boxes: 0 JPG, 1 Word, 2 Excel, 3 PDF; and the archive kind of each.
int ArchiveKindOfFileType(int fileType);

} // namespace newarchive
