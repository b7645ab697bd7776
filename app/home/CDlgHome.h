#pragma once

#include "app/controls/CEditSearch.h"
#include "app/controls/CLabelCtrl.h"
#include "platform/gdi/Geometry.h"
#include "platform/ui/Dialog.h"

#include <array>
#include <memory>
#include <string>

class CVELMApp;
class WindowServices;
class CommandDispatcher;
class QLabel;

// The home panel in the middle of the main view: a person picker over all units and persons, the
// full-text search of the archives, three quick links (report data, backup, statistics by rank) and the
// three warning boxes with the number of warned persons of each level and a badge with the change since
// the user last opened that level's list.
class CDlgHome : public ui::Dialog {
public:
    CDlgHome(CVELMApp& app, WindowServices& services, CommandDispatcher& dispatcher, QWidget* parent = nullptr);
    ~CDlgHome() override;

    // Every search box of the panel closes its list without a choice.
    void CloseSearchLists();
    // The picker reads its rows again the next time it opens (a unit or person changed).
    void MarkStale();
    // The warning boxes repaint with the tree's counters.
    void RefreshCounters();
    // The quick links again, for the user now logged in.
    void RefreshLinks();

    // Level 1, 2, 3 counts of the tree panel (0 without one).
    int CurrentCount(int level) const;
    int SavedCount(int level) const;
    // The tree's stored warnings could not be read: the boxes show no count.
    bool WarningsUnread() const;

    void OnFullTextSearch();
    // The command of the quick link (1 report data, 2 backup, 3 statistics by rank).
    int LinkCommand(int link) const;
    // What a click at the point does, as the left button would.
    void ClickAt(gdi::Point point);

    std::string m_strKeyword;
    CEditSearch m_editPicker;
    std::array<CLabelCtrl, 6> m_labels;
    std::array<gdi::Rect, 4> m_arrLinkAreas;    // search, report data, backup, statistics
    std::array<gdi::Rect, 3> m_arrWarningBoxes; // yellow, orange, red
    gdi::Rect m_rcPickerButton;
    std::array<QLabel*, 3> m_pictures{};

    static constexpr const char* kEmptyKeyword = "搜索档案正文内容不能为空！";

protected:
    bool OnInitDialog() override;
    void OnPaint(gdi::Dc& dc) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlaceControls();
    int& SavedField(int level) const;
    bool IsLinkEnabled(int link) const;
    void OnPickerChoice(const std::string& id);

    CVELMApp& m_app;
    WindowServices& m_services;
    CommandDispatcher& m_dispatcher;
};
