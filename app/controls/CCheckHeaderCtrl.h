#pragma once

#include <QHeaderView>
#include <QImage>
#include <vector>

class CCheckListCtrl;

// The header of a check list: column 0 carries a check box that checks or clears every row. A click on
// column 0 flips the box (image 1, cleared, becomes 2, ticked; anything else becomes 1) and gives every
// row the new state; clicks on other columns change nothing.
class CCheckHeaderCtrl : public QHeaderView {
public:
    explicit CCheckHeaderCtrl(CCheckListCtrl* list);
    ~CCheckHeaderCtrl() override;

    void SetImageList(std::vector<QImage> images);
    // The image of the list, or null outside it.
    const QImage* GetImage(int index) const;
    // The image column 0 shows (-1: none).
    int GetColumnImage() const { return m_nImage; }
    void SetColumnImage(int image);
    // What a click on a column's heading does.
    void OnItemClick(int column);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    CCheckListCtrl* m_pList;
    std::vector<QImage> m_images;
    int m_nImage = -1;
};
