// The empty database that the build stages in the program folder.
#include "common/crypto/BuiltInSecrets.h"
#include "common/crypto/EncryptLibrary.h"
#include "common/db/CAdoDatabase.h"
#include "forms/schema/CSchemaUpgrader.h"
#include "forms/schema/EmptyDatabase.h"
#include "forms/schema/SchemaTables.h"
#include "tests/platform/ado/AdoTestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

namespace {

const std::string kStaged = std::string(VELM_PROGRAM_DIR) + "/data/TORVANData.db";

// Each test works on its own copy in a temporary folder, so that inserts and open handles stay
// away from the staged file. m_db is declared after m_dir and is therefore destroyed before it.
class StagedDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        // A missing file ends the test here with its path; copy_file would otherwise throw.
        ASSERT_TRUE(std::filesystem::exists(kStaged)) << kStaged;
        m_copy = m_dir.File("TORVANData.db");
        std::filesystem::copy_file(kStaged, m_copy);
        ASSERT_TRUE(m_db.Connect(3, m_copy, "", "Admin", crypto::BuiltInSecret(crypto::Secret::DatabasePassword)))
            << m_db.m_strError;
    }
    adotest::TempDir m_dir;
    std::string m_copy;
    CAdoDatabase m_db;
};

TEST_F(StagedDatabase, IsAtTheCurrentSchemaAndNeedsNoUpgrade) {
    std::vector<std::string> tables, colTables, cols;
    m_db.GetSchema(tables, colTables, cols, "");
    EXPECT_EQ(tables, (std::vector<std::string>{"AD01", "AD02", "AD03", "AL01", "AS01", "AT01"}));
    const ColumnDefs defs = schema::EmptyDatabaseDefinitions();
    // cols has one entry for each column of all the tables together, so its size is compared with
    // the whole list of definitions.
    ASSERT_EQ(cols.size(), defs.size());
    // The upgrade logs each migration as a row with LX=1. Both rows are here from the start, and
    // the count still being 2 after Upgrade shows that neither was run again.
    EXPECT_EQ(m_db.QueryValue("select count(*) from AL01 where LX=1"), "2");
    CSchemaUpgrader upgrader;
    EXPECT_EQ(upgrader.Upgrade(m_db), "");
    EXPECT_EQ(m_db.QueryValue("select count(*) from AL01"), "2");
    for (const char* table : {"AD01", "AD02", "AD03"}) {
        EXPECT_EQ(m_db.QueryValue(std::string("select count(*) from ") + table), "0") << table;
    }
}

// The staged folder is an installed system: the built-in templates are in AT01, so a first login sees the
// whole catalogue, and, as Setup leaves it, Templates/ holds no template file yet.
TEST_F(StagedDatabase, HoldsTheBuiltInTemplates) {
    EXPECT_EQ(m_db.QueryValue("select count(*) from AT01 where LX=0"), "16");
    EXPECT_EQ(m_db.QueryValue("select TMC from AT01 where TID='TMP01000-0000-0000-0000-000000LZDAZJ'"),
              "领导干部廉政档案正卷");
    EXPECT_EQ(m_db.QueryValue("select count(*) from AT01 where SJ is null or TCRC is null or TCRC=''"), "0");
    // Only the .tmp extension counts, so other files may lie in the folder, but the folder must
    // exist: directory_iterator throws if it does not.
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(VELM_PROGRAM_DIR) + "/Templates")) {
        files += entry.path().extension() == ".tmp" ? 1 : 0;
    }
    EXPECT_EQ(files, 0u);
}

// Any SQLite tool, with no extension of ours, checks and changes the staged file.
TEST_F(StagedDatabase, IsAPlainSqliteFile) {
    m_db.Close();
    sqlite3* raw = nullptr;
    // Without SQLITE_OPEN_CREATE a wrong path fails here instead of giving a new, empty database
    // that would pass the check.
    ASSERT_EQ(sqlite3_open_v2(m_copy.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    std::string check;
    // SQLite answers with the single row "ok", or with a row for each problem. The callback joins
    // the rows, so a problem, or a check that did not run, leaves a text other than "ok".
    sqlite3_exec(
        raw, "pragma integrity_check",
        [](void* out, int, char** values, char**) {
            *static_cast<std::string*>(out) += values[0];
            return 0;
        },
        &check, nullptr);
    EXPECT_EQ(check, "ok");
    // The insert and the sort below have to compare text. A column that named a collation unknown
    // to plain SQLite would make them fail.
    EXPECT_EQ(sqlite3_exec(raw, "insert into AD01 (ID, MC) values ('u1', '单位')", nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(raw);
    EXPECT_EQ(sqlite3_exec(raw, "select MC from AD01 order by MC", nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(raw);
    sqlite3_close(raw);
}

TEST_F(StagedDatabase, HoldsTheAdminWithTheEncryptedInitialPassword) {
    EXPECT_EQ(m_db.QueryValue("select count(*) from AS01"), "1");
    const std::string stored = m_db.QueryValue("select YHMM from AS01 where YHM='admin'");
    EXPECT_NE(stored, schema::kAdminInitialPassword);
    // The folder is set by a free function and outlives the fixture, so it is set back after the
    // decryption.
    crypto::SetEncryptLibraryFolder(VELM_PROGRAM_DIR);
    EXPECT_EQ(Encrypt_TextDecrypt(stored, crypto::BuiltInSecret(crypto::Secret::TextKey)),
              std::string(schema::kAdminInitialPassword));
    crypto::SetEncryptLibraryFolder("");
    EXPECT_EQ(std::string(schema::kAdminInitialPassword).size(), 1u);
}

TEST(EmptyDatabase, NeverOverwritesAFile) {
    adotest::TempDir dir;
    std::string error;
    ASSERT_TRUE(schema::CreateEmptyDatabase(dir.File("a.db"), "secret", error)) << error;
    // The same path again: the file of the first call is in the way, and the refusal must come
    // with a reason.
    EXPECT_FALSE(schema::CreateEmptyDatabase(dir.File("a.db"), "secret", error));
    EXPECT_FALSE(error.empty());
}

} // namespace
