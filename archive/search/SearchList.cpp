/*
 * Fills and words the list of archives, for one person or for a full-text search. LoadResults
 * picks the statement by mode, reads the rows forward once and, for a real search, counts the hits
 * in each text as it passes. The Format functions then turn the rows and totals into marked-up
 * display text. An empty hit string is the signal between the two halves that nothing was counted.
 */
#include "archive/search/SearchList.h"

#include "common/db/CDataAccess.h"
#include "common/db/SqlText.h"
#include "common/text/CFuncString.h"
#include "platform/ui/core/WorkMonitor.h"

#include <cstdio>

namespace archive {

namespace {

// The ESCAPE clause belongs together with EscapeLikeText, which puts that same backslash before
// each wildcard. NR is selected here and not in the person statement, which has no use for the
// text.
constexpr const char* kSearchTemplate = "select b.MC, a.WJM,a.WID,a.RID,a.qsrq,a.zzrq,a.bz,a.zt,a.lx,a.nr\tFROM AD02 a "
                                        "INNER JOIN AD01 b ON a.RID = b.ID WHERE (a.NR LIKE '%#BZ#%' ESCAPE '\\')  "
                                        "order by a.qsrq desc";
constexpr const char* kPersonTemplate = "select b.MC, a.WJM,a.WID,a.RID,a.qsrq,a.zzrq,a.bz,a.zt,a.lx\tFROM AD02 a "
                                        "INNER JOIN AD01 b ON a.RID = b.ID WHERE (a.rid='#ID#')  order by a.wjm";

// Bytes outside A to Z pass unchanged, so multi-byte characters must match exactly.
char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The caller guarantees that at + word.size() does not exceed text.size(); there is no bounds
// check here.
bool MatchesAt(std::string_view text, std::size_t at, std::string_view word) {
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (AsciiLower(text[at + i]) != AsciiLower(word[i])) {
            return false;
        }
    }
    return true;
}

std::string Text(const ado::RecordsetPtr& rs, std::string_view column) {
    return CFuncString::VariantToString(rs->GetCollect(column));
}

} // namespace

std::string EscapeLikeText(std::string_view text, bool sqlServer) {
    const std::string quoted = SqlEscapeText(text);
    std::string out;
    out.reserve(quoted.size());
    for (char c : quoted) {
        // The backslash is escaped too, or one typed by the user would act as the escape
        // character. For example 50%_a becomes 50\%\_a. On SQL Server an open bracket would
        // otherwise start a character set.
        if (c == '\\' || c == '%' || c == '_' || (sqlServer && c == '[')) {
            out += '\\';
        }
        out += c;
    }
    return out;
}

std::string SearchStatement(std::string_view text, bool sqlServer) {
    return FillSqlTemplate(kSearchTemplate, {{"BZ", EscapeLikeText(text, sqlServer)}});
}

std::string PersonListStatement(const std::string& personId) {
    return FillSqlTemplate(kPersonTemplate, {{"ID", SqlEscapeText(personId)}});
}

bool IsLevelSearch(std::string_view text) {
    return text == "#1#" || text == "#2#" || text == "#3#";
}

long CountHits(std::string_view fullText, std::string_view text) {
    // An empty text would match everywhere without moving the position on, and the loop below
    // would not end.
    if (text.empty()) {
        return 0;
    }
    long hits = 0;
    std::size_t at = 0;
    // Written as a sum because the sizes are unsigned: subtracting a longer search text from a
    // shorter full text would wrap around.
    while (at + text.size() <= fullText.size()) {
        if (MatchesAt(fullText, at, text)) {
            ++hits;
            // Skipping the whole match keeps hits from overlapping: "aa" is found twice in "aaaa",
            // not three times.
            at += text.size();
        } else {
            ++at;
        }
    }
    return hits;
}

std::string ElapsedText(long long milliseconds) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3f", static_cast<double>(milliseconds) * 0.001);
    return CFuncString::TrimNumberZeros(buffer);
}

bool LoadResults(CDataAccess& db, ListMode mode, std::string_view searchText, const std::string& personId,
                 bool sqlServer, std::vector<SearchResult>& results, ui::WorkMonitor* monitor) {
    results.clear();
    const bool search = mode == ListMode::Search;
    // Every mode other than Search gets the person statement.
    const std::string sql = search ? SearchStatement(searchText, sqlServer) : PersonListStatement(personId);
    // The rows are taken as they are read: a search holds the text of one archive at a time.
    ado::RecordsetPtr rs = ado::Recordset::Create();
    if (!db.OpenRecordsetForward(sql, rs)) {
        return false;
    }
    // A level search carries a marker such as #1# instead of words, so counting it in the text
    // would mean nothing.
    const bool countHits = search && !IsLevelSearch(searchText);
    for (; !rs->IsEOF(); rs->MoveNext()) {
        SearchResult r;
        r.nLevel = CFuncString::StringToInt(Text(rs, "ZT"));
        r.nKind = CFuncString::StringToInt(Text(rs, "LX"));
        r.strMC = Text(rs, "MC");
        r.strWJM = Text(rs, "WJM");
        r.strWID = Text(rs, "WID");
        r.strQSRQ = Text(rs, "QSRQ");
        r.strZZRQ = Text(rs, "ZZRQ");
        r.strBZ = Text(rs, "BZ");
        r.strRID = Text(rs, "RID");
        if (countHits) {
            // A count of zero is stored as "0", which still shows in the row; only an uncounted
            // row leaves the string empty.
            r.strHits = std::to_string(CountHits(Text(rs, "NR"), searchText));
        }
        results.push_back(std::move(r));
        if (monitor != nullptr) {
            monitor->Tick();
        }
    }
    rs->Close();
    return true;
}

std::string FormatSearchSummary(const std::string& elapsed, std::size_t count) {
    return "用时:<font color='#ff0000' bold='1'>" + elapsed + "</font>秒 搜索到<font color='#ff0000' bold='1'>" +
           std::to_string(count) + "</font>个档案";
}

std::string FormatPersonSummary(const std::string& personName, std::size_t count) {
    return "<font color='#0000ff' bold='1'>" + personName + "</font> 共有 <font color='#ff0000' bold='1'>" +
           std::to_string(count) + "</font> 个档案";
}

// Search rows open with a line for the person and the hits, and the archive name follows on its
// own line. Blank forms stop after the name, since dates and remarks belong to stored records.
std::string FormatRowText(const SearchResult& row, ListMode mode) {
    std::string text;
    if (mode == ListMode::Search) {
        // A line too long for the list is cut at its end: the name leads, so that the count goes first.
        text += "姓名:<font color='#0000ff' bold='1' size='14'>" + row.strMC + "</font>";
        if (!row.strHits.empty()) {
            text += "  搜索到:<font color='#0000ff' bold='1' size='14'>" + row.strHits + "</font>处";
        }
    }
    if (!text.empty()) {
        text += "\n";
    }
    text += "档案:" + row.strWJM;
    if (mode != ListMode::BlankForm) {
        text += "\n建档日期:" + row.strQSRQ + "\n备注:" + row.strBZ;
    }
    return text;
}

} // namespace archive
