#include "tests/app/forms/FormViewTestSupport.h"

#include "app/org/statistics/CDlgBatchUpdateStat.h"
#include "app/org/statistics/StatisticsTemplates.h"
#include "forms/catalogue/BuiltInTemplates.h"
#include "forms/document/WorkingFolder.h"

#include <QDir>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

using namespace formviewtest;

// The active database, whose inserts into the statistics tables fail while failInserts is set.
class FailingInsertsDb : public CDataAccess {
public:
    explicit FailingInsertsDb(CDataAccess& inner) : m_inner(inner) {}
    bool OpenRecordset(std::string sql, ado::RecordsetPtr rs) override { return Pass(m_inner.OpenRecordset(sql, rs)); }
    bool ExecuteBatch(const std::vector<std::string>& statements) override {
        if (failInserts && !statements.empty() && statements[0].rfind("insert into LSB_", 0) == 0) {
            m_strError = "插入失败";
            return false;
        }
        return Pass(m_inner.ExecuteBatch(statements));
    }
    bool Execute(std::string sql) override { return Pass(m_inner.Execute(sql)); }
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

class StatisticsRefresh : public FormViewTest {
protected:
    // A main volume whose awards block holds one row, stored as the records of the ids.
    void StoreForms(const std::vector<std::string>& wids) {
        ASSERT_TRUE(m_view->BuildTemplateByTitle(templates::kMainVolumeName));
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
        awards->m_parent->CellAt(awards->m_row + 1, awards->m_column + 1)->m_text = "2020";
        const std::string file = m_dir.File("form.vrx");
        ASSERT_TRUE(m_view->SaveToFile(file));
        std::ifstream in(file, std::ios::binary);
        const ado::Bytes bytes((std::istreambuf_iterator<char>(in)), {});
        for (const std::string& wid : wids) {
            ado::RecordsetPtr rs = ado::Recordset::Create();
            ASSERT_TRUE(m_app.m_adoDatabase.OpenRecordset("select WID,WCRC,RID,SJ,LX,ZT,YJID from AD02 where 1=0", rs));
            rs->AddNew();
            rs->PutCollect("WID", wid);
            rs->PutCollect("WCRC", "");
            rs->PutCollect("RID", "P1");
            rs->PutCollect("SJ", ado::Variant(bytes));
            rs->PutCollect("LX", 0);
            rs->PutCollect("ZT", 0);
            rs->PutCollect("YJID", 0);
            rs->Update();
            rs->Close();
        }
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
    EXPECT_EQ(m_messages.Last().text, CDlgBatchUpdateStat::kSucceeded);
    EXPECT_EQ(Value("select count(*) from LSB_HJQK"), "2");
    EXPECT_EQ(Value("select count(*) from LSB_HJQK where wid='W2' and rid='P1' and sj='2020'"), "1");
    EXPECT_TRUE(WorkingFolderEmpty());
    EXPECT_EQ(m_app.m_curArchive.m_strWID, "") << "the context is cleared at the end";
}

TEST_F(StatisticsRefresh, NoRecordSucceedsAtOnce) {
    const int result = Run([](CDlgBatchUpdateStat& d) { d.OnBatchUpdate(); });
    EXPECT_EQ(result, ui::IDOK);
    EXPECT_EQ(m_messages.Last().text, CDlgBatchUpdateStat::kSucceeded);
}

TEST_F(StatisticsRefresh, CollectorErrorsAreShownAndTheRefreshCanRunAgain) {
    StoreForms({"W1", "W2"});
    FailingInsertsDb failing(m_app.m_adoDatabase);
    failing.failInserts = true;
    m_app.m_pDataAccess = &failing;
    const int result = Run([&](CDlgBatchUpdateStat& d) {
        d.OnBatchUpdate();
        ASSERT_EQ(m_messages.Shown().size(), 2u);
        for (const auto& shown : m_messages.Shown()) {
            EXPECT_EQ(shown.text, "插入失败");
            EXPECT_EQ(shown.Icon(), ui::MB_ICONWARNING);
        }
        EXPECT_TRUE(d.isVisible()) << "the dialog stays";
        EXPECT_TRUE(d.GetDlgItem(CDlgBatchUpdateStat::kUpdate)->isEnabled());
        failing.failInserts = false;
        d.OnBatchUpdate();
    });
    m_app.m_pDataAccess = &m_app.m_adoDatabase;
    EXPECT_EQ(result, ui::IDOK);
    EXPECT_EQ(m_messages.Shown().size(), 3u);
    EXPECT_EQ(Value("select count(*) from LSB_HJQK"), "2");
    EXPECT_TRUE(WorkingFolderEmpty());
}

} // namespace
