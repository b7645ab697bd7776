/*
 * Turns column definitions into the schema statements of one database kind, and reads the names of
 * keys and default constraints from the database. BuildScript picks a builder by its mode; the
 * builders append to the caller's list and return a message, empty when there is nothing to
 * report. The statements are only collected here, so running them is left to the caller. The type
 * names come from one table, chosen by the database kind, and a kind without a column there has no
 * types at all.
 */
#include "common/db/CSchemaBuilder.h"

#include "common/db/CAdoDatabase.h"
#include "common/db/SqlText.h"
#include "common/text/CFuncString.h"

#include <cstdio>

namespace {

// The words between # signs are the places that FillSqlTemplate fills by name. The key form uses
// the table twice, so the key of table T1 is named PK_T1.
constexpr const char* kAddColumnForm = "alter table #table# add #column# #type# #null#";
constexpr const char* kCreateTableForm = "create table #table# (#columnlist#)";
constexpr const char* kPrimaryKeyForm = "alter table #table# add constraint PK_#table# primary key (#PKColumnList#)";
constexpr const char* kUnsupportedType = "数据库不支持的数据类型%s";

struct TypeRow {
    char code;
    const char* sqlServer;
    const char* oracle;
    const char* access;
};

// One row for each type code, with its name in each database. Only C takes a width, at its %d;
// GetTypeName looks for that mark to tell whether a width is to be written.
constexpr TypeRow kTypes[] = {
    {'C', "NVARCHAR(%d)", "VARCHAR2(%d)", "VARCHAR(%d)"},
    {'N', "INT", "INTEGER", "INT"},
    {'D', "DATETIME", "DATE", "DATE"},
    {'T', "TEXT", "CLOB", "MEMO"},
    {'B', "IMAGE", "BLOB", "IMAGE"},
    {'F', "FLOAT", "FLOAT", "DOUBLE"},
};

// The code is one letter of either case. Null for a longer or empty code, for a letter without a
// row, and for a kind without a column in the table, such as kDbJet or the -1 of a database whose
// kind is not set.
const char* TypeForm(int iDbType, const std::string& strCode) {
    if (strCode.size() != 1) {
        return nullptr;
    }
    char code = strCode[0];
    if (code >= 'a' && code <= 'z') {
        code = static_cast<char>(code - 'a' + 'A');
    }
    for (const TypeRow& row : kTypes) {
        if (row.code == code) {
            switch (iDbType) {
            case kDbSqlServer:
                return row.sqlServer;
            case kDbOracle:
                return row.oracle;
            case kDbAccessOdbc:
                return row.access;
            default:
                return nullptr;
            }
        }
    }
    return nullptr;
}

// The form is used as the format itself, so it must be one from kTypes with a single %d. With 20,
// "NVARCHAR(%d)" becomes "NVARCHAR(20)"; the longest form with the longest int stays well under 64
// bytes.
std::string WithWidth(const char* form, int nWidth) {
    char buf[64];
    std::snprintf(buf, sizeof buf, form, nWidth);
    return buf;
}

} // namespace

std::string CSchemaBuilder::GetAddColumnTemplate() {
    return kAddColumnForm;
}

// Empty when TypeForm knows no such type; BuildAddColumn relies on this to report the type instead
// of adding a statement. The width is ignored for forms without %d.
std::string CSchemaBuilder::GetTypeName(int iDbType, const std::string& strCode, int nWidth) {
    const char* form = TypeForm(iDbType, strCode);
    if (form == nullptr) {
        return {};
    }
    return std::string(form).find("%d") != std::string::npos ? WithWidth(form, nWidth) : std::string(form);
}

// The bare type name, cut at the bracket: C on Oracle gives "VARCHAR2" from "VARCHAR2(%d)", while
// N gives "INTEGER" whole.
std::string CSchemaBuilder::GetTypeCode(const std::string& strCode) const {
    const char* form = TypeForm(m_db.m_iDbType, strCode);
    if (form == nullptr) {
        return {};
    }
    std::string name = form;
    const std::size_t open = name.find('(');
    return open == std::string::npos ? name : name.substr(0, open);
}

// The expression for the current date in each dialect. BuildAddColumn asks for it only on SQL
// Server and Oracle, since it handles the Access kind before it looks at the type.
std::string CSchemaBuilder::GetNowFunction(int iDbType) {
    switch (iDbType) {
    case kDbSqlServer:
        return "getdate()";
    case kDbOracle:
        return "sysdate";
    case kDbAccessOdbc:
        return "date()";
    default:
        return {};
    }
}

// One entry of a create table's column list, such as "NAME NVARCHAR(20) not null". A new table has
// no rows to fill, so no default is written here, unlike in BuildAddColumn.
std::string CSchemaBuilder::BuildNullClause(const ColumnDef& def) const {
    std::string clause = def.strColumn + " " + GetTypeName(m_db.m_iDbType, def.strType, def.nWidth);
    if (!def.bNullable) {
        clause += " not null";
    }
    return clause;
}

std::string CSchemaBuilder::BuildScript(const ColumnDefs& defs, std::vector<std::string>& statements, int mode) {
    if (defs.empty()) {
        return {};
    }
    // Cleared only after the check for no definitions: an empty input leaves the caller's list as
    // it was, while an unknown mode hands it back empty.
    statements.clear();
    if (mode == kCreateTables) {
        return BuildCreateTable(defs, statements);
    }
    if (mode != kAddColumns && mode != kDropTables && mode != kDropColumns) {
        return {};
    }
    std::string messages;
    for (const ColumnDef& def : defs) {
        std::string message;
        if (mode == kAddColumns) {
            message = BuildAddColumn(def, statements);
        } else if (mode == kDropTables) {
            message = BuildDropTable(def, statements);
        } else {
            message = BuildDropColumn(def, statements);
        }
        // A definition that fails does not stop the others: its message goes on a line of its own
        // and the statements of the rest are still collected.
        if (!message.empty()) {
            messages += (messages.empty() ? "" : "\r\n") + message;
        }
    }
    return messages;
}

std::string CSchemaBuilder::BuildAddColumn(const ColumnDef& def, std::vector<std::string>& statements) {
    const std::string typeName = GetTypeName(m_db.m_iDbType, def.strType, def.nWidth);
    if (typeName.empty()) {
        char buf[256];
        std::snprintf(buf, sizeof buf, kUnsupportedType, def.strType.c_str());
        return buf;
    }
    std::string nullPart;
    if (def.bNullable) {
        nullPart.clear();
    } else if (m_db.m_iDbType == kDbAccessOdbc) {
        nullPart = "not null";
    } else if (def.strType == "C" || def.strType == "T") {
        nullPart = "default '' not null";
    } else if (def.strType == "N" || def.strType == "F") {
        // Rows already in the table need a value when a column that refuses null is added, so a
        // number brings 0. A column QTY of type N on SQL Server gives "alter table T1 add QTY INT
        // default 0 not null".
        nullPart = "default 0 not null";
    } else if (def.strType == "D") {
        nullPart = "default " + GetNowFunction(m_db.m_iDbType) + " not null";
    } else {
        nullPart = "not null";
    }
    statements.push_back(FillSqlTemplate(
        kAddColumnForm, {{"table", def.strTable}, {"column", def.strColumn}, {"type", typeName}, {"null", nullPart}}));
    return {};
}

std::string CSchemaBuilder::BuildCreateTable(const ColumnDefs& defs, std::vector<std::string>& statements) {
    if (defs.empty()) {
        return {};
    }
    std::string table = defs.front().strTable;
    std::string columns;
    std::string keys;
    // Writes out the group gathered so far. The create goes first because the key statement alters
    // the table it makes; a table without key columns gets no key statement.
    auto emit = [&] {
        statements.push_back(FillSqlTemplate(kCreateTableForm, {{"table", table}, {"columnlist", columns}}));
        if (!keys.empty()) {
            statements.push_back(FillSqlTemplate(kPrimaryKeyForm, {{"table", table}, {"PKColumnList", keys}}));
        }
    };
    for (std::size_t i = 0; i < defs.size(); ++i) {
        const ColumnDef& def = defs[i];
        if (i > 0 && def.strTable != table) {
            emit();
            table = def.strTable;
            columns.clear();
            keys.clear();
        }
        columns += (columns.empty() ? "" : ",") + BuildNullClause(def);
        if (def.bKey) {
            keys += (keys.empty() ? "" : ",") + def.strColumn;
        }
    }
    // The loop writes a group only when the next table begins, so the last one is written here.
    emit();
    return {};
}

// Looks only at the table name, and each definition gives a statement of its own, so a table
// belongs in the list once.
std::string CSchemaBuilder::BuildDropTable(const ColumnDef& def, std::vector<std::string>& statements) {
    statements.push_back("DROP TABLE " + def.strTable);
    return {};
}

std::string CSchemaBuilder::BuildDropColumn(const ColumnDef& def, std::vector<std::string>& statements) {
    statements.push_back("alter table " + def.strTable + " drop column " + def.strColumn);
    return {};
}

// A table has one primary key at most, so the present one is dropped before the wider one is
// added. The new column goes first: a key on A,B widened by C becomes "primary key(C,A,B)".
std::string CSchemaBuilder::BuildAddKeyColumn(const ColumnDef& def, std::vector<std::string>& statements) {
    std::string keyName;
    std::vector<std::string> keyColumns;
    const std::string result = GetPrimaryKey(m_db.m_iDbType, def.strTable, keyName, keyColumns);
    if (!keyName.empty()) {
        statements.push_back("alter table " + def.strTable + " drop constraint " + keyName);
    }
    std::string list = def.strColumn;
    for (const std::string& column : keyColumns) {
        list += "," + column;
    }
    statements.push_back("alter table " + def.strTable + " add constraint pk_" + def.strTable + " primary key(" + list +
                         ")");
    return result;
}

// Returns an empty text on success and the error text on failure. The columns are cleared at the
// start, but strKeyName is written only when a key row is found, so the caller should pass it
// empty. A kind without a branch here returns no columns and no error.
std::string CSchemaBuilder::GetPrimaryKey(int iDbType, const std::string& strTable, std::string& strKeyName,
                                          std::vector<std::string>& arrKeyColumns) {
    arrKeyColumns.clear();
    if (iDbType == kDbSqlServer || iDbType == kDbOracle) {
        // Both queries give the column name as field 0 and the key's name as field 1, which the
        // loop below relies on. Oracle keeps unquoted names in upper case, hence the UPPER.
        const char* form =
            iDbType == kDbSqlServer
                ? "select distinct a.name,x.name as pkName from syscolumns a,sysobjects x , sysindexes y, sysindexkeys "
                  "z "
                  "where x.Name=y.Name and z.ID=a.id and z.indid=y.indid and z.Colid=a.Colid and x.parent_obj = a.id "
                  "AND a.id=object_id(N'#table#')"
                : "select C.column_name, c.constraint_name from user_constraints t,user_cons_columns c where "
                  "t.table_name=UPPER('#table#') and t.constraint_name = c.constraint_name and t.constraint_type = 'P'";
        ado::RecordsetPtr rs = ado::Recordset::Create();
        if (!m_db.OpenRecordset(FillSqlTemplate(form, {{"table", SqlEscapeText(strTable)}}), rs)) {
            return m_db.m_strError;
        }
        bool first = true;
        for (; !rs->IsEOF(); rs->MoveNext()) {
            // There is one row for each key column and the key's name is repeated in them, so the
            // first row is enough for it.
            if (first) {
                strKeyName = CFuncString::VariantToString(rs->GetCollect(1L));
                first = false;
            }
            arrKeyColumns.push_back(CFuncString::VariantToString(rs->GetCollect(0L)));
        }
        rs->Close();
        return {};
    }
    if (iDbType == kDbAccessOdbc) {
        if (!m_db.m_pConnection) {
            m_db.m_strError = "错误原因:" + CAdoDatabase::ErrorCause(ado::Error(ado::kErrPointer, ""));
            return m_db.m_strError;
        }
        // The restrictions are catalogue, schema and table, in that order; the two empty values
        // leave the first two open.
        ado::RecordsetPtr rs =
            m_db.m_pConnection->OpenSchema(ado::adSchemaPrimaryKeys, {ado::Variant(), ado::Variant(), strTable});
        if (!rs) {
            m_db.m_strError = "错误原因:" + CAdoDatabase::ErrorCause(m_db.m_pConnection->GetLastError());
            return m_db.m_strError;
        }
        bool first = true;
        for (; !rs->IsEOF(); rs->MoveNext()) {
            if (first) {
                strKeyName = CFuncString::VariantToString(rs->GetCollect("PK_NAME"));
                first = false;
            }
            arrKeyColumns.push_back(CFuncString::VariantToString(rs->GetCollect("COLUMN_NAME")));
        }
        rs->Close();
        return {};
    }
    return {};
}

// SQL Server keeps a column's default as a constraint with a name of its own, and refuses to drop
// the column while that constraint stands. For other kinds nothing is read. strConstraint keeps
// what the caller put there when the column has no default, so it should come in empty.
std::string CSchemaBuilder::GetDefaultConstraintName(int iDbType, const std::string& strTable,
                                                     const std::string& strColumn, std::string& strConstraint) {
    if (iDbType != kDbSqlServer) {
        return {};
    }
    const std::string sql = FillSqlTemplate(
        "select d.name from syscolumns a join sysobjects b on a.id=b.id and a.name='#column#' and b.name='#table#' "
        "join syscomments c on a.cdefault=c.id join sysobjects d on c.id=d.id",
        {{"column", SqlEscapeText(strColumn)}, {"table", SqlEscapeText(strTable)}});
    ado::RecordsetPtr rs = ado::Recordset::Create();
    if (!m_db.OpenRecordset(sql, rs)) {
        return m_db.m_strError;
    }
    if (!rs->IsEOF()) {
        strConstraint = CFuncString::VariantToString(rs->GetCollect(0L));
    }
    rs->Close();
    return {};
}

std::string JoinQuotedList(const std::vector<std::string>& items) {
    return SqlQuotedList(items);
}
