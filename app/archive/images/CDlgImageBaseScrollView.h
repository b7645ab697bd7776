#pragma once

#include "common/image/CHImg.h"
#include "platform/gdi/Geometry.h"

#include <QAbstractScrollArea>
#include <memory>

// A scrolling view that declares the operations on the image it shows; the image browser view gives them
// a body. The scroll sizes are the size of what is shown, the scroll bars appear only where it overhangs.
class CDlgImageBaseScrollView : public QAbstractScrollArea {
public:
    explicit CDlgImageBaseScrollView(QWidget* parent = nullptr);
    ~CDlgImageBaseScrollView() override;

    virtual void SetImage(std::unique_ptr<CHImg> image);
    virtual void PushHistory();
    virtual void SetImageAndRedraw(std::unique_ptr<CHImg> image);
    virtual CHImg* GetImage();

    // The size of what is shown, and where the window stands on it.
    void SetScrollSizes(int width, int height);
    gdi::Size GetTotalSize() const { return m_total; }
    gdi::Point GetScrollPosition() const;
    void ScrollToPosition(gdi::Point position);
    // The largest scroll positions.
    gdi::Point GetScrollLimit() const;
    // The part of the window the picture is shown in.
    gdi::Size ClientSize() const;

private:
    gdi::Size m_total{100, 100};
};
