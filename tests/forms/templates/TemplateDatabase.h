/*
 * Gives template tests a real database to work on and short helpers that turn query results into
 * strings, so that expectations can compare plain values. SetUp copies the staged file, connects
 * to the copy and then empties at01, in that order, so the staged file is not changed and each
 * test starts without template rows.
 */
#pragma once

#include "common/db/CAdoDatabase.h"
#include "tests/platform/ado/AdoTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// A copy of the staged system database without its templates, in a private folder, open through
// CAdoDatabase.
namespace templatetest {

class TemplateDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        std::error_code ec;
        std::filesystem::copy_file(VELM_PROGRAM_DIR "/data/TORVANData.db", m_dir.File("db.db"), ec);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // database that did not open.
        ASSERT_FALSE(ec) << ec.message();
        ASSERT_TRUE(m_db.Connect(kDbJet, m_dir.File("db.db"), "", "Admin", "")) << m_db.m_strError;
        // The staged database comes with the built-in templates; these tests make them themselves.
        ASSERT_TRUE(m_db.Execute("delete from at01")) << m_db.m_strError;
    }

    std::vector<std::string> Row(const std::string& sql) {
        std::vector<std::string> values;
        m_db.QueryFirstRow(sql, values);
        return values;
    }
    std::vector<std::string> Column(const std::string& sql) {
        std::vector<std::string> values;
        m_db.QueryColumn(sql, values);
        return values;
    }
    std::string Value(const std::string& sql) { return m_db.QueryValue(sql); }
    // The stored document of one template as raw bytes. A missing row, a null and a value of
    // another type each give their own marker in angle brackets, so a failed comparison tells them
    // apart.
    std::string Blob(const std::string& tid) {
        ado::RecordsetPtr rs = ado::Recordset::Create();
        EXPECT_TRUE(m_db.OpenRecordset("select sj from at01 where tid='" + tid + "'", rs));
        if (rs->IsEOF()) {
            return "<no row>";
        }
        ado::Variant v = rs->GetCollect("sj");
        if (v.IsNull()) {
            return "<null>";
        }
        if (v.GetKind() != ado::Variant::Kind::Bytes) {
            return "<not bytes>";
        }
        return std::string(v.AsBytes().begin(), v.AsBytes().end());
    }
    std::string WriteFile(const std::string& name, const std::string& bytes) {
        const std::string path = m_dir.File(name);
        // Binary mode keeps the bytes as given. The temporary stream closes at the end of this
        // statement, so the file is complete when its path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // Declared before m_db so that it is destroyed after it: the database object goes first, while
    // its folder still exists.
    adotest::TempDir m_dir;
    CAdoDatabase m_db;
};

} // namespace templatetest
