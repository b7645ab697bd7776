/*
 * Gives the organisation tests a fresh database in a temporary directory and short ways to fill
 * it, plus a maker of tree nodes that needs no database. Constructing the fixture creates the
 * schema and then connects; after that the helpers build insert statements and send them through
 * one shared connection, which tests also hand to the code they check. A failed statement is
 * reported as a test failure with its SQL and the database's error text.
 */
#pragma once

#include "common/db/CAdoDatabase.h"
#include "common/db/SqlText.h"
#include "forms/schema/EmptyDatabase.h"
#include "org/tree/OrgNode.h"
#include "tests/platform/ado/AdoTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace orgtest {

// A new system database at the current tables, with helpers that add units, persons and archive rows.
class TestDatabase {
public:
    // EXPECT is used because ASSERT returns from the enclosing function in a way a constructor
    // cannot, so a failure here is recorded and construction goes on.
    TestDatabase() {
        std::string error;
        const std::string path = m_dir.File("TORVANData.db");
        EXPECT_TRUE(schema::CreateEmptyDatabase(path, "x", error)) << error;
        EXPECT_TRUE(m_db.Connect(3, path, "", "Admin", "pemvobla")) << m_db.m_strError;
    }
    CAdoDatabase& Db() { return m_db; }

    // ASSERT leaves this helper alone, not the calling test, which continues after a failed
    // statement.
    void Exec(const std::string& sql) { ASSERT_TRUE(m_db.Execute(sql)) << sql << "\n" << m_db.m_strError; }
    void AddUnit(const std::string& id, const std::string& name, const std::string& parent = "", int xh = 0) {
        Exec("insert into AD01 (ID,MC,PID,LX,XH) values (" + SqlQuoteText(id) + "," + SqlQuoteText(name) + "," +
             SqlQuoteText(parent) + ",0," + std::to_string(xh) + ")");
    }
    void AddPerson(const std::string& id, const std::string& name, const std::string& parent, int xh = 0,
                   const std::string& state = "在职", const std::string& postDate = "") {
        Exec("insert into AD01 (ID,MC,PID,LX,XH,ZT,ZWRQ) values (" + SqlQuoteText(id) + "," + SqlQuoteText(name) + "," +
             SqlQuoteText(parent) + ",1," + std::to_string(xh) + "," + SqlQuoteText(state) + "," +
             SqlQuoteText(postDate) + ")");
    }
    // An archive record carrying a warning level and kind.
    void AddWarning(const std::string& wid, const std::string& rid, int level, int kind, const std::string& text) {
        Exec("insert into AD02 (WID,WCRC,RID,ZT,YJID,BJXX,LX) values (" + SqlQuoteText(wid) + ",''," +
             SqlQuoteText(rid) + "," + std::to_string(level) + "," + std::to_string(kind) + "," + SqlQuoteText(text) +
             ",0)");
    }

private:
    // Declared before the connection so that it is destroyed after it: the directory object
    // outlives the database opened inside it.
    adotest::TempDir m_dir;
    CAdoDatabase m_db;
};

inline std::unique_ptr<OrgNode> Node(std::string id, std::string name, std::string parent, int kind) {
    auto node = std::make_unique<OrgNode>();
    node->ID = std::move(id);
    node->MC = std::move(name);
    node->PID = std::move(parent);
    node->LX = kind;
    return node;
}

} // namespace orgtest
