#pragma once

#include "app/shell/WindowServices.h"
#include "org/tree/OrgNode.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

// The main window as a window sees it, for tests that open a window without one: the selected node and the
// persons it knows are the test's, the dialogs are what the test puts in, and every request is counted.
class WindowServicesDouble : public WindowServices {
public:
    OrgNode* SelectedNode() override { return selectedFrom ? selectedFrom() : selected; }
    OrgNode* PersonById(const std::string& id) override {
        const auto found = persons.find(id);
        return found != persons.end() ? found->second : nullptr;
    }
    void SelectNodeById(const std::string& id) override { selections.push_back(id); }
    CDlgMenu* TreePanel() override { return tree; }
    void EvaluateWarnings() override {
        ++warningEvaluations;
        if (onWarningEvaluation) {
            onWarningEvaluation();
        }
    }
    void ReloadArchiveList() override { ++archiveListReloads; }
    void CloseArchivePanel() override { ++archivePanelCloses; }
    void MarkHomePanelStale() override { ++homePanelMarks; }
    void SetStatusPaneText(int pane, const std::string& text) override { paneTexts[pane] = text; }
    void RunStatusTimer(bool run) override { statusTimerRuns.push_back(run); }
    void FocusMainWindow() override { ++focusRequests; }
    CommandDispatcher* Commands() override { return commands; }
    const WindowDialogs& Dialogs() const override { return dialogs; }

    // The node the tree has selected, and a person of the tree under its id.
    void Select(OrgNode* node) {
        selected = node;
        if (node != nullptr) {
            persons[node->ID] = node;
        }
    }

    OrgNode* selected = nullptr;
    // Where the selection comes from instead, when the test has a tree of its own.
    std::function<OrgNode*()> selectedFrom;
    std::function<void()> onWarningEvaluation;
    std::map<std::string, OrgNode*> persons;
    CDlgMenu* tree = nullptr;
    CommandDispatcher* commands = nullptr;
    WindowDialogs dialogs;

    std::vector<std::string> selections;
    int warningEvaluations = 0;
    int archiveListReloads = 0;
    int archivePanelCloses = 0;
    int homePanelMarks = 0;
    std::map<int, std::string> paneTexts;
    std::vector<bool> statusTimerRuns;
    int focusRequests = 0;
};
