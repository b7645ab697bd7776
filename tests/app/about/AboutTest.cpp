/*
 * Checks the caption for combinations of the three mode flags, then opens the about box through
 * the application's command to see that the caption and the readme link reach it. Without the
 * socket flag the database flag chooses between the small and the large database text, and the
 * report flag changes nothing in the row that sets it. With the socket flag the report flag
 * chooses, and the database flag has no effect.
 */
#include "../shell/ShellTestSupport.h"

#include "app/about/AboutCaption.h"
#include "app/about/CDlgAbout.h"
#include "platform/ui/DialogSeam.h"

TEST(AboutCaption, NamesTheMode) {
    struct Row {
        int socket;
        int report;
        int sqlServer;
        const char* caption;
    };
    const Row rows[] = {
        {0, 0, 0, "VELM －  小数据库单机V4.7.1"}, {0, 0, 1, "VELM －  大数据库单机V4.7.1"},
        {0, 1, 0, "VELM －  小数据库单机V4.7.1"}, {1, 0, 0, "VELM － 网络V4.7.1"},
        {1, 0, 1, "VELM － 网络V4.7.1"},          {1, 1, 0, "VELM － 上报V4.7.1"},
        {1, 1, 1, "VELM － 上报V4.7.1"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(AboutCaption(row.socket, row.report, row.sqlServer), row.caption)
            << row.socket << row.report << row.sqlServer;
    }
}

using AboutBox = ShellTest;

TEST_F(AboutBox, ShowsTheCaptionAndLinksToTheReadme) {
    ui::DialogSeam seam;
    std::string caption;
    std::string target;
    seam.QueueScript([&](ui::Dialog& dialog) {
        auto& about = static_cast<CDlgAbout&>(dialog);
        // Copied out because the dialog is only within reach while its script runs.
        caption = about.m_strCaption;
        target = about.m_linkProject.m_link.text;
        EXPECT_EQ(about.GetDlgItem(1160), &about.m_linkSetup);
        EXPECT_EQ(about.GetDlgItem(1161), &about.m_linkLimits);
        SaveScreen(about, "about");
        about.OnCommand(ui::IDOK);
    });
    m_app->m_bSQLServer = 1;
    m_app->OnAppAbout();
    ASSERT_EQ(seam.Runs().size(), 1u);
    EXPECT_EQ(seam.Runs()[0].result, ui::IDOK);
    EXPECT_EQ(caption, "VELM －  大数据库单机V4.7.1");
    EXPECT_EQ(target, P("program/README.md"));
}
