/*
 * Builds and runs the SQL for AD01 rows, and looks up a record id in AD02. Texts are escaped and
 * numbers turned into text before FillSqlTemplate puts them into a template, while the look-ups
 * join escaped text straight into their select. The statement builders touch no database, so a
 * caller can gather their results; the other functions run at once on the connection passed in.
 */
#include "org/persons/PersonStore.h"

#include "common/db/CDataAccess.h"
#include "common/db/SqlText.h"
#include "common/text/CFuncString.h"
#include "org/persons/PersonColumns.h"

namespace persons {
namespace {

// #LX# and #XH# stand without quotes because they are filled from integers; the escaped texts need
// the quotes around their markers.
constexpr const char* kInsert =
    "insert into AD01 (PID,ID,MC,LX,BZ,DW,ZW,ZWRQ,JG,ZZ,XB,ZT,XL,ZZMM,MZ,ZJ,CSRQ,CJGZSJ,DABH,XH,SFZ,LXDH,SJ,YHM,YHMM) "
    "values ('#PID#','#ID#','#MC#',#LX#,'#BZ#','#DW#','#ZW#','#ZWRQ#','#JG#','#ZZ#','#XB#','#ZT#','#XL#','#ZZMM#',"
    "'#MZ#','#ZJ#','#CSRQ#','#CJGZSJ#','#DABH#',#XH#,'#SFZ#','#LXDH#','#SJ#','#YHM#','#YHMM#')";
constexpr const char* kUpdate =
    "update AD01 set MC='#MC#',BZ='#BZ#',DW='#DW#',ZW='#ZW#',ZWRQ='#ZWRQ#',JG='#JG#',ZZ='#ZZ#',DABH='#DABH#',"
    "XB='#XB#',ZT='#ZT#',XL='#XL#',ZZMM='#ZZMM#',MZ='#MZ#',ZJ='#ZJ#',CSRQ='#CSRQ#',CJGZSJ='#CJGZSJ#',SFZ='#SFZ#',"
    "LXDH='#LXDH#',SJ='#SJ#',YHM='#YHM#'";
// Starts with a comma because it continues the set list, so it must come after kUpdate and before
// kUpdateWhere.
constexpr const char* kUpdatePassword = ",YHMM='#YHMM#'";
// Without this condition the set list would apply to every row of AD01.
constexpr const char* kUpdateWhere = "  where ID='#ID#'";
constexpr const char* kInsertDepartment =
    "insert into AD01 (PID,ID,MC,LX,ZT,XH) values ('#PID#','#ID#','#MC#',0,'在职',#XH#)";

// One list serves both templates: the update has no marker for PID, LX or XH, and none for YHMM
// when the password is kept.
SqlTemplateValues TextValues(const OrgNode& node) {
    SqlTemplateValues values;
    for (const PersonColumn& column : PersonTextColumns()) {
        values.emplace_back(column.name, SqlEscapeText(node.*column.member));
    }
    values.emplace_back("ID", SqlEscapeText(node.ID));
    values.emplace_back("PID", SqlEscapeText(node.PID));
    values.emplace_back("LX", std::to_string(node.LX));
    values.emplace_back("XH", std::to_string(node.XH));
    return values;
}

// A count(*) gives one row even when nothing matches, so an empty recordset means Failed here, not
// No. The fixed text steps in when the database left no error text.
Lookup Count(CDataAccess& db, const std::string& sql, std::string& error) {
    ado::RecordsetPtr rs = ado::Recordset::Create();
    if (!db.OpenRecordset(sql, rs) || rs->IsEOF()) {
        error = db.m_strError.empty() ? std::string("错误原因:查询失败") : db.m_strError;
        return Lookup::Failed;
    }
    const int count = CFuncString::StringToInt(CFuncString::VariantToString(rs->GetCollect(0L)));
    rs->Close();
    return count > 0 ? Lookup::Yes : Lookup::No;
}

} // namespace

Lookup UserNameTaken(CDataAccess& db, const std::string& userName, const std::string& exceptId, std::string& error) {
    std::string sql = "select count(*) from ad01 where yhm='" + SqlEscapeText(userName) + "'";
    // With an id given, a person saved again under an unchanged user name does not clash with its
    // own row.
    if (!exceptId.empty()) {
        sql += " and id<>'" + SqlEscapeText(exceptId) + "'";
    }
    return Count(db, sql, error);
}

Lookup NameExists(CDataAccess& db, const std::string& name, std::string& error) {
    return Count(db, "select count(*) from ad01 where mc='" + SqlEscapeText(name) + "'", error);
}

std::string InsertStatement(const OrgNode& node) {
    return FillSqlTemplate(kInsert, TextValues(node));
}

std::string UpdateStatement(const OrgNode& node, bool keepPassword) {
    const std::string statement = std::string(kUpdate) + (keepPassword ? "" : kUpdatePassword) + kUpdateWhere;
    return FillSqlTemplate(statement, TextValues(node));
}

bool InsertPerson(CDataAccess& db, const OrgNode& node) {
    return db.ExecuteBatch({InsertStatement(node)});
}

bool UpdatePerson(CDataAccess& db, const OrgNode& node, bool keepPassword) {
    return db.ExecuteBatch({UpdateStatement(node, keepPassword)});
}

std::string InsertDepartmentStatement(const std::string& parentId, const std::string& id, const std::string& name,
                                      int order) {
    return FillSqlTemplate(kInsertDepartment, {{"PID", SqlEscapeText(parentId)},
                                               {"ID", SqlEscapeText(id)},
                                               {"MC", SqlEscapeText(name)},
                                               {"XH", std::to_string(order)}});
}

bool MoveNode(CDataAccess& db, const std::string& id, const std::string& parentId, int order, std::string& error) {
    // The value names are in lower case to match the markers of this template.
    const std::string sql =
        FillSqlTemplate("update ad01 set pid='#pid#',xh=#xh# where id='#id#'",
                        {{"pid", SqlEscapeText(parentId)}, {"xh", std::to_string(order)}, {"id", SqlEscapeText(id)}});
    if (!db.Execute(sql)) {
        error = db.m_strError;
        return false;
    }
    return true;
}

bool UnitRecordId(CDataAccess& db, const std::string& unitId, const std::string& templateId, std::string& wid,
                  std::string& error) {
    ado::RecordsetPtr rs = ado::Recordset::Create();
    const std::string sql =
        "select wid from ad02 where rid='" + SqlEscapeText(unitId) + "' and tid='" + SqlEscapeText(templateId) + "'";
    if (!db.OpenRecordset(sql, rs)) {
        error = db.m_strError;
        return false;
    }
    // Finding no row is a valid answer: wid becomes empty and the result is true. After a failed
    // query wid keeps what the caller had in it.
    wid = rs->IsEOF() ? std::string() : CFuncString::VariantToString(rs->GetCollect(0L));
    rs->Close();
    return true;
}

} // namespace persons
