/*
 * Holds the table layout as one constant list and flattens parts of it into ColumnDef lists, one
 * entry per column, for whoever creates or checks tables. The upgrade compares these lists with a
 * database by table and column name only. An edit here therefore acts on existing files too: a new
 * column in a checked table is added, a removed one is dropped with its data, and a rename does
 * both.
 */
#include "forms/schema/SchemaTables.h"

namespace schema {
namespace {

// Width counts for the "C" columns and is 0 for the other type letters. The flag notNull is the
// reverse of the null flag in ColumnDef, so Append turns it round.
struct Column {
    const char* name;
    const char* type;
    int width;
    bool notNull;
    bool key;
};

struct Table {
    const char* name;
    std::vector<Column> columns;
};

// Built at the first call and never changed, so the reference stays good until the program ends. A
// changed type or width does not reach existing databases, since only names are compared; that
// takes a migration statement, as for ZWRQ, which starts as "D" here and becomes a 10-character
// text.
const std::vector<Table>& Tables() {
    static const std::vector<Table> tables = {
        {"AD01",
         {{"PID", "C", 40, false, false},
          {"ID", "C", 40, true, true},
          {"MC", "C", 100, true, false},
          {"LX", "N", 0, false, false},
          {"BZ", "T", 0, false, false},
          {"XB", "C", 2, false, false},
          {"ZT", "C", 4, false, false},
          {"CSRQ", "C", 50, false, false},
          {"XL", "C", 50, false, false},
          {"ZZMM", "C", 14, false, false},
          {"MZ", "C", 8, false, false},
          {"ZJ", "C", 50, false, false},
          {"CJGZSJ", "C", 50, false, false},
          {"DW", "C", 200, false, false},
          {"ZW", "C", 200, false, false},
          {"JG", "C", 200, false, false},
          {"ZZ", "C", 200, false, false},
          {"DABH", "C", 200, false, false},
          {"XH", "N", 0, false, false},
          {"SFZ", "C", 20, false, false},
          {"LXDH", "C", 13, false, false},
          {"SJ", "C", 11, false, false},
          {"YHM", "C", 20, false, false},
          {"YHMM", "C", 200, false, false},
          // a date at first; the first migration turns it into a 10-character text
          {"ZWRQ", "D", 0, false, false}}},
        {"AD02", {{"RID", "C", 40, false, false},   {"WJM", "C", 50, false, false},  {"SJ", "B", 0, false, false},
                  {"NR", "T", 0, false, false},     {"LRR", "C", 10, false, false},  {"QSRQ", "D", 0, false, false},
                  {"ZZRQ", "D", 0, false, false},   {"SBRQ", "D", 0, false, false},  {"ZT", "N", 0, false, false},
                  {"BZ", "C", 200, false, false},   {"LX", "N", 0, false, false},    {"WID", "C", 40, true, true},
                  {"TID", "C", 40, false, false},   {"TCRC", "C", 10, false, false}, {"WCRC", "C", 10, false, false},
                  {"NF", "N", 0, false, false},     {"SBZT", "N", 0, false, false},  {"YJID", "N", 0, false, false},
                  {"BJXX", "C", 200, false, false}, {"FS", "N", 0, false, false},    {"ZDJH", "T", 0, false, false}}},
        {"AD03",
         {{"RID", "C", 40, false, false},
          {"WID", "C", 40, false, false},
          {"PID", "C", 40, false, false},
          {"ID", "C", 40, false, false},
          {"WJM", "C", 255, false, false},
          {"BZ", "C", 255, false, false},
          {"LRR", "C", 10, false, false},
          {"WJDX", "C", 15, false, false},
          {"RQ", "D", 0, false, false},
          {"SJ", "B", 0, false, false},
          {"LX", "N", 0, false, false}}},
        {"AS01",
         {{"YHM", "C", 16, false, false},
          {"YHQM", "C", 10, false, false},
          {"YHMM", "C", 100, false, false},
          {"QX", "N", 0, false, false},
          {"MBQX", "T", 0, false, false}}},
        {"AL01",
         {{"ID", "C", 40, true, true},
          {"LX", "N", 0, false, false},
          {"XH", "N", 0, false, false},
          {"NR", "C", 255, false, false}}},
        {"TJBGL",
         {{"LSID", "C", 40, true, true},
          {"BM", "C", 50, false, false},
          {"BZYM", "C", 100, false, false},
          {"XH", "N", 0, false, false},
          {"ZDM", "C", 50, false, false},
          {"ZDZYM", "C", 100, false, false},
          {"KD", "N", 0, false, false},
          {"DQFS", "N", 0, false, false}}},
        {"AT01",
         {{"XH", "N", 0, false, false},
          {"TID", "C", 40, false, false},
          {"TMC", "C", 100, false, false},
          {"SJ", "B", 0, false, false},
          {"QX", "N", 0, false, false},
          {"LX", "N", 0, false, false},
          {"TCRC", "C", 10, false, false}}},
    };
    return tables;
}

// Adds the table's columns behind those already in the list, in their order here; an unknown name
// adds nothing and gives no error. AD01's ID {"C", 40, true, true} becomes {"AD01", "ID", "C", 40,
// false, true}: no nulls, key.
void Append(ColumnDefs& defs, const std::string& strTable) {
    for (const Table& table : Tables()) {
        if (strTable == table.name) {
            for (const Column& c : table.columns) {
                defs.push_back(ColumnDef{table.name, c.name, c.type, c.width, !c.notNull, c.key});
            }
        }
    }
}

} // namespace

ColumnDefs TableDefinitions(const std::string& strTable) {
    ColumnDefs defs;
    Append(defs, strTable);
    return defs;
}

// kCheckedTableFilter must name the same tables as this array. A table only in the array would
// look absent at each upgrade and be created again; one only in the filter would have its columns
// taken for extra ones and dropped.
ColumnDefs CheckedDefinitions() {
    ColumnDefs defs;
    for (const char* table : kCheckedTables) {
        Append(defs, table);
    }
    return defs;
}

// AT01 is outside the upgrade's check, so a column added to it here reaches newly made databases
// only.
ColumnDefs EmptyDatabaseDefinitions() {
    ColumnDefs defs = CheckedDefinitions();
    Append(defs, "AT01");
    return defs;
}

// AD03.PID is missing on purpose: the second migration creates that index, for new and old files
// alike. An index added here reaches new files only; existing ones need a migration for it.
const std::vector<IndexDef>& EmptyDatabaseIndexes() {
    static const std::vector<IndexDef> indexes = {
        {"IX_AD02_TID", "AD02", "TID"}, {"IX_AD02_RID", "AD02", "RID"}, {"IX_AD02_YJID", "AD02", "YJID"},
        {"IX_AD03_RID", "AD03", "RID"}, {"IX_AD03_WID", "AD03", "WID"}, {"IX_AD03_ID", "AD03", "ID"},
        {"IX_AT01_TID", "AT01", "TID"},
    };
    return indexes;
}

} // namespace schema
