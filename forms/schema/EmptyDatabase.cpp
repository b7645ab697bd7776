/*
 * Builds a database file from nothing in one straight run: create the file, connect, make tables
 * and indexes in one batch, run the upgrade, insert the admin row, close. Both public functions
 * feed the same routine and differ in the table list and the password text. The upgrade must
 * follow the batch, because its migrations alter AD01 and log into AL01. Every failure after the
 * connection attempt goes through one helper that closes the database.
 */
#include "forms/schema/EmptyDatabase.h"

#include "common/crypto/BuiltInSecrets.h"
#include "common/db/CAdoDatabase.h"
#include "common/db/CSchemaBuilder.h"
#include "common/db/SqlText.h"
#include "forms/catalogue/BuiltInTemplates.h"
#include "forms/schema/CSchemaUpgrader.h"
#include "forms/schema/SchemaTables.h"

#include <algorithm>

namespace schema {
namespace {

// QX is filled in without quotes as a number; the other values stand inside quotes, so a text from
// outside has to be escaped first.
constexpr const char* kAdminRow =
    "insert into AS01 (YHM,YHQM,YHMM,QX,MBQX) values ('#YHM#','#YHQM#','#YHMM#',#QX#,'#MBQX#')";
constexpr const char* kAdminFullName = "系统管理员";
constexpr int kEditArchivesRight = 1;

// The text is taken by value, so a message passed from db.m_strError is already a copy when Close
// runs.
bool Fail(CAdoDatabase& db, std::string& error, std::string text) {
    error = std::move(text);
    db.Close();
    return false;
}

bool CreateDatabase(const std::string& path, const ColumnDefs& tables, const std::string& encryptedAdminPassword,
                    std::string& error) {
    if (!CAdoDatabase::CreateAccessFile(path, &error)) {
        return false;
    }
    CAdoDatabase db;
    if (!db.Connect(kDbAccessOdbc, path, "", "Admin", crypto::BuiltInSecret(crypto::Secret::DatabasePassword))) {
        return Fail(db, error, db.m_strError);
    }
    CSchemaBuilder builder(db);
    std::vector<std::string> statements;
    std::string message = builder.BuildScript(tables, statements, CSchemaBuilder::kCreateTables);
    if (!message.empty()) {
        return Fail(db, error, message);
    }
    // Indexes of tables not in the list are skipped: a data file has no AT01, so IX_AT01_TID is
    // left out and six of the seven are made.
    for (const IndexDef& index : EmptyDatabaseIndexes()) {
        const bool ofThese = std::any_of(tables.begin(), tables.end(),
                                         [&](const ColumnDef& column) { return column.strTable == index.strTable; });
        if (!ofThese) {
            continue;
        }
        statements.push_back("create index " + index.strName + " on " + index.strTable + " (" + index.strColumn + ")");
    }
    if (!db.ExecuteBatch(statements)) {
        return Fail(db, error, db.m_strError);
    }
    // The tables already match the checked definitions, so this mainly runs and logs the
    // migrations; the second one adds the index on AD03.PID.
    CSchemaUpgrader upgrader;
    message = upgrader.Upgrade(db);
    if (!message.empty()) {
        return Fail(db, error, message);
    }
    const std::string admin = FillSqlTemplate(kAdminRow, {{"YHM", kAdminUser},
                                                          {"YHQM", kAdminFullName},
                                                          {"YHMM", SqlEscapeText(encryptedAdminPassword)},
                                                          {"QX", std::to_string(kEditArchivesRight)},
                                                          {"MBQX", templates::kAllTemplates}});
    if (!db.Execute(admin)) {
        return Fail(db, error, db.m_strError);
    }
    db.Close();
    return true;
}

} // namespace

bool CreateEmptyDatabase(const std::string& path, const std::string& encryptedAdminPassword, std::string& error) {
    return CreateDatabase(path, EmptyDatabaseDefinitions(), encryptedAdminPassword, error);
}

// The empty password text goes into YHMM as it is, not as the encrypted form of an empty password.
bool CreateEmptyDataFile(const std::string& path, std::string& error) {
    return CreateDatabase(path, CheckedDefinitions(), std::string(), error);
}

} // namespace schema
