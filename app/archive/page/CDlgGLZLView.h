#pragma once

#include "app/archive/page/StripImages.h"
#include "archive/page/ArchiveRows.h"
#include "archive/page/LinkRule.h"
#include "archive/page/PageLayout.h"
#include "platform/gdi/Dc.h"

#include <QWidget>

class CVELMApp;
class WindowServices;
class QScrollBar;
struct OrgNode;

// The person's archive page: the basic data, the archive records grouped under "正卷", a year or "附卷"
// and the disciplinary records as drawn tables, each section under a numbered title with its links.
// The whole visible part is drawn off screen on every paint and every pointer move; the row and link
// rectangles of the last drawing answer the clicks.
class CDlgGLZLView : public QWidget {
public:
    static constexpr int kViewId = 2001;
    static constexpr const char* kSortSetting = "m_numSortType";
    // Display bits of the sections.
    static constexpr int kShowBasic = 1;
    static constexpr int kShowArchives = 2;
    static constexpr int kShowPenalties = 4;
    // Commands the page runs or sends on.
    static constexpr int ID_MODIFY_PERSON = 32776;
    static constexpr int ID_SORT_FIRST = 32817;
    static constexpr int ID_SORT_LAST = 32820;

    CDlgGLZLView(CVELMApp& app, WindowServices& windows, QWidget* parent);
    ~CDlgGLZLView() override;

    void InitPage();
    void LoadArchives();
    void RecalcLayout();
    void ClearRows();
    void OnSortCommand(int id);
    int SortOrder() const { return m_nSortOrder; }

    const archive::PageRows& Rows() const { return m_rows; }
    bool RowsUnread() const { return m_bRowsUnread; }
    static constexpr const char* kListUnread = "读取档案列表失败！";
    const archive::PageColumns& Columns() const { return m_columns; }
    int SelectedArchive() const { return m_nSelectedArchive; }
    int SelectedPenalty() const { return m_nSelectedPenalty; }
    const gdi::Rect& ModifyLink() const { return m_rcModifyLink; }
    const gdi::Rect& NewArchiveLink() const { return m_rcNewLink; }
    const gdi::Rect& SortLink() const { return m_rcSortLink; }
    const gdi::Rect& NewPenaltyLink() const { return m_rcNewPenaltyLink; }
    int ScrollPos() const;
    // Whether the command or dialog behind a title link is there (else the link is grey and inert).
    bool IsModifyAvailable() const;
    bool IsNewArchiveAvailable() const;
    bool IsPenaltyDialogAvailable() const;
    // The link rule for the selected node and the logged-in user.
    archive::LinkContext LinkRuleContext() const;

    // The handlers as the window's mouse events reach them, in page coordinates.
    void OnLButtonDown(gdi::Point page);
    void OnLButtonDblClk(gdi::Point page);
    void OnMouseMove(gdi::Point page);
    void OnMouseLeave();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct DrawState;

    void OnDraw(gdi::Dc& dc, const gdi::Rect& visible);
    void DrawBottom(gdi::Dc& dc, int width);
    bool DrawTitle(DrawState& s, const std::string& text, gdi::Rect& link, int picture, bool available);
    void DrawHeader(DrawState& s, const int* bounds, const std::vector<std::pair<std::string, int>>& cells,
                    unsigned nameAlign);
    void DrawBasicSection(DrawState& s);
    void DrawArchiveSection(DrawState& s);
    void DrawPenaltySection(DrawState& s);
    void DrawGroupCell(DrawState& s, const std::string& label, int top, int bottom);
    void DrawLinkCell(DrawState& s, const gdi::Rect& cell, const std::string& text, bool visible, gdi::Rect& link);
    bool IsOverLink(gdi::Point page) const;
    void RedrawNow();
    void OpenArchive(const archive::ArchiveRow& row, bool edit);
    void OnRowLink(std::size_t index, gdi::Point page);
    void OnPenaltyLink(std::size_t index, gdi::Point page);
    void AfterChange(bool evaluateWarnings);
    OrgNode* SelectedNode() const;
    QPoint ScreenPointBelow(const gdi::Rect& link) const;
    int ClientWidth() const;

    CVELMApp& m_app;
    WindowServices& m_windows;
    QScrollBar* m_pVScroll = nullptr;
    archive::PageRows m_rows;
    // The lists could not be read: the page says so where it shows their counts.
    bool m_bRowsUnread = false;
    archive::PageColumns m_columns;
    int m_nSortOrder = archive::kDefaultSortOrder;
    int m_nSelectedArchive = -1;
    int m_nSelectedPenalty = -1;
    gdi::Point m_ptLast{0, 0};
    bool m_bTracking = false;
    gdi::Rect m_rcModifyLink;
    gdi::Rect m_rcNewLink;
    gdi::Rect m_rcSortLink;
    gdi::Rect m_rcNewPenaltyLink;
    StripImages m_personIcons;
    StripImages m_kindIcons;
    StripImages m_linkButtons;
    gdi::Bitmap m_bmpBand;
    gdi::Bitmap m_bmpCorner;
};
