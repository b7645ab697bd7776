#pragma once

#include "app/archive/images/BrowserGeometry.h"
#include "app/archive/images/CDlgImageBaseScrollView.h"
#include "app/archive/images/ImageHistory.h"
#include "app/controls/CImageViewCallback.h"
#include "common/image/ImageCallback.h"

#include <QPoint>
#include <string>

// The scrolling view of the full-screen preview: one picture at the zoom its host answers, centred when
// smaller than the window; dragged with the left button (twice the mouse's speed) or moved with the arrow
// keys; turned by quarter turns with an eight-step history; saved in the format its file name asks for.
class CDlgImageBrowserView : public CDlgImageBaseScrollView, public CImageViewCallback {
public:
    static constexpr int kCommandSaveAs = 57604;
    static constexpr int kCommandUndo = 57643;
    static constexpr int kCommandRedo = 57644;
    // Cursor resources: over the view, and while a picture is dragged.
    static constexpr int kCursorOver = 255;
    static constexpr int kCursorDrag = 254;
    static constexpr int kArrowStep = 50;

    explicit CDlgImageBrowserView(QWidget* parent = nullptr);
    ~CDlgImageBrowserView() override;

    void SetImage(std::unique_ptr<CHImg> image) override;
    void PushHistory() override;
    void SetImageAndRedraw(std::unique_ptr<CHImg> image) override;
    CHImg* GetImage() override;

    void OnInitialUpdate();
    // Deletes the picture and its history.
    void ResetPages();
    void SetZoomSource(ImageCallback* source) { m_pZoomSource = source; }
    double FitZoom() const;
    void UpdateScrollSizes();
    // Paints the whole window at once.
    void RedrawAll();
    // Keeps the picture's column and row at the window's edge across a change of zoom.
    void CenterImage();
    void RotateRight();
    void RotateLeft();
    void OnSaveAsJpeg();
    bool OnCommand(int id);
    bool IsCommandEnabled(int id) const;

    bool IsWider() const { return m_bWider; }
    bool IsTaller() const { return m_bTaller; }
    const imageview::ViewRects& Rects() const { return m_rects; }
    const imageview::ImageHistory& History() const { return m_history; }

    // The callback of the selection tracker.
    void DeviceToLogical(gdi::Point& point) override;
    std::unique_ptr<gdi::Dc> GetDC() override;
    void PrepareDC(gdi::Dc& dc) override;
    void Invalidate(bool erase) override;

    std::string m_strImagePath;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    double Zoom() const;
    void ComputeRects();
    void Rotate(double degrees);
    void EndDrag();

    std::unique_ptr<CHImg> m_pImage;
    imageview::ImageHistory m_history;
    bool m_bWider = false;
    bool m_bTaller = false;
    imageview::ViewRects m_rects;
    ImageCallback* m_pZoomSource = nullptr;
    bool m_bDragging = false;
    QPoint m_dragFrom;
    bool m_bSizing = false;
};
