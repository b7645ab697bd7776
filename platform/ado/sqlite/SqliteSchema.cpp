#include "platform/ado/sqlite/SqliteBackend.h"

#include "platform/ado/core/Constants.h"
#include "platform/ado/core/DataTypes.h"
#include "platform/ado/sql/SqlLexer.h"
#include "platform/ado/sqlite/InternalScope.h"
#include "platform/ado/sqlite/JetTypes.h"
#include "platform/ado/sqlite/Quoting.h"

#include <algorithm>
#include <optional>

// The catalogue of the file: schema rowsets and keys read from it, and the ALTER TABLE forms SQLite
// lacks, carried out by rebuilding a table under its changed definition.
namespace ado::sqlite {

using detail::ColumnInfo;
using detail::ResultTable;

namespace {

// Columns start out as text; integerColumns holds zero-based positions in names, which are not
// checked and must be in range. In the columns rowset {4, 8, 9} makes ORDINAL_POSITION, DATA_TYPE
// and CHARACTER_MAXIMUM_LENGTH integers.
ResultTable MakeTable(const std::vector<std::string>& names, const std::vector<std::size_t>& integerColumns = {}) {
    ResultTable r;
    r.hasRows = true;
    std::vector<ColumnInfo> columns;
    for (const std::string& n : names) {
        ColumnInfo c;
        c.name = n;
        c.type = adVarWChar;
        c.definedSize = 128;
        columns.push_back(c);
    }
    for (std::size_t i : integerColumns) {
        columns[i].type = adInteger;
    }
    r.SetColumns(std::move(columns));
    return r;
}

// Nothing marks the end of a row here, so the row must bring exactly one value for each column, in
// column order; one too few would shift the cells that follow.
void AddRow(ResultTable& r, std::vector<Variant> row) {
    for (Variant& v : row) {
        r.cells.Push(std::move(v));
    }
}

// A restriction of a schema rowset: empty or null means none.
bool Matches(const std::vector<Variant>& restrictions, std::size_t index, std::string_view value) {
    // Callers may pass fewer restrictions than the rowset knows; a position past the end restricts
    // nothing.
    if (index >= restrictions.size() || restrictions[index].IsNull()) {
        return true;
    }
    std::optional<std::string> r = restrictions[index].ToText();
    return !r || r->empty() || sql::EqualsNoCase(*r, value);
}

// The elements (column definitions and table constraints) of a CREATE TABLE text, with what stands
// before the first and after the last.
struct CreateParts {
    std::string head;
    std::vector<std::string> elements;
    std::string tail;
};

// Blanks stay in the pieces, so the text can be put together again. "CREATE TABLE t (a INT, b
// DECIMAL(5,2)) STRICT" gives the head "CREATE TABLE t ", the elements "a INT" and " b
// DECIMAL(5,2)", and the tail " STRICT". The outer parentheses and the commas between elements are
// left out and must be added back.
CreateParts SplitCreate(const std::string& createSql) {
    const sql::Tokens t = sql::Lex(createSql);
    CreateParts parts;
    std::size_t i = 0;
    while (i < t.size() && !t[i].IsSymbol("(")) {
        parts.head += t[i++].text;
    }
    int depth = 0;
    std::string current;
    for (; i < t.size(); ++i) {
        if (t[i].IsSymbol("(")) {
            if (depth++ == 0) {
                continue;
            }
        } else if (t[i].IsSymbol(")")) {
            if (--depth == 0) {
                parts.elements.push_back(current);
                ++i;
                // What follows the matching parenthesis, such as WITHOUT ROWID, belongs to the
                // table and becomes the tail.
                break;
            }
        } else if (depth == 1 && t[i].IsSymbol(",")) {
            parts.elements.push_back(current);
            current.clear();
            continue;
        }
        current += t[i].text;
    }
    for (; i < t.size(); ++i) {
        parts.tail += t[i].text;
    }
    return parts;
}

sql::Tokens SigOf(const std::string& text) {
    return sql::Significant(sql::Lex(text));
}

// The first significant word decides, since a column definition begins with the column's name.
bool IsTableConstraint(const std::string& element) {
    const sql::Tokens s = SigOf(element);
    return !s.empty() && (s[0].IsWord("CONSTRAINT") || s[0].IsWord("PRIMARY") || s[0].IsWord("UNIQUE") ||
                          s[0].IsWord("FOREIGN") || s[0].IsWord("CHECK"));
}

// Gives the first token's name, which for a table constraint would be a keyword; callers rule
// those out with IsTableConstraint first.
std::string ElementColumn(const std::string& element) {
    const sql::Tokens s = SigOf(element);
    return s.empty() ? std::string() : s[0].Name();
}

// Removes a column from the column list of a table constraint; empty when none is left.
std::string WithoutColumn(const std::string& element, std::string_view column, bool& emptied) {
    // Taking a out of "CONSTRAINT k UNIQUE (a, b DESC)" gives "CONSTRAINT k UNIQUE (b)": the names
    // that stay are listed afresh, without their ASC or DESC. If a were the sole column, emptied
    // would be set and the caller would drop the constraint.
    const sql::Tokens t = sql::Lex(element);
    std::vector<std::string> kept;
    std::string head;
    std::string tail;
    std::size_t i = 0;
    while (i < t.size() && !t[i].IsSymbol("(")) {
        head += t[i++].text;
    }
    // Steps over the opening parenthesis, which the return adds again. The closing one is still in
    // the tail, so it is not added there.
    ++i;
    for (; i < t.size() && !t[i].IsSymbol(")"); ++i) {
        if ((t[i].Is(sql::Token::Kind::Word) || t[i].Is(sql::Token::Kind::Quoted)) &&
            !sql::EqualsNoCase(t[i].Name(), column) && !t[i].IsWord("ASC") && !t[i].IsWord("DESC")) {
            kept.push_back(t[i].text);
        }
    }
    for (; i < t.size(); ++i) {
        tail += t[i].text;
    }
    emptied = kept.empty();
    std::string list;
    for (const std::string& k : kept) {
        list += (list.empty() ? "" : ",") + k;
    }
    return head + "(" + list + tail;
}

// The SQL literal that fills a new NOT NULL column in the rows already there. Types that are
// neither text, date nor binary get 0.
std::string DefaultFor(const std::string& sqliteType) {
    const FieldType ft = FieldTypeOfDeclared(sqliteType);
    if (IsTextType(ft.type)) {
        return "''";
    }
    if (IsDateType(ft.type)) {
        // Day zero of the OLE Automation dates that ADO and Access use.
        return "'1899-12-30'";
    }
    if (IsBinaryType(ft.type)) {
        return "x''";
    }
    return "0";
}

// The definition text without PRIMARY KEY and UNIQUE, which SQLite refuses in an added column.
std::string WithoutKeyWords(const std::string& text) {
    const sql::Tokens t = sql::Lex(text);
    std::string out;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].IsWord("UNIQUE")) {
            continue;
        }
        // PRIMARY goes only together with a KEY after it, blanks between them included. "id
        // INTEGER PRIMARY KEY NOT NULL" becomes "id INTEGER  NOT NULL", with both surrounding
        // blanks left in place.
        if (t[i].IsWord("PRIMARY")) {
            std::size_t k = i + 1;
            while (k < t.size() && t[k].Is(sql::Token::Kind::Blank)) {
                ++k;
            }
            if (k < t.size() && t[k].IsWord("KEY")) {
                i = k;
                continue;
            }
        }
        out += t[i].text;
    }
    return out;
}

} // namespace

// Turns a name in any ASCII case into the spelling the file holds, or raises when there is no such
// table. Other queries here compare names with a plain =, which minds case, so methods that take a
// user's name call this first.
std::string SqliteBackend::StoredTableName(const std::string& table) {
    InternalScope internal(*this);
    const auto rows =
        m_db.Rows("SELECT name FROM sqlite_master WHERE type='table' AND name=" + QuoteText(table) + " COLLATE NOCASE");
    if (rows.empty()) {
        Raise(kErrInCommand, "Microsoft Jet 数据库引擎找不到输入表或查询 '" + table +
                                 "'。确定它是否存在，以及它的名称的拼写是否正确。");
    }
    return rows[0][0];
}

std::vector<std::string> SqliteBackend::TableColumns(const std::string& table) {
    InternalScope internal(*this);
    std::vector<std::string> names;
    for (const auto& row : m_db.Rows("SELECT name FROM pragma_table_info(" + QuoteText(table) + ")")) {
        names.push_back(row[0]);
    }
    return names;
}

// Looks in the table's definition first, then among its indexes; columns stays empty when there is
// no key. The table name must be in its stored spelling, because sqlite_master is searched with an
// exact comparison.
SqliteBackend::PrimaryKey SqliteBackend::FindPrimaryKey(const std::string& table) {
    InternalScope internal(*this);
    PrimaryKey key;
    // pk is a column's place within the key, counted from 1, and 0 outside it. Ordering by it
    // gives b, a for PRIMARY KEY (b, a), whatever the order in the table.
    const auto cols = m_db.Rows("SELECT name FROM pragma_table_info(" + QuoteText(table) + ") WHERE pk>0 ORDER BY pk");
    if (!cols.empty()) {
        for (const auto& row : cols) {
            key.columns.push_back(row[0]);
        }
        // The name of a key that was given none; a CONSTRAINT element with a PRIMARY KEY replaces
        // it below.
        key.name = "PrimaryKey";
        const auto create = m_db.Rows("SELECT sql FROM sqlite_master WHERE type='table' AND name=" + QuoteText(table));
        if (!create.empty()) {
            for (const std::string& element : SplitCreate(create[0][0]).elements) {
                const sql::Tokens s = SigOf(element);
                // The tokens are CONSTRAINT, the name, PRIMARY, so the name is at 1; the size test
                // guards the access to s[2].
                if (s.size() > 2 && s[0].IsWord("CONSTRAINT") && s[2].IsWord("PRIMARY")) {
                    key.name = s[1].Name();
                }
            }
        }
        return key;
    }
    const auto indexes =
        m_db.Rows("SELECT name, sql FROM sqlite_master WHERE type='index' AND tbl_name=" + QuoteText(table) +
                  " AND sql IS NOT NULL");
    for (const auto& idx : indexes) {
        // SQLite keeps the text of CREATE INDEX as it was written, so the marker AddConstraint put
        // in is still there to be found. Indexes SQLite made itself have no text and were left out
        // by the query.
        if (idx[1].find(kPrimaryKeyMarker) != std::string::npos) {
            key.name = idx[0];
            for (const auto& row :
                 m_db.Rows("SELECT name FROM pragma_index_info(" + QuoteText(idx[0]) + ") ORDER BY seqno")) {
                key.columns.push_back(row[0]);
            }
            return key;
        }
    }
    return key;
}

// The columns that tell one row from another: the primary key, or else the first unique index that
// lists any columns. An empty result means the table has neither.
std::vector<std::string> SqliteBackend::KeyColumns(const std::string& table) {
    const std::string stored = StoredTableName(table);
    PrimaryKey pk = FindPrimaryKey(stored);
    if (!pk.columns.empty()) {
        return pk.columns;
    }
    InternalScope internal(*this);
    for (const auto& idx :
         m_db.Rows("SELECT name FROM pragma_index_list(" + QuoteText(stored) + ") WHERE \"unique\"=1")) {
        std::vector<std::string> cols;
        for (const auto& row :
             m_db.Rows("SELECT name FROM pragma_index_info(" + QuoteText(idx[0]) + ") ORDER BY seqno")) {
            cols.push_back(row[0]);
        }
        if (!cols.empty()) {
            return cols;
        }
    }
    return {};
}

// Each rowset begins with MakeTable, and the AddRow calls must follow its column order.
// Restrictions are matched by position, and the positions differ between the rowsets.
ResultTable SqliteBackend::Schema(long schema, const std::vector<Variant>& restrictions) {
    InternalScope internal(*this);
    ResultTable r;
    const auto tables = m_db.Rows("SELECT name, type FROM sqlite_master WHERE type IN ('table','view') "
                                  "ORDER BY type, name COLLATE NOCASE");
    auto tableType = [](const std::vector<std::string>& row) {
        if (row[1] == "view") {
            return std::string("VIEW");
        }
        // rfind with a start of 0 can match only at the beginning, so this tests for the prefix
        // SQLite reserves for its own tables.
        return row[0].rfind("sqlite_", 0) == 0 ? std::string("SYSTEM TABLE") : std::string("TABLE");
    };
    if (schema == adSchemaTables) {
        r = MakeTable({"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "TABLE_TYPE", "TABLE_GUID", "DESCRIPTION"});
        for (const auto& row : tables) {
            const std::string type = tableType(row);
            if (Matches(restrictions, 2, row[0]) && Matches(restrictions, 3, type)) {
                AddRow(r, {Variant(), Variant(), Variant(row[0]), Variant(type), Variant(), Variant()});
            }
        }
        return r;
    }
    if (schema == adSchemaColumns) {
        r = MakeTable({"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "COLUMN_NAME", "ORDINAL_POSITION",
                       "COLUMN_HASDEFAULT", "COLUMN_DEFAULT", "IS_NULLABLE", "DATA_TYPE", "CHARACTER_MAXIMUM_LENGTH"},
                      {4, 8, 9});
        for (const auto& table : tables) {
            if (!Matches(restrictions, 2, table[0])) {
                continue;
            }
            const auto cols = m_db.Rows("SELECT cid, name, type, \"notnull\", dflt_value FROM pragma_table_info(" +
                                        QuoteText(table[0]) + ") ORDER BY cid");
            for (const auto& c : cols) {
                if (!Matches(restrictions, 3, c[1])) {
                    continue;
                }
                // cid counts from 0 and ORDINAL_POSITION from 1. Rows gives a missing default as
                // an empty text, while a default of '' arrives as its two quotes and so counts as
                // present. IS_NULLABLE is the reverse of notnull.
                const FieldType ft = FieldTypeOfDeclared(c[2]);
                AddRow(r, {Variant(), Variant(), Variant(table[0]), Variant(c[1]), Variant(std::stoi(c[0]) + 1),
                           Variant(c[4].empty() ? 0 : 1), c[4].empty() ? Variant() : Variant(c[4]),
                           Variant(c[3] == "1" ? 0 : 1), Variant(ft.type),
                           IsTextType(ft.type) ? Variant(ft.definedSize) : Variant()});
            }
        }
        return r;
    }
    if (schema == adSchemaPrimaryKeys) {
        r = MakeTable({"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "COLUMN_NAME", "ORDINAL", "PK_NAME"}, {4});
        for (const auto& table : tables) {
            if (table[1] != "table" || !Matches(restrictions, 2, table[0])) {
                continue;
            }
            // A key over two columns gives two rows with ORDINAL 1 and 2 and the same PK_NAME; a
            // table without a key gives none.
            const PrimaryKey pk = FindPrimaryKey(table[0]);
            for (std::size_t i = 0; i < pk.columns.size(); ++i) {
                AddRow(r, {Variant(), Variant(), Variant(table[0]), Variant(pk.columns[i]),
                           Variant(static_cast<long>(i + 1)), Variant(pk.name)});
            }
        }
        return r;
    }
    if (schema == adSchemaIndexes) {
        r = MakeTable({"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "INDEX_NAME", "PRIMARY_KEY", "UNIQUE",
                       "ORDINAL_POSITION", "COLUMN_NAME"},
                      {4, 5, 6});
        for (const auto& table : tables) {
            // For indexes the restriction at 2 is the index name and the one at 4 the table name,
            // unlike the order of the rowset's own columns.
            if (table[1] != "table" || !Matches(restrictions, 4, table[0])) {
                continue;
            }
            const PrimaryKey pk = FindPrimaryKey(table[0]);
            // An INTEGER PRIMARY KEY column is the rowid itself and has no index, so such a key
            // does not appear among these rows.
            for (const auto& idx :
                 m_db.Rows("SELECT name, \"unique\" FROM pragma_index_list(" + QuoteText(table[0]) + ")")) {
                if (!Matches(restrictions, 2, idx[0])) {
                    continue;
                }
                const bool primary = sql::EqualsNoCase(idx[0], pk.name) || idx[0].rfind("sqlite_autoindex", 0) == 0;
                const auto cols =
                    m_db.Rows("SELECT name FROM pragma_index_info(" + QuoteText(idx[0]) + ") ORDER BY seqno");
                // One row for each column of the index: an index over a and b gives a row for a at
                // position 1 and one for b at position 2.
                for (std::size_t i = 0; i < cols.size(); ++i) {
                    AddRow(r, {Variant(), Variant(), Variant(table[0]), Variant(idx[0]), Variant(primary ? 1 : 0),
                               Variant(idx[1] == "1" ? 1 : 0), Variant(static_cast<long>(i + 1)), Variant(cols[i][0])});
                }
            }
        }
        return r;
    }
    RaiseCode(kErrFeatureNotAvailable);
}

// The methods called from here rely on this scope and savepoint: they work in several steps and
// undo nothing themselves. None and Invalid change nothing.
void SqliteBackend::RunAlter(const AlterTable& alter) {
    InternalScope internal(*this);
    // One unit: a failure in a later step leaves the table as it was.
    m_db.Exec("SAVEPOINT velm_alter");
    try {
        switch (alter.op) {
        case AlterTable::Op::AddColumn:
            AddColumn(alter);
            break;
        case AlterTable::Op::AddConstraint:
            AddConstraint(alter);
            break;
        case AlterTable::Op::AlterColumn:
            AlterColumn(alter);
            break;
        case AlterTable::Op::DropColumn:
            DropColumn(alter);
            break;
        case AlterTable::Op::DropConstraint:
            DropConstraint(alter);
            break;
        case AlterTable::Op::None:
        case AlterTable::Op::Invalid:
            break;
        }
    } catch (...) {
        // ROLLBACK TO undoes the work but keeps the savepoint open; the RELEASE after it removes
        // the savepoint, so that no transaction stays behind. The error then goes on to the
        // caller.
        m_db.Exec("ROLLBACK TO velm_alter");
        m_db.Exec("RELEASE velm_alter");
        throw;
    }
    m_db.Exec("RELEASE velm_alter");
}

// The column is added first without its key words, and the key or uniqueness follows as an index
// through AddConstraint.
void SqliteBackend::AddColumn(const AlterTable& alter) {
    const std::string table = StoredTableName(alter.table);
    if (ContainsNoCase(TableColumns(table), alter.column.name)) {
        Raise(kErrInCommand, "字段 '" + alter.column.name + "' 已在表 '" + table + "' 中定义。");
    }
    std::string def = WithoutKeyWords(alter.column.text);
    if (alter.column.notNull && !alter.column.hasDefault) {
        // SQLite adds a NOT NULL column only with a default for the rows already there.
        def += " DEFAULT " + DefaultFor(alter.column.sqliteType);
    }
    m_db.Exec("ALTER TABLE " + QuoteName(table) + " ADD COLUMN " + def);
    if (alter.column.primaryKey || alter.column.unique) {
        AlterTable key;
        key.table = table;
        key.primaryKey = alter.column.primaryKey;
        // For table T and column C the names are PK_T and UQ_T_C. A column marked both primary and
        // unique gets just the primary index, which is unique already.
        key.constraintName = alter.column.primaryKey ? "PK_" + table : "UQ_" + table + "_" + alter.column.name;
        key.keyColumns = {alter.column.name};
        // A constant default is the same in the rows already there, so with two or more of them
        // the unique index fails, and RunAlter takes the new column away again.
        AddConstraint(key);
    }
}

// Keys and unique constraints become unique indexes, which SQLite can add without rebuilding the
// table.
void SqliteBackend::AddConstraint(const AlterTable& alter) {
    const std::string table = StoredTableName(alter.table);
    if (alter.primaryKey && !FindPrimaryKey(table).columns.empty()) {
        Raise(kErrInCommand, "表 '" + table + "' 已经有主关键字。");
    }
    // The columns are checked before the index is made, so the error names the field that is not
    // there.
    const std::vector<std::string> existing = TableColumns(table);
    for (const std::string& c : alter.keyColumns) {
        if (!ContainsNoCase(existing, c)) {
            Raise(kErrInCommand, "在表 '" + table + "' 中找不到字段 '" + c + "'。");
        }
    }
    // The marker is the one trace that makes this index the primary key for FindPrimaryKey;
    // without it the table would seem to have no key. Values already repeated in the columns make
    // the statement fail.
    m_db.Exec("CREATE UNIQUE INDEX " + QuoteName(alter.constraintName) +
              (alter.primaryKey ? std::string(" ") + kPrimaryKeyMarker : std::string()) + " ON " + QuoteName(table) +
              " (" + ColumnList(alter.keyColumns) + ")");
}

void SqliteBackend::AlterColumn(const AlterTable& alter) {
    const std::string table = StoredTableName(alter.table);
    if (!ContainsNoCase(TableColumns(table), alter.column.name)) {
        Raise(kErrInCommand, "在表 '" + table + "' 中找不到字段 '" + alter.column.name + "'。");
    }
    // The new text takes the place of the whole definition, so a NOT NULL or DEFAULT it does not
    // repeat is gone. Table constraints are passed over, and the rows are carried across by
    // RebuildTable.
    RebuildTable(table, [&](std::vector<std::string>& elements) {
        for (std::string& e : elements) {
            if (!IsTableConstraint(e) && sql::EqualsNoCase(ElementColumn(e), alter.column.name)) {
                e = " " + alter.column.text;
            }
        }
    });
}

void SqliteBackend::DropColumn(const AlterTable& alter) {
    const std::string table = StoredTableName(alter.table);
    if (!ContainsNoCase(TableColumns(table), alter.columnName)) {
        Raise(kErrInCommand, "在表 '" + table + "' 中找不到字段 '" + alter.columnName + "'。");
    }
    // Indexes go before their column, as Access requires them gone first.
    const auto indexes = m_db.Rows(
        "SELECT name FROM sqlite_master WHERE type='index' AND tbl_name=" + QuoteText(table) + " AND sql IS NOT NULL");
    // An index goes entirely even when it has other columns too. Rows returns finished lists, so
    // no query is still reading the index when it is dropped.
    for (const auto& idx : indexes) {
        for (const auto& col : m_db.Rows("SELECT name FROM pragma_index_info(" + QuoteText(idx[0]) + ")")) {
            if (sql::EqualsNoCase(col[0], alter.columnName)) {
                m_db.Exec("DROP INDEX " + QuoteName(idx[0]));
                break;
            }
        }
    }
    // SQLite's own DROP COLUMN is tried first, as it spares the rebuild. A statement that fails
    // undoes its own changes, so the rebuild starts from the table as it was.
    try {
        m_db.Exec("ALTER TABLE " + QuoteName(table) + " DROP COLUMN " + QuoteName(alter.columnName));
        return;
    } catch (const Error&) {
        // A column inside a constraint of the table's own definition: rebuild without it.
    }
    RebuildTable(table, [&](std::vector<std::string>& elements) {
        std::vector<std::string> kept;
        for (const std::string& e : elements) {
            if (IsTableConstraint(e)) {
                const sql::Tokens s = SigOf(e);
                // Only key and unique constraints are shortened. From (a, b, UNIQUE (a, b))
                // dropping b leaves UNIQUE (a), and rows that repeat a value of a then make the
                // copy fail. CHECK and FOREIGN KEY constraints stay as written.
                const bool keyed = std::any_of(
                    s.begin(), s.end(), [](const sql::Token& t) { return t.IsWord("PRIMARY") || t.IsWord("UNIQUE"); });
                bool emptied = false;
                const std::string reduced = keyed ? WithoutColumn(e, alter.columnName, emptied) : e;
                // A constraint on the dropped column alone has nothing left to constrain and goes
                // with it.
                if (!emptied) {
                    kept.push_back(reduced);
                }
            } else if (!sql::EqualsNoCase(ElementColumn(e), alter.columnName)) {
                kept.push_back(e);
            }
        }
        elements = kept;
    });
}

// A constraint made by AddConstraint is an index and is simply dropped. Otherwise the name is
// looked for in the table's definition, which takes a rebuild.
void SqliteBackend::DropConstraint(const AlterTable& alter) {
    const std::string table = StoredTableName(alter.table);
    const auto indexes =
        m_db.Rows("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name=" + QuoteText(table) +
                  " AND sql IS NOT NULL AND name=" + QuoteText(alter.constraintName) + " COLLATE NOCASE");
    if (!indexes.empty()) {
        m_db.Exec("DROP INDEX " + QuoteName(indexes[0][0]));
        return;
    }
    // Read before the rebuild, because the callback compares against its name. A key without a
    // name of its own answers to "PrimaryKey".
    const PrimaryKey pk = FindPrimaryKey(table);
    bool found = false;
    RebuildTable(table, [&](std::vector<std::string>& elements) {
        std::vector<std::string> kept;
        for (const std::string& e : elements) {
            const sql::Tokens s = SigOf(e);
            if (s.size() > 1 && s[0].IsWord("CONSTRAINT") && sql::EqualsNoCase(s[1].Name(), alter.constraintName)) {
                found = true;
                continue;
            }
            // The key stands inside a column definition: the column has to stay, so its text is
            // kept without the key words. "id INTEGER PRIMARY KEY" leaves "id INTEGER ".
            if (!IsTableConstraint(e) && sql::EqualsNoCase(pk.name, alter.constraintName) &&
                std::any_of(s.begin(), s.end(), [](const sql::Token& t) { return t.IsWord("PRIMARY"); })) {
                found = true;
                kept.push_back(WithoutKeyWords(e));
                continue;
            }
            // A table constraint PRIMARY KEY (...) without a name goes whole. s[0] exists here,
            // since IsTableConstraint is false for an element without tokens.
            if (IsTableConstraint(e) && s[0].IsWord("PRIMARY") && sql::EqualsNoCase(pk.name, alter.constraintName)) {
                found = true;
                continue;
            }
            kept.push_back(e);
        }
        elements = kept;
    });
    // When nothing matched, the elements were unchanged and RebuildTable returned early, so the
    // error comes with the table untouched.
    if (!found) {
        Raise(kErrInCommand, "'" + alter.constraintName + "' 不是该表中的索引。");
    }
}

// Makes a new table from the edited definition, copies the rows, drops the old table and gives the
// new one its name. It needs the stored spelling of the name and a savepoint opened by the caller,
// as a failure midway would otherwise leave the steps already done.
void SqliteBackend::RebuildTable(const std::string& table, const std::function<void(std::vector<std::string>&)>& edit) {
    const auto create = m_db.Rows("SELECT sql FROM sqlite_master WHERE type='table' AND name=" + QuoteText(table));
    if (create.empty()) {
        Raise(kErrInCommand, "找不到表 '" + table + "'。");
    }
    CreateParts parts = SplitCreate(create[0][0]);
    const std::vector<std::string> before = parts.elements;
    edit(parts.elements);
    // Compared before the collations are replaced: an edit that changes nothing costs no rebuild,
    // and older collations then stay.
    if (parts.elements == before) {
        return;
    }
    // A rebuilt table leaves the collations of earlier builds behind.
    for (std::string& e : parts.elements) {
        e = WithBuiltInCollations(e);
    }
    // Read now, because DROP TABLE takes the indexes and their texts with it.
    const auto indexSql = m_db.Rows(
        "SELECT sql FROM sqlite_master WHERE type='index' AND tbl_name=" + QuoteText(table) + " AND sql IS NOT NULL");
    const std::string temp = "velm_rebuild_" + table;
    std::string elements;
    for (const std::string& e : parts.elements) {
        elements += (elements.empty() ? "" : ",") + e;
    }
    // The head of the old text is not used, since it holds the old name; the tail carries over
    // options such as WITHOUT ROWID.
    m_db.Exec("CREATE TABLE " + QuoteName(temp) + " (" + elements + ")" + parts.tail);
    // Columns are matched by name, not by position. From (a, b, c) to (a, c) the columns a and c
    // are copied; a column found just in the new table would get its default.
    std::vector<std::string> shared;
    const std::vector<std::string> oldColumns = TableColumns(table);
    for (const std::string& c : TableColumns(temp)) {
        if (ContainsNoCase(oldColumns, c)) {
            shared.push_back(c);
        }
    }
    const std::string list = ColumnList(shared);
    // The new definition's constraints are checked here against the old rows, and a row that
    // breaks one ends the rebuild with an error.
    m_db.Exec("INSERT INTO " + QuoteName(temp) + " (" + list + ") SELECT " + list + " FROM " + QuoteName(table));
    // The old table must be gone before the rename, because the new one takes its name.
    m_db.Exec("DROP TABLE " + QuoteName(table));
    m_db.Exec("ALTER TABLE " + QuoteName(temp) + " RENAME TO " + QuoteName(table));
    // An index on a column that is no longer there would fail here, which is why DropColumn
    // removes such indexes beforehand.
    for (const auto& row : indexSql) {
        m_db.Exec(WithBuiltInCollations(row[0]));
    }
}

// Finds the tables and indexes whose stored text names the backend's own collations and writes
// them anew with SQLite's built-in ones. A second run finds nothing and changes nothing.
void SqliteBackend::UpgradeFileFormat() {
    InternalScope internal(*this);
    const auto tables = m_db.Rows("SELECT name, sql FROM sqlite_master WHERE type='table' AND sql IS NOT NULL");
    const auto indexes =
        m_db.Rows("SELECT name, sql, tbl_name FROM sqlite_master WHERE type='index' AND sql IS NOT NULL");
    std::vector<std::string> rebuilt;
    for (const auto& table : tables) {
        if (NamesOwnCollation(table[1])) {
            rebuilt.push_back(table[0]);
        }
    }
    std::vector<std::vector<std::string>> reindexed;
    for (const auto& index : indexes) {
        // RebuildTable creates a table's indexes again with the collations replaced, so just the
        // indexes of tables that are not rebuilt are left to do.
        if (NamesOwnCollation(index[1]) && !ContainsNoCase(rebuilt, index[2])) {
            reindexed.push_back(index);
        }
    }
    // Without anything to upgrade the method ends before it opens a savepoint.
    if (rebuilt.empty() && reindexed.empty()) {
        return;
    }
    // One unit: the file is either upgraded whole or left as it was.
    m_db.Exec("SAVEPOINT velm_upgrade");
    try {
        for (const std::string& table : rebuilt) {
            RebuildTable(table, [](std::vector<std::string>& elements) {
                for (std::string& e : elements) {
                    // RebuildTable would replace the collations by itself, but it stops early when
                    // the edit changes nothing, so the replacement has to happen in the edit.
                    e = WithBuiltInCollations(e);
                }
            });
        }
        for (const auto& index : reindexed) {
            // The name must be free before the index can be created again; its text was read at
            // the start and outlives the drop.
            m_db.Exec("DROP INDEX " + QuoteName(index[0]));
            m_db.Exec(WithBuiltInCollations(index[1]));
        }
    } catch (...) {
        m_db.Exec("ROLLBACK TO velm_upgrade");
        m_db.Exec("RELEASE velm_upgrade");
        throw;
    }
    m_db.Exec("RELEASE velm_upgrade");
}

} // namespace ado::sqlite
