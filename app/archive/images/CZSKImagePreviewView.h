#pragma once

#include "app/controls/CFlatComboBox.h"
#include "common/image/CHImg.h"
#include "common/image/ImageCallback.h"
#include "common/widgets/CSkinButton.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/core/MessageBox.h"

#include <QFutureWatcher>
#include <array>
#include <memory>
#include <string>
#include <vector>

class CDlgImageBrowserView;

// The body of the full-screen preview: the image browser view over a one-row toolbar (zoom in and out,
// best fit, 1:1, turn right and left, save as) and the zoom list behind the buttons. The picture is
// decoded on a worker thread, so the window shows at once; sizing and painting follow on the window
// thread when the picture is there.
class CZSKImagePreviewView : public ui::Dialog {
public:
    enum : int {
        IDC_ZOOM_IN = 234,
        IDC_ZOOM_OUT = 237,
        IDC_BEST_FIT = 247,
        IDC_ONE_TO_ONE = 244,
        IDC_ROTATE_RIGHT = 236,
        IDC_ROTATE_LEFT = 240,
        IDC_SAVE_AS = 239,
        IDC_SEPARATOR = 1019,
        IDC_ZOOM_LIST = 1004,
        IDC_VIEW = 1001,
    };
    static constexpr int kTimerButtons = 1001;
    // The toolbar's height under the view and the band above it.
    static constexpr int kToolbarHeight = 37;
    static constexpr int kToolbarWidth = 208;

    explicit CZSKImagePreviewView(QWidget* parent = nullptr);
    ~CZSKImagePreviewView() override;

    void SetImagePath(const std::string& path);
    void StartLoad();
    // Waits for a running load and takes its picture.
    void WaitLoad();
    // Waits for a running load, then frees the picture and its history.
    void CloseImage();
    bool IsLoading() const { return m_bLoading; }

    // The zoom of the selected entry.
    double GetZoom() const;
    int GetZoomEntry() const;
    void OnZoomIn();
    void OnZoomOut();
    void OnBestFit();
    void OnOneToOne();

    CDlgImageBrowserView* View() const { return m_pView; }

protected:
    bool OnInitDialog() override;
    void OnSize(int type, int cx, int cy) override;
    void OnPaint(gdi::Dc& dc) override;
    void OnTimer(int id) override;
    void OnDestroy() override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // What the browser view asks of its host for zooming.
    class ZoomSource : public ImageCallback {
    public:
        explicit ZoomSource(CZSKImagePreviewView& owner) : m_owner(owner) {}
        double GetZoomFactor() override { return m_owner.GetZoom(); }
        double GetPreviousZoomFactor() override { return m_owner.m_dPreviousZoom; }
        void ZoomOut() override { m_owner.OnZoomOut(); }
        void ZoomIn() override { m_owner.OnZoomIn(); }

    private:
        CZSKImagePreviewView& m_owner;
    };

    // The loader's result, handed to the window thread.
    struct Loaded {
        std::shared_ptr<CHImg> image;
        std::vector<ui::ShownMessage> messages;
    };
    static Loaded LoadImageProc(const std::string& path);
    void OnLoaded();
    bool HasImage() const;
    void SelectEntry(int entry);

    std::array<CSkinButton, 7> m_buttons;
    CFlatComboBox m_cmbZoom;
    ZoomSource m_zoomSource{*this};
    double m_dPreviousZoom = 1.0;
    CDlgImageBrowserView* m_pView = nullptr;
    QFutureWatcher<Loaded> m_loader;
    bool m_bLoading = false;
    bool m_bInitialised = false;
};
