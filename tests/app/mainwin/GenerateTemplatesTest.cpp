// The hidden command that generates the built-in templates runs through the program's one runner.
#include "tests/app/mainwin/MainWindowTestSupport.h"

#include "app/commands/CommandIds.h"
#include "app/work/LongWork.h"
#include "forms/templates/TemplateGenerator.h"
#include "tests/app/work/LongWorkRoadSupport.h"

#include <chrono>

namespace {

class GenerateTemplates : public MainWindowTest {
protected:
    void Start() {
        Seed({Unit("u1", "单位", "", 1)});
        ASSERT_TRUE(m_app->InitInstance());
        Frame()->showNormal();
        QApplication::processEvents();
    }
};

} // namespace

TEST_F(GenerateTemplates, TheWaitWindowKeepsMovingWhileTheTemplatesAreStored) {
    Start();
    // The program's database, where each request takes its time, as on a slow disk.
    ASSERT_FALSE(m_services->connects.empty());
    // Copied before the program's connection is closed, so that the slow database and later the
    // program's own open the same source.
    const FakeStartupServices::ConnectCall how = m_services->connects.back();
    m_app->m_adoDatabase.Close();
    longworktest::SlowAdoDatabase slow(std::chrono::milliseconds(20));
    ASSERT_TRUE(slow.Connect(how.kind, how.source, how.catalog, how.user, how.password)) << slow.m_strError;
    m_app->m_pDataAccess = &slow;
    ui::MessageBoxSeam seam;
    longworktest::BusyBarWatch watch;
    Frame()->OnCommand(cmd::kGenerateTemplates);
    const std::string stored = slow.QueryValue("select count(*) from AT01 where LX=0");
    slow.Close();
    ASSERT_TRUE(m_app->m_adoDatabase.Connect(how.kind, how.source, how.catalog, how.user, how.password));
    // The program's own connection has to be back before the slow one, a local, goes out of scope,
    // or m_pDataAccess would dangle.
    m_app->m_pDataAccess = &m_app->m_adoDatabase;
    EXPECT_TRUE(seam.Shown().empty()) << seam.Last().text;
    // One row is expected for each title, so the count fails on a template left out or stored
    // twice.
    EXPECT_EQ(stored, std::to_string(forms::GeneratedTemplateTitles().size()));
    // Sixteen requests of 20 ms each take at least 320 ms, which gives the wait window time for
    // the five paints asked for below.
    EXPECT_GE(slow.requests, 16);
    EXPECT_GE(watch.paints, 5);
    EXPECT_NE(watch.lastBand, watch.firstBand) << "the band moved between the paints";
    EXPECT_FALSE(LongWork::IsRunning());
}
