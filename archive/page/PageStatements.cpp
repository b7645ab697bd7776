/*
 * Builds the SQL behind the row links as plain strings and runs it through the database object.
 * The builders need no connection, and the job functions only pass their result on. A delete goes
 * out as one batch whose statement order matters, while submitting is a single update chosen from
 * the state held in the row.
 */
#include "archive/page/PageStatements.h"

#include "common/db/CDataAccess.h"
#include "common/db/SqlText.h"

#include <algorithm>
#include <cctype>

namespace archive {

namespace {

bool IsFourDigitYear(const std::string& year) {
    return year.size() == 4 && std::all_of(year.begin(), year.end(), [](unsigned char c) { return std::isdigit(c); });
}

} // namespace

std::vector<std::string> DeleteArchiveBatch(const ArchiveRow& row, const std::string& personId,
                                            const PetitionRule& rule) {
    const std::string wid = SqlEscapeText(row.strWID);
    std::vector<std::string> batch{"delete from ad02 where wid='" + wid + "'",
                                   "delete from ad03 where wid='" + wid + "'"};
    // The year goes into the statement unquoted, so only a plain year does.
    if (row.strTID == kPetitionTemplateId && IsFourDigitYear(row.strNF)) {
        const std::string scope =
            " rid='" + SqlEscapeText(personId) + "' and tid='" + kPetitionTemplateId + "' and nf=" + row.strNF;
        // The record itself is already gone here, so only its siblings are lowered, and fs>1 keeps
        // a count from dropping below 1.
        batch.push_back("update ad02 set fs=fs-1 where fs>1 and" + scope);
        if (rule.warningOn) {
            // Runs after the decrement because it compares the new count: with threshold 2, a
            // count of 2 has become 1 and its zt is cleared.
            batch.push_back("update ad02 set zt=0 where" + scope + " and fs<" + std::to_string(rule.threshold));
        }
    }
    return batch;
}

std::vector<std::string> DeletePenaltyBatch(const std::string& wid) {
    const std::string id = SqlEscapeText(wid);
    return {"delete from ad02 where wid='" + id + "'", "delete from ad03 where wid='" + id + "'"};
}

std::string SubmitStatement(const ArchiveRow& row) {
    const std::string where = " where wid='" + SqlEscapeText(row.strWID) + "'";
    switch (row.nSBZT) {
    case kSubmitted:
        return "update ad02 set sbzt=0" + where;
    case kNotSubmitted:
        return "update ad02 set sbzt=1" + where;
    default:
        return {};
    }
}

bool DeleteArchive(CDataAccess& db, const ArchiveRow& row, const std::string& personId, const PetitionRule& rule,
                   ui::WorkMonitor& monitor) {
    return db.ExecuteBatch(DeleteArchiveBatch(row, personId, rule), monitor);
}

bool DeletePenalty(CDataAccess& db, const std::string& wid, ui::WorkMonitor& monitor) {
    return db.ExecuteBatch(DeletePenaltyBatch(wid), monitor);
}

// Asks the statement builder itself, so this answer and Submit cannot disagree about a state.
bool CanSubmit(const ArchiveRow& row) {
    return !SubmitStatement(row).empty();
}

bool Submit(CDataAccess& db, const ArchiveRow& row) {
    const std::string statement = SubmitStatement(row);
    // An empty statement counts as failure and is not sent to the database.
    return !statement.empty() && db.Execute(statement);
}

} // namespace archive
