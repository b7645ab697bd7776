/*
 * Turns a penalty record into the one text kept in zdjh and back, and supplies the sanction
 * choices, the file kinds and the update statement that go with it. The field order date,
 * sanction, reason, authority, number is fixed by BuildRecordText and must stay the same in
 * ParseRecordText, since the stored text carries no names.
 */
#include "archive/newarchive/PenaltyRecord.h"

#include "common/db/CDataAccess.h"
#include "common/db/SqlText.h"

namespace newarchive {

namespace {

constexpr const char* kSeparator = "|";
constexpr const char* kFullWidthBar = "｜";

// Makes a text fit to stand between separators: "a|b" becomes "a｜b". The search goes on behind the
// replacement, whose length is counted in bytes because it takes more than one. ParseRecordText
// does not turn it back.
std::string Field(std::string text) {
    for (std::size_t at = text.find(kSeparator); at != std::string::npos; at = text.find(kSeparator, at)) {
        text.replace(at, 1, kFullWidthBar);
        at += std::char_traits<char>::length(kFullWidthBar);
    }
    return text;
}

} // namespace

std::string BuildRecordText(const PenaltyRecord& record) {
    return Field(record.date) + kSeparator + Field(record.sanction) + kSeparator + Field(record.reason) + kSeparator +
           Field(record.authority) + kSeparator + Field(record.number);
}

PenaltyRecord ParseRecordText(const std::string& text) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = text.find(kSeparator, start);
        fields.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) {
            break;
        }
        start = bar + 1;
    }
    // Pads short texts and drops surplus fields, so the five reads below stay in range: "a|b"
    // gives a date, a sanction and three empty texts.
    fields.resize(5);
    return {fields[0], fields[1], fields[2], fields[3], fields[4]};
}

std::string AppendSanction(const std::string& text, const std::string& item) {
    return text.empty() ? item : text + "、" + item;
}

const std::vector<std::string>& SanctionChoices() {
    // The row of dashes is an entry like the others and counts in the positions: it has index 5,
    // and the second group starts at 6.
    static const std::vector<std::string> choices = {
        "党内警告", "党内严重警告", "撤销党内职务", "留党察看", "开除党籍", "------------------------",
        "警告",     "记过",         "记大过",       "降级",     "撤职",     "开除",
    };
    return choices;
}

// The date is stored twice, within the record text and in qsrq, by which the penalty list is
// sorted; the caller passes both and must keep them equal.
std::string UpdateRecordStatement(const std::string& wid, const std::string& recordText, const std::string& date) {
    return "update ad02 set zdjh='" + SqlEscapeText(recordText) + "',qsrq='" + SqlEscapeText(date) + "' where wid='" +
           SqlEscapeText(wid) + "'";
}

int ArchiveKindOfFileType(int fileType) {
    switch (fileType) {
    case 1:
        return 3;
    case 2:
        return 2;
    case 3:
        return 4;
    // Covers type 0 as well as values outside the four boxes.
    default:
        return 1;
    }
}

bool UpdateRecord(CDataAccess& db, const std::string& wid, const std::string& recordText, const std::string& date) {
    return db.Execute(UpdateRecordStatement(wid, recordText, date));
}

} // namespace newarchive
