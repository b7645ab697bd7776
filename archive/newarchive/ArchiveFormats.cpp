/*
 * Builds the SQL that keeps the at01 list of form names and runs it. The statement functions are
 * pure text builders apart from the new ids that StandingFormatStatements draws, so the jobs at
 * the end merely pair a builder with Execute or, where several statements belong together, with
 * ExecuteBatch. Rows are found by tid, grouped by lx (the kind) and placed by xh, which counts
 * from 1 within a kind.
 */
#include "archive/newarchive/ArchiveFormats.h"

#include "common/db/CDataAccess.h"
#include "common/db/SqlText.h"
#include "common/text/CFuncString.h"
#include "common/text/Identifiers.h"

namespace newarchive {

// The buttons do not follow the kind numbers: row 1 (DOC) gives 3 and row 2 (XLS) gives 2. A row
// outside 0 to 3, such as -1 for no selection, falls back to 1.
int KindOfFormatButton(int row) {
    constexpr int kinds[] = {1, 3, 2, 4};
    return row >= 0 && row < 4 ? kinds[row] : 1;
}

const std::vector<std::string>& FormatButtonCaptions() {
    static const std::vector<std::string> captions = {"1.JPG格式档案", "2.DOC格式档案", "3.XLS格式档案",
                                                      "4.PDF格式档案"};
    return captions;
}

std::string HighestOrderStatement(int kind) {
    return "select max(xh) from at01 where lx=" + std::to_string(kind);
}

// The template puts quotes around the texts but not around the numbers, so the texts must be
// escaped here before they are filled in.
std::string InsertFormatStatement(int order, const std::string& tid, const std::string& name, int kind) {
    return FillSqlTemplate("insert into at01 (xh,tid,tmc,qx,lx,tcrc) values (#xh#,'#tid#','#tmc#',#qx#,#lx#,'#tcrc#')",
                           {{"xh", std::to_string(order)},
                            {"tid", SqlEscapeText(tid)},
                            {"tmc", SqlEscapeText(name)},
                            {"qx", "0"},
                            {"lx", std::to_string(kind)},
                            {"tcrc", ""}});
}

std::string RenameFormatStatement(const std::string& tid, const std::string& name) {
    return "update at01 set tmc='" + SqlEscapeText(name) + "' where tid='" + SqlEscapeText(tid) + "'";
}

// The second statement blanks the tid of the archives that used the name, so that none points to a
// deleted row; the archives themselves stay.
std::vector<std::string> DeleteFormatStatements(const std::string& tid) {
    const std::string id = SqlEscapeText(tid);
    return {"delete from at01 where tid='" + id + "'", "update ad02 set tid=''  where tid='" + id + "'"};
}

// Each row moves by one place, which makes a swap when the two xh values are consecutive: moving
// the row at 3 up past its neighbour at 2 gives 3-1=2 and 2+1=3. The caller must pass the
// neighbour on the side that up names.
std::vector<std::string> MoveFormatStatements(const std::string& tid, const std::string& neighbourTid, bool up) {
    const char* own = up ? "xh-1" : "xh+1";
    const char* other = up ? "xh+1" : "xh-1";
    return {std::string("update at01 set xh=") + own + " where tid='" + SqlEscapeText(tid) + "'",
            std::string("update at01 set xh=") + other + " where tid='" + SqlEscapeText(neighbourTid) + "'"};
}

std::vector<std::string> StandingFormatStatements() {
    static constexpr const char* kStandingForms[] = {
        "领导干部任前党风廉政教育谈话记录",
        "党风廉政建设责任书",
        "领导干部个人有关事项报告表",
        "领导干部执行《廉政准则》情况自查表",
    };
    // The deletes stand first in the batch, since they go by kind and would otherwise take the new
    // rows too. Kind 4 is left as it is.
    std::vector<std::string> statements = {"delete from at01 where lx=1", "delete from at01 where lx=2",
                                           "delete from at01 where lx=3"};
    for (int kind = 1; kind <= 3; ++kind) {
        // Restarts for each kind, so the four names get xh 1 to 4 three times over: 12 inserts
        // after the 3 deletes.
        int order = 0;
        for (const char* form : kStandingForms) {
            statements.push_back(
                FillSqlTemplate("insert into at01 (xh,tid,tmc,qx,lx,tcrc) values (#xh#,'#tid#','#tmc#',0,#lx#,'')",
                                {{"xh", std::to_string(++order)},
                                 {"tid", SqlEscapeText(NewGuidString())},
                                 {"tmc", SqlEscapeText(form)},
                                 {"lx", std::to_string(kind)}}));
        }
    }
    return statements;
}

bool AddFormat(CDataAccess& db, int kind, const std::string& name) {
    // One past the kind's highest xh puts the new name last: a highest of 7 gives 8.
    const int order = CFuncString::StringToInt(db.QueryValue(HighestOrderStatement(kind))) + 1;
    return db.Execute(InsertFormatStatement(order, NewGuidString(), name, kind));
}

bool RenameFormat(CDataAccess& db, const std::string& tid, const std::string& name) {
    return db.Execute(RenameFormatStatement(tid, name));
}

bool DeleteFormat(CDataAccess& db, const std::string& tid, ui::WorkMonitor& monitor) {
    return db.ExecuteBatch(DeleteFormatStatements(tid), monitor);
}

bool MoveFormat(CDataAccess& db, const std::string& tid, const std::string& neighbourTid, bool up) {
    return db.ExecuteBatch(MoveFormatStatements(tid, neighbourTid, up));
}

bool RenewStandingFormats(CDataAccess& db) {
    return db.ExecuteBatch(StandingFormatStatements());
}

} // namespace newarchive
