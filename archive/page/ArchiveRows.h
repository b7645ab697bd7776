#pragma once

#include "platform/gdi/Geometry.h"

#include <string>
#include <vector>

class CDataAccess;

// The rows of a person's archive page: the archive records of AD02 grouped under "正卷", a year or
// "附卷", and the disciplinary records with the five particulars of their ZDJH text. The page records
// where it last drew each row and link, for the clicks.
namespace archive {

// The template of disciplinary records; they are listed apart from the other archives.
inline constexpr const char* kPenaltyTemplateId = "TMP00000-0000-0000-0000-0000000SCFQK";
inline constexpr const char* kMainVolumeMark = "正卷";
inline constexpr const char* kSupplementLabel = "附卷";

// Sort orders of the archive list.
inline constexpr int kSortByYear = 1;
inline constexpr int kSortByName = 2;
inline constexpr int kSortByCreated = 3;
inline constexpr int kSortByModified = 4;
inline constexpr int kDefaultSortOrder = kSortByName;

// Submission states (SBZT).
inline constexpr int kNotSubmitted = 0;
inline constexpr int kSubmitted = 1;
inline constexpr int kReceivedByImport = 2;

struct ArchiveRow {
    std::string strNF;
    std::string strTID;
    std::string strWID;
    std::string strWJM;
    std::string strLRR;
    std::string strQSRQ;
    std::string strZZRQ;
    std::string strSBRQ;
    std::string strGroup;
    std::string strBZ;
    int nLevel = 0;
    int nKind = 0;
    int nSBZT = kNotSubmitted;
    gdi::Rect rcRow;
    gdi::Rect rcView;
    gdi::Rect rcEdit;
    gdi::Rect rcDelete;
    gdi::Rect rcSubmit;
};

struct PenaltyRow {
    std::string strWID;
    std::string strSpare;
    std::string strTime;
    std::string strSanction;
    std::string strReason;
    std::string strAuthority;
    std::string strDocNo;
    int nKind = 0;
    gdi::Rect rcRow;
    gdi::Rect rcEdit;
    gdi::Rect rcDelete;
};

struct PageRows {
    std::vector<ArchiveRow> archives;
    std::vector<PenaltyRow> penalties;
};

// The statement of the person's archives (not the disciplinary records) in the sort order; any other
// order adds no order clause.
std::string ArchiveListStatement(const std::string& personId, bool sqlServer, int sortOrder);
std::string PenaltyListStatement(const std::string& personId);

// Labels the row and places it: a main volume goes to the front (several end up reversed), every other
// row to the end, labelled with its year (by year, the first four characters of QSRQ, empty when
// shorter) or "附卷".
void AddArchiveRow(std::vector<ArchiveRow>& rows, ArchiveRow row, int sortOrder);

// The five particulars of a disciplinary record from its ZDJH text ("|" between them); with any other
// number of parts all five stay empty.
void SplitPenaltyParticulars(const std::string& zdjh, PenaltyRow& row);

// Reloads both lists of the person. False, the lists empty and the database's error kept, when a statement fails:
// the page tells the read failed rather than showing a person without archives.
[[nodiscard]] bool LoadArchiveRows(CDataAccess& db, const std::string& personId, bool sqlServer, int sortOrder,
                                   PageRows& rows);

} // namespace archive
