#include "app/org/statistics/StatisticsCommands.h"

#include "app/commands/CommandDispatcher.h"
#include "app/commands/CommandIds.h"
#include "app/commands/MainWindowExtensions.h"
#include "app/org/statistics/CDlgBatchUpdateStat.h"
#include "app/org/statistics/CDlgMoreSearch.h"
#include "app/org/statistics/CDlgStatRecords.h"
#include "app/org/statistics/CDlgStatistics.h"
#include "app/shell/CVELMApp.h"

namespace {

CVELMApp* g_app = nullptr;
int g_registration = 0;

} // namespace

void RegisterStatistics(CVELMApp& app) {
    g_app = &app;
    MainWindowExtensions& ext = MainWindowExt();
    ext.runStatistics = [](int startPage) {
        CDlgStatistics dialog(nullptr, *g_app);
        dialog.m_nStartPage = startPage;
        return dialog.DoModal();
    };
    ext.runMoreSearch = [] {
        CDlgMoreSearch dialog(nullptr, *g_app);
        return dialog.DoModal();
    };
    const int registration = ++g_registration;
    ext.wireCommands.push_back([registration](CommandDispatcher& dispatcher) {
        if (registration != g_registration) {
            return;
        }
        dispatcher.SetHandler(cmd::kBatchUpdateStatistics, [] {
            CDlgBatchUpdateStat dialog(nullptr, *g_app);
            dialog.DoModal();
        });
        dispatcher.SetHandler(cmd::kStatAwardsPetitionsPunishments, [] {
            CDlgStatRecords dialog(nullptr, *g_app);
            dialog.DoModal();
        });
    });
}
