#include "tests/app/forms/FormViewTestSupport.h"
#include "tests/app/StallCheck.h"
#include "tests/app/work/LongWorkRoadSupport.h"

#include "app/dialogs/CDlgWait.h"
#include "app/org/statistics/CDlgBatchUpdateStat.h"
#include "app/org/statistics/StatisticsTemplates.h"
#include "forms/catalogue/BuiltInTemplates.h"
#include "forms/io/WorkingFolder.h"
#include "platform/sys/files/PrivateFolder.h"

#include <QDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace {

using namespace formviewtest;

// The active database, whose inserts into the statistics tables fail while failInserts is set.
class FailingInsertsDb : public CDataAccess {
public:
    explicit FailingInsertsDb(CDataAccess& inner) : m_inner(inner) {}

protected:
    [[nodiscard]] bool DoOpenRecordset(std::string sql, ado::RecordsetPtr rs) override {
        return Pass(m_inner.OpenRecordset(sql, rs));
    }
    [[nodiscard]] bool DoExecuteBatch(const std::vector<std::string>& statements) override {
        if (failInserts && !statements.empty() && statements[0].rfind("insert into LSB_", 0) == 0) {
            m_strError = "插入失败";
            return false;
        }
        return Pass(m_inner.ExecuteBatch(statements));
    }
    [[nodiscard]] bool DoExecute(std::string sql) override { return Pass(m_inner.Execute(sql)); }

public:
    std::string QueryValue(std::string sql) override { return m_inner.QueryValue(sql); }
    bool failInserts = false;

private:
    bool Pass(bool ok) {
        if (!ok) {
            m_strError = m_inner.m_strError;
        }
        return ok;
    }
    CDataAccess& m_inner;
};

// The active database with a hand in every statement that opens a recordset: it may refuse the statement,
// answer it without the row of a record, or count it.
class ScriptedReadsDb : public CDataAccess {
public:
    explicit ScriptedReadsDb(CDataAccess& inner) : m_inner(inner) {}

protected:
    [[nodiscard]] bool DoOpenRecordset(std::string sql, ado::RecordsetPtr rs) override {
        if (onRead) {
            onRead(sql);
        }
        if (!refused.empty() && sql.find(refused) != std::string::npos) {
            m_strError = "连接已断开";
            return false;
        }
        if (!vanished.empty() && sql.find("'" + vanished + "'") != std::string::npos) {
            sql += " and wid<>'" + vanished + "'";
        }
        return Pass(m_inner.OpenRecordset(sql, rs));
    }
    [[nodiscard]] bool DoExecuteBatch(const std::vector<std::string>& statements) override {
        return Pass(m_inner.ExecuteBatch(statements));
    }
    [[nodiscard]] bool DoExecute(std::string sql) override { return Pass(m_inner.Execute(sql)); }

public:
    std::string QueryValue(std::string sql) override { return m_inner.QueryValue(sql); }
    std::string refused;
    std::string vanished; // the id of a record its reads do not find
    std::function<void(const std::string& sql)> onRead;

private:
    bool Pass(bool ok) {
        m_strError = m_inner.m_strError;
        return ok;
    }
    CDataAccess& m_inner;
};

// The active database, which deletes a record once the list of records has been read; its reads of the records
// are the active database's own.
class DeletesAfterListingDb : public CDataAccess {
public:
    DeletesAfterListingDb(CDataAccess& inner, std::string wid) : m_inner(inner), m_wid(std::move(wid)) {}

protected:
    [[nodiscard]] bool DoOpenRecordset(std::string sql, ado::RecordsetPtr rs) override {
        const bool ok = m_inner.OpenRecordset(sql, rs);
        if (sql == "select wid from ad02") {
            EXPECT_TRUE(m_inner.Execute("delete from ad02 where wid='" + m_wid + "'"));
        }
        m_strError = m_inner.m_strError;
        return ok;
    }
    std::unique_ptr<PreparedRead> DoPrepareRead(std::string sql) override { return m_inner.PrepareRead(sql); }
    [[nodiscard]] bool DoExecuteBatch(const std::vector<std::string>& statements) override {
        return m_inner.ExecuteBatch(statements);
    }
    [[nodiscard]] bool DoExecute(std::string sql) override { return m_inner.Execute(sql); }

public:
    std::string QueryValue(std::string sql) override { return m_inner.QueryValue(sql); }
    void LendTo(std::thread::id thread) override { m_inner.LendTo(thread); }

private:
    CDataAccess& m_inner;
    std::string m_wid;
};

// The success box of a refresh that updated the number of archives.
std::string Succeeded(int updated) {
    return std::string(CDlgBatchUpdateStat::kSucceeded) + "\r\n共更新" + std::to_string(updated) + "份档案的统计信息";
}

class StatisticsRefresh : public FormViewTest {
protected:
    // A main volume whose awards block holds one row of the year, stored as the records of the ids.
    void StoreForms(const std::vector<std::string>& wids, const std::string& year = "2020",
                    const std::string& rid = "P1") {
        // Built once: a second building would add its pages to those there.
        if (m_view->Pages().empty()) {
            ASSERT_TRUE(m_view->BuildTemplateByTitle(templates::kMainVolumeName));
        }
        CObjLayerCellItem* awards = nullptr;
        std::function<void(CObjLayer&)> find = [&](CObjLayer& layer) {
            for (auto& child : layer.m_childLayers) {
                find(*child);
            }
            for (auto& cell : layer.m_cells) {
                if (cell->m_text == "获奖情况") {
                    awards = cell.get();
                }
            }
        };
        for (auto& page : m_view->Pages()) {
            find(page->m_rootLayer);
        }
        ASSERT_NE(awards, nullptr);
        awards->m_parent->CellAt(awards->m_row + 1, awards->m_column + 1)->m_text = year;
        const std::string file = m_dir.File("form.vrx");
        ASSERT_TRUE(m_view->SaveToFile(file));
        std::ifstream in(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        for (const std::string& wid : wids) {
            StoreRecord(wid, 0, bytes, rid);
        }
    }
    // A record of the kind whose document is the given bytes.
    void StoreRecord(const std::string& wid, int kind, const std::string& bytes, const std::string& rid = "P1") {
        ado::RecordsetPtr rs = ado::Recordset::Create();
        ASSERT_TRUE(m_app.m_adoDatabase.OpenRecordset("select WID,WCRC,RID,SJ,LX,ZT,YJID from AD02 where 1=0", rs));
        EXPECT_TRUE(rs->AddNew());
        EXPECT_TRUE(rs->PutCollect("WID", wid));
        EXPECT_TRUE(rs->PutCollect("WCRC", ""));
        EXPECT_TRUE(rs->PutCollect("RID", rid));
        EXPECT_TRUE(rs->PutCollect("SJ", ado::Variant(ado::Bytes(bytes.begin(), bytes.end()))));
        EXPECT_TRUE(rs->PutCollect("LX", kind));
        EXPECT_TRUE(rs->PutCollect("ZT", 0));
        EXPECT_TRUE(rs->PutCollect("YJID", 0));
        ASSERT_TRUE(rs->Update());
        rs->Close();
    }
    bool WorkingFolderEmpty() const { return std::filesystem::is_empty(forms::WorkingFolder()); }
    // Runs the dialog; the script acts inside it.
    int Run(std::function<void(CDlgBatchUpdateStat&)> script) {
        m_dialogs.QueueScript([script](ui::Dialog& d) { script(static_cast<CDlgBatchUpdateStat&>(d)); });
        CDlgBatchUpdateStat dialog(nullptr, m_app);
        return dialog.DoModal();
    }
};

TEST_F(StatisticsRefresh, StoredFormsFillTheStatisticsTablesOnce) {
    StoreForms({"W1", "W2"});
    m_app.m_curArchive.m_strWID = "left over";
    bool refused = false;
    bool buttonsDisabled = false;
    bool openAfterEscape = false;
    const int result = Run([&](CDlgBatchUpdateStat& d) {
        d.show();
        // A second start while a step pumps the events is refused, and nothing can close the dialog.
        QTimer::singleShot(0, &d, [&] {
            refused = !d.OnBatchUpdate();
            buttonsDisabled = !d.GetDlgItem(CDlgBatchUpdateStat::kUpdate)->isEnabled() &&
                              !d.GetDlgItem(ui::IDCANCEL)->isEnabled() && !d.GetDlgItem(IDC_SKIN_CLOSE)->isEnabled();
            SaveScreen(d, "statistics/refresh-running");
            QTest::keyClick(&d, Qt::Key_Escape);
            openAfterEscape = d.isVisible();
        });
        EXPECT_TRUE(d.OnBatchUpdate());
    });
    EXPECT_EQ(result, ui::IDOK);
    EXPECT_TRUE(refused);
    EXPECT_TRUE(buttonsDisabled);
    EXPECT_TRUE(openAfterEscape) << "Escape does not end a running refresh";
    ASSERT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_EQ(m_messages.Last().text, Succeeded(2));
    EXPECT_EQ(Value("select count(*) from LSB_HJQK"), "2");
    EXPECT_EQ(Value("select count(*) from LSB_HJQK where wid='W2' and rid='P1' and sj='2020'"), "1");
    EXPECT_TRUE(WorkingFolderEmpty());
    EXPECT_EQ(m_app.m_curArchive.m_strWID, "") << "the context is cleared at the end";
}

TEST_F(StatisticsRefresh, NoRecordSucceedsAtOnce) {
    const int result = Run([](CDlgBatchUpdateStat& d) { d.OnBatchUpdate(); });
    EXPECT_EQ(result, ui::IDOK);
    EXPECT_EQ(m_messages.Last().text, Succeeded(0));
}

// The archives whose rows were refused are told in one box, each by its person and name with the cause, beside
// the number updated; no success is claimed and the refresh can run again.
TEST_F(StatisticsRefresh, CollectorErrorsAreToldInOneBoxAndTheRefreshCanRunAgain) {
    StoreForms({"W1", "W2"});
    ASSERT_TRUE(m_app.m_adoDatabase.Execute("update AD02 set WJM='廉政档案'"));
    FailingInsertsDb failing(m_app.m_adoDatabase);
    failing.failInserts = true;
    m_app.m_pDataAccess = &failing;
    const int result = Run([&](CDlgBatchUpdateStat& d) {
        d.OnBatchUpdate();
        ASSERT_EQ(m_messages.Shown().size(), 1u);
        EXPECT_EQ(m_messages.Last().text, std::string(CDlgBatchUpdateStat::kFailed) +
                                              "\r\n已更新0份档案的统计信息，以下2份档案未能更新：\r\n"
                                              "张三 '廉政档案'：插入失败\r\n张三 '廉政档案'：插入失败");
        EXPECT_EQ(m_messages.Last().Icon(), ui::MB_ICONERROR);
        EXPECT_TRUE(d.isVisible()) << "the dialog stays";
        EXPECT_TRUE(d.GetDlgItem(CDlgBatchUpdateStat::kUpdate)->isEnabled());
        failing.failInserts = false;
        d.OnBatchUpdate();
    });
    m_app.m_pDataAccess = &m_app.m_adoDatabase;
    EXPECT_EQ(result, ui::IDOK);
    EXPECT_EQ(m_messages.Shown().size(), 2u);
    EXPECT_EQ(m_messages.Last().text, Succeeded(2));
    EXPECT_EQ(Value("select count(*) from LSB_HJQK"), "2");
    EXPECT_TRUE(WorkingFolderEmpty());
}

// The documents go from the database straight to the reader: the refresh needs no working folder.
TEST_F(StatisticsRefresh, DocumentsAreReadWithoutAWorkingFolder) {
    StoreForms({"W1", "W2"});
    // A file where the working folders would be made.
    std::string folder = sys::TempFolderPath("VELM");
    folder.pop_back();
    std::filesystem::remove_all(folder);
    std::ofstream(folder) << "in the way";
    ASSERT_EQ(forms::WorkingFolder(), "");
    EXPECT_EQ(Run([](CDlgBatchUpdateStat& d) { d.OnBatchUpdate(); }), ui::IDOK);
    EXPECT_EQ(m_messages.Last().text, Succeeded(2));
    EXPECT_EQ(Value("select count(*) from LSB_HJQK"), "2");
    std::filesystem::remove(folder);
}

// Every road by which a record cannot be read is told, and no success is claimed; a record deleted since
// the list was read is the one thing passed over without a word, and a Word archive has no form to count.
TEST_F(StatisticsRefresh, RecordsThatCannotBeReadAreToldAndNoSuccessIsClaimed) {
    StoreForms({"W1", "W2", "W3"});
    StoreRecord("W4", 3, "PK\x03\x04 a Word document");
    // The tables of an earlier refresh, which a refresh that cannot even list the records must keep.
    ASSERT_EQ(Run([](CDlgBatchUpdateStat& d) { d.OnBatchUpdate(); }), ui::IDOK);
    ASSERT_EQ(Value("select count(*) from LSB_HJQK"), "3");
    struct Case {
        const char* name;
        std::string refused;
        std::string vanished;
        std::string brokenDocument;
        const char* told; // what the box says after the headline; nothing for a refresh that succeeds
        const char* rows;
    };
    const Case cases[] = {
        {"the list of records", "select wid from ad02", "", "", "\r\n错误原因：连接已断开", "3"},
        {"one record", "'W2'", "", "", "\r\n已更新1份档案的统计信息\r\n错误原因：连接已断开", "1"},
        {"a broken document", "", "", "W2", "\r\n已更新2份档案的统计信息，以下1份档案未能更新：\r\nW2：", "2"},
        {"a deleted record", "", "W2", "", nullptr, "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.brokenDocument.empty()) {
            ASSERT_TRUE(m_app.m_adoDatabase.Execute("update AD02 set SJ=X'0100000005' where WID='W2'"));
        }
        ScriptedReadsDb db(m_app.m_adoDatabase);
        db.refused = c.refused;
        db.vanished = c.vanished;
        m_app.m_pDataAccess = &db;
        m_messages.Clear();
        bool stays = false;
        const int result = Run([&](CDlgBatchUpdateStat& d) {
            d.OnBatchUpdate();
            stays = d.GetDlgItem(CDlgBatchUpdateStat::kUpdate)->isEnabled();
            if (c.told != nullptr) {
                d.EndDialog(ui::IDCANCEL);
            }
        });
        m_app.m_pDataAccess = &m_app.m_adoDatabase;
        EXPECT_TRUE(stays);
        ASSERT_EQ(m_messages.Shown().size(), 1u);
        if (c.told == nullptr) {
            EXPECT_EQ(result, ui::IDOK);
            EXPECT_EQ(m_messages.Last().text.rfind(CDlgBatchUpdateStat::kSucceeded, 0), 0u) << m_messages.Last().text;
        } else {
            EXPECT_EQ(result, ui::IDCANCEL) << "the dialog stays open";
            const std::string expected = std::string(CDlgBatchUpdateStat::kFailed) + c.told;
            EXPECT_EQ(m_messages.Last().text.rfind(expected, 0), 0u) << m_messages.Last().text;
            EXPECT_TRUE(c.brokenDocument.empty() || m_messages.Last().text.size() > expected.size())
                << "with its cause";
            EXPECT_EQ(m_messages.Last().Icon(), ui::MB_ICONERROR);
        }
        EXPECT_EQ(Value("select count(*) from LSB_HJQK"), c.rows);
    }
}

// Every record is read by the one query the refresh keeps for them all, and each record's rows come from its own
// document and owner, whatever lies between: a Word archive, a record without a document, one deleted since the
// list was read.
TEST_F(StatisticsRefresh, EachRecordsRowsComeFromItsOwnDocument) {
    StoreForms({"W1"}, "2001", "P1");
    StoreRecord("W2", 3, "PK\x03\x04 a Word document", "P2");
    StoreRecord("W3", 0, "", "P3");
    StoreForms({"W4"}, "2004", "P4");
    StoreForms({"W5"}, "2005", "P5");
    StoreForms({"W6"}, "2006", "P6");
    DeletesAfterListingDb db(m_app.m_adoDatabase, "W5");
    m_app.m_pDataAccess = &db;
    // The reader's watch hears of every document read as a form, before and after it.
    std::string watched;
    EXPECT_EQ(Run([&](CDlgBatchUpdateStat& d) {
                  d.m_readerWatch = [&](bool reading) { watched += reading ? "(" : ")"; };
                  d.OnBatchUpdate();
              }),
              ui::IDOK);
    m_app.m_pDataAccess = &m_app.m_adoDatabase;
    EXPECT_EQ(watched, "()()()()") << "W1, the Word archive W2, W4 and W6";
    ASSERT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_EQ(m_messages.Last().text, Succeeded(3) + "（另有2份档案没有可统计的表格）");
    std::vector<std::string> rows;
    m_app.m_adoDatabase.QueryRows("select wid,rid,sj from LSB_HJQK order by wid", rows);
    EXPECT_EQ(rows, (std::vector<std::string>{"W1|P1|2001", "W4|P4|2004", "W6|P6|2006"}));
}

// The forms are read a few dozen to a statement (one request to the data service), not one by one: 70 records
// take four reads of the archive table.
TEST_F(StatisticsRefresh, TheFormsAreReadAFewDozenToAStatement) {
    std::vector<std::string> wids;
    for (int i = 0; i < 70; ++i) {
        wids.push_back("W" + std::to_string(i));
    }
    StoreForms(wids);
    ScriptedReadsDb db(m_app.m_adoDatabase);
    int reads = 0;
    db.onRead = [&](const std::string& sql) { reads += sql.find("sj from ad02 where wid") != std::string::npos; };
    m_app.m_pDataAccess = &db;
    EXPECT_EQ(Run([](CDlgBatchUpdateStat& d) {
                  d.m_batchTime = std::chrono::hours(1); // a busy machine cuts no batch short
                  d.OnBatchUpdate();
              }),
              ui::IDOK);
    m_app.m_pDataAccess = &m_app.m_adoDatabase;
    EXPECT_EQ(m_messages.Last().text, Succeeded(70));
    EXPECT_EQ(Value("select count(*) from LSB_HJQK"), "70");
    // 1 + 31 + 32 + 6: the first form's table is made with the read paused.
    EXPECT_EQ(reads, 4);
}

// The refresh runs through the runner of long work: its wait window keeps animating between records.
TEST_F(StatisticsRefresh, TheWaitWindowAnimatesWhileTheRefreshRuns) {
    std::vector<std::string> wids;
    for (int i = 0; i < 40; ++i) {
        wids.push_back("W" + std::to_string(i));
    }
    StoreForms(wids);
    longworktest::BusyBarWatch counter;
    const int result = Run([](CDlgBatchUpdateStat& d) {
        d.show();
        // Each record takes a slice of blocking work.
        d.m_readerWatch = [](bool reading) {
            if (reading) {
                std::this_thread::sleep_for(std::chrono::milliseconds(15));
            }
        };
        d.OnBatchUpdate();
    });
    EXPECT_EQ(result, ui::IDOK);
    EXPECT_GE(counter.paints, 5) << "a wait window showed and kept painting";
    EXPECT_NE(counter.lastBand, counter.firstBand) << "the band moved between the paints";
    EXPECT_EQ(Value("select count(*) from LSB_HJQK"), "40");
}

// Every stored form is read and refreshed on a worker: a document the disk takes long to give holds no window.
TEST_F(StatisticsRefresh, ASlowDiskHoldsNoWindow) {
    StoreForms({"W1", "W2"});
    longworktest::SlowDataAccess slow(m_app.m_adoDatabase, apptest::StallCheck::kHeavyStep, "sj from ad02 where wid");
    m_app.m_pDataAccess = &slow;
    const int result = Run([](CDlgBatchUpdateStat& d) {
        d.show();
        apptest::StallCheck stalls;
        d.OnBatchUpdate();
        EXPECT_TRUE(stalls.NoStall());
    });
    m_app.m_pDataAccess = &m_app.m_adoDatabase;
    EXPECT_EQ(result, ui::IDOK);
    EXPECT_EQ(m_messages.Last().text, Succeeded(2));
    EXPECT_EQ(Value("select count(*) from LSB_HJQK"), "2");
}

} // namespace
