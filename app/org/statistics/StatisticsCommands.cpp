/*
 * Connects the statistics dialogs to the rest of the program by storing callbacks that create a
 * dialog, run it modally and drop it. Two are stored directly, and the command handlers are
 * installed later, when the queued wiring function receives a dispatcher.
 */
#include "app/org/statistics/StatisticsCommands.h"

#include "app/commands/CommandDispatcher.h"
#include "app/commands/CommandIds.h"
#include "app/org/statistics/CDlgBatchUpdateStat.h"
#include "app/org/statistics/CDlgMoreSearch.h"
#include "app/org/statistics/CDlgStatRecords.h"
#include "app/org/statistics/CDlgStatistics.h"
#include "app/shell/CVELMApp.h"
#include "app/shell/WindowServices.h"

void RegisterStatistics(CVELMApp& app, WindowDialogs& dialogs) {
    dialogs.runStatistics = [&app](WindowServices& windows, int startPage) {
        CDlgStatistics dialog(nullptr, app, windows);
        // Set before DoModal, because OnInitDialog reads it to select the row.
        dialog.m_nStartPage = startPage;
        return dialog.DoModal();
    };
    dialogs.runMoreSearch = [&app](WindowServices& windows) {
        CDlgMoreSearch dialog(nullptr, app, windows);
        return dialog.DoModal();
    };
    dialogs.wireCommands.push_back([&app](CommandDispatcher& dispatcher, WindowServices& windows) {
        dispatcher.SetHandler(cmd::kBatchUpdateStatistics, [&app] {
            CDlgBatchUpdateStat dialog(nullptr, app);
            dialog.DoModal();
        });
        // The handler keeps references to app and windows, so both must outlive the dispatcher's
        // use of it.
        dispatcher.SetHandler(cmd::kStatAwardsPetitionsPunishments, [&app, &windows] {
            CDlgStatRecords dialog(nullptr, app, windows);
            dialog.DoModal();
        });
    });
}
