#pragma once

#include "platform/gdi/Dc.h"
#include "platform/ui/Messages.h"

#include <QWidget>
#include <string>
#include <string_view>
#include <vector>

// What the button list sends its parent: a click notification and the row it is about.
struct BtnListNotify {
    ui::NMHDR hdr;
    int nRow = 0;
};

// A vertical list of clickable captions in rows 35 pixels high that tells its parent which row was
// clicked, drawn in place of a placeholder control: the chooser of archive formats and of statistics.
// The parent gets WM_NOTIFY with the control id and a BtnListNotify (code NM_CLICK) before the list
// changes its selected row.
class CBtnList : public QWidget {
public:
    static constexpr int kRowHeight = 35;
    static constexpr gdi::COLORREF kFrameColour = 0xEBE5E1;
    static constexpr gdi::COLORREF kSelectedColour = 0x0000CC;
    static constexpr gdi::COLORREF kHoverColour = 0x0066FF;

    explicit CBtnList(QWidget* parent = nullptr);
    ~CBtnList() override;

    // Creates the list as a visible child of the parent on the rectangle, with the control id.
    bool Create(const gdi::Rect& rect, QWidget* parent, int id);
    void AddItem(std::string_view caption);
    // Notifies the parent about the row, then makes it the selected row (no repaint).
    void SetCurSel(int row);
    // Notifies the parent about the selected row.
    void NotifyParent();

    int GetCurSel() const { return m_nCurSel; }
    int GetCount() const { return static_cast<int>(m_arrCaptions.size()); }
    int GetDlgCtrlID() const { return m_nId; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void Notify(int row);
    void Draw(gdi::Dc& dc);

    int m_nId = 0;
    std::vector<std::string> m_arrCaptions;
    bool m_bTracking = false;
    gdi::Point m_ptMouse{-1, -1};
    int m_nCurSel = 0;
};
