#pragma once

#include "app/archive/page/StripImages.h"
#include "archive/search/SearchList.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class CVELMApp;
class LongWork;
class QScrollBar;

// The list in the archive window's left pane: the person's archives, the hits of the full-text search
// or the form templates of blank forms. A click opens the row's archive in the window's form view.
class CReportViewZHJS : public QWidget {
public:
    static constexpr int kViewId = 1003;
    static constexpr int kRowHeight = 70;
    static constexpr int kBlankFormRowHeight = 50;

    // What the list asks of the window around it: the save question of a modified archive (false when
    // a save failed and the archive must stay), and opening an archive in the form view.
    struct Owner {
        std::function<bool()> saveIfModified;
        std::function<void(bool isNew)> openArchive;
    };

    CReportViewZHJS(CVELMApp& app, QWidget* parent);
    ~CReportViewZHJS() override;

    void SetOwner(Owner owner) { m_owner = std::move(owner); }
    // The person's rows, read by the window while it built itself (given only while the list is the person's): the
    // list's next read takes them, waiting for them, rather than reading them itself.
    void TakePersonListAhead(std::function<archive::ResultsRead(LongWork&)> take) {
        m_personListAhead = std::move(take);
    }
    void OnInitialUpdate();
    void DoSearch();
    void RecalcLayout();
    std::string FormatSummary() const;
    static constexpr const char* kListUnread = "读取档案列表失败！";

    archive::ListMode Mode() const;
    std::vector<archive::SearchResult>& Results() { return m_arrResults; }
    int SelectedRow() const { return m_nSelected; }
    const std::string& ElapsedText() const { return m_strElapsed; }
    int RowHeight() const { return m_nRowHeight; }
    int ScrollPos() const;
    void RedrawNow();
    // A click at a point of the list (list coordinates).
    void OnLButtonDown(gdi::Point point);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void OpenSelected();
    // Reads the list of the mode; true when a search found archives and its first one is to be opened.
    bool LoadList();

    CVELMApp& m_app;
    Owner m_owner;
    std::function<archive::ResultsRead(LongWork&)> m_personListAhead;
    std::vector<archive::SearchResult> m_arrResults;
    // Why the list could not be read, shown in place of its count; empty when it was read.
    std::string m_strReadFailure;
    std::string m_strElapsed;
    gdi::Rect m_rcVisible;
    StripImages m_stateImages;
    StripImages m_kindImages;
    int m_nSelected = -1;
    int m_nRowHeight = kRowHeight;
    QScrollBar* m_pVScroll = nullptr;
    bool m_bSearching = false;
    bool m_bSearchPending = false;
};
