/*
 * Resets the shared archive record to its starting state and turns its owner node's person fields
 * into one AD01 update. PersonRowStatement builds the text and SavePersonRow runs it, so a caller
 * that stores the statement along with other work gets the same SQL. Both go through m_pOwnerNode,
 * which must point into the tree as it stands now.
 */
#include "org/context/CArchiveContext.h"

#include "common/db/CDataAccess.h"
#include "common/db/SqlText.h"
#include "org/tree/OrgNode.h"

namespace {
// Each #NAME# mark pairs with an entry of that name in PersonRowStatement, so a column added here
// needs its value there too. MC, PID, LX and XH are not set and keep what the row holds.
constexpr const char* kUpdatePerson =
    "update AD01 set BZ='#BZ#',DW='#DW#',ZW='#ZW#',ZWRQ='#ZWRQ#',JG='#JG#',ZZ='#ZZ#',DABH='#DABH#',XB='#XB#',"
    "ZT='#ZT#',XL='#XL#',ZZMM='#ZZMM#',MZ='#MZ#',ZJ='#ZJ#',CSRQ='#CSRQ#',CJGZSJ='#CJGZSJ#',SFZ='#SFZ#',"
    "LXDH='#LXDH#',SJ='#SJ#',YHM='#YHM#',YHMM='#YHMM#'  where ID='#ID#'";
} // namespace

CArchiveContext::CArchiveContext() {
    Clear();
}

void CArchiveContext::Clear() {
    m_nKind = kArchiveForm;
    m_pOwnerNode = nullptr;
    m_bReadingSource = 0;
    m_strSourceWid.clear();
    m_strRID.clear();
    m_strWJM.clear();
    m_strNR.clear();
    m_strZDJH.clear();
    m_strQSRQ.clear();
    m_strBZ.clear();
    m_strWID.clear();
    m_strTID.clear();
    m_strTCRC.clear();
    m_strNF.clear();
    m_strYJID = "0";
    m_strFS = "0";
    m_bFreshTemplate = 0;
}

bool CArchiveContext::SavePersonRow(CDataAccess& db) const {
    const std::string statement = PersonRowStatement();
    // Without an owner node the statement is empty and Execute is not reached, so that false comes
    // with no new error text in the database object.
    return !statement.empty() && db.Execute(statement);
}

std::string CArchiveContext::PersonRowStatement() const {
    if (m_pOwnerNode == nullptr) {
        return {};
    }
    // The fields are read at the time of the call; edits made to the node afterwards need a new
    // statement.
    const OrgNode& n = *m_pOwnerNode;
    // Values are person data typed by users: each is quoted, and the template is filled in one pass.
    const SqlTemplateValues values = {
        {"ID", SqlEscapeText(n.ID)},         {"BZ", SqlEscapeText(n.BZ)},     {"DW", SqlEscapeText(n.DW)},
        {"ZW", SqlEscapeText(n.ZW)},         {"ZWRQ", SqlEscapeText(n.ZWRQ)}, {"JG", SqlEscapeText(n.JG)},
        {"ZZ", SqlEscapeText(n.ZZ)},         {"DABH", SqlEscapeText(n.DABH)}, {"XB", SqlEscapeText(n.XB)},
        {"ZT", SqlEscapeText(n.ZT)},         {"XL", SqlEscapeText(n.XL)},     {"ZZMM", SqlEscapeText(n.ZZMM)},
        {"MZ", SqlEscapeText(n.MZ)},         {"ZJ", SqlEscapeText(n.ZJ)},     {"CSRQ", SqlEscapeText(n.CSRQ)},
        {"CJGZSJ", SqlEscapeText(n.CJGZSJ)}, {"SFZ", SqlEscapeText(n.SFZ)},   {"LXDH", SqlEscapeText(n.LXDH)},
        {"SJ", SqlEscapeText(n.SJ)},         {"YHM", SqlEscapeText(n.YHM)},   {"YHMM", SqlEscapeText(n.YHMM)},
    };
    return FillSqlTemplate(kUpdatePerson, values);
}
