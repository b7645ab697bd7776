#pragma once

#include "app/view/ArchiveHost.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/Geometry.h"
#include "platform/gdi/MemoryDc.h"

#include <QImage>
#include <QWidget>
#include <memory>

class CDlgHome;
class CVELMApp;
class CommandDispatcher;
class WindowServices;

// The middle of the main window, right of the tree: a drawn background with the edition's banner and
// corner pictures, and on it either the home panel (a fixed-size panel in the middle) or the archive
// panel of the selected person, which fills the view. Most commands of the main menu are the view's.
class CVELMView : public QWidget {
public:
    // The archive panel reloads the selected person's archive list.
    void ReloadAfterArchive();
    static constexpr int kHomeWidth = 600;
    static constexpr int kHomeHeight = 230;

    CVELMView(CVELMApp& app, WindowServices& services, CommandDispatcher& dispatcher, QWidget* parent = nullptr);
    ~CVELMView() override;

    // Bitmaps, the home panel (unless the user has right 16) and the edition's background picture.
    void OnInitialUpdate();
    // Shows the archive panel in place of the home panel (made on first use).
    void ShowArchivePanel();
    // Closes the archive panel and shows the home panel again.
    void CloseArchivePanel();
    bool IsArchivePanelShown() const;
    ArchiveHost* ArchivePanel() const { return m_pArchiveHost.get(); }
    CDlgHome* Home() const { return m_pHome.get(); }
    // The home panel of a new user: made, or gone for right 16.
    void RecreateHome();
    const gdi::Rect& HomeRect() const { return m_rcHome; }

    // Paints the clip box of the view from its face, drawn once for each size; a printing context gets the
    // face drawn on it.
    void OnDraw(gdi::Dc& dc, const gdi::Rect& clip);
    // The place of the home panel for a client of the size.
    static gdi::Rect HomeRectFor(int width, int height);
    // The edition's background picture in the program folder, empty for editions without one.
    static std::string BackgroundPictureName(int edition);

    // Handlers of the view's commands that the main window itself brings.
    void WireCommands(CommandDispatcher& dispatcher);
    void OnNewArchive(int kind);
    void OnPrintBlankForm();
    void OnChangePassword();
    void OnSystemSettings();
    void OnStatistics(int startPage);
    void OnRunWarning();
    void OnSortOrder();
    void OnExpandAll(bool expand);
    void OnSelectRoot();
    void OnSortArchives(int id);
    void OnGenerateTemplates();

    gdi::Bitmap m_bmpBanner;
    gdi::Bitmap m_bmpBannerStrip;
    gdi::Bitmap m_bmpCornerLeft;
    gdi::Bitmap m_bmpCornerRight;
    gdi::Bitmap m_bmpFooter;
    std::unique_ptr<QImage> m_pBackImage;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // What the face looks like: it changes with nothing else.
    struct FaceKey {
        int width = 0;
        int height = 0;
        bool homeShown = false;
        gdi::Rect home;
        bool operator==(const FaceKey&) const = default;
    };

    void LayOut();
    void RebuildTree();
    // The view's background at its present size (pictures, the home panel's shadow), drawn again only when
    // that changes: a paint copies the part it exposes.
    const gdi::MemoryDc& Face();
    void DrawFace(gdi::Dc& dc);

    CVELMApp& m_app;
    WindowServices& m_services;
    CommandDispatcher& m_dispatcher;
    gdi::Rect m_rcHome;
    std::unique_ptr<ArchiveHost> m_pArchiveHost;
    std::unique_ptr<CDlgHome> m_pHome;
    std::unique_ptr<gdi::MemoryDc> m_pFace;
    FaceKey m_faceKey{};
};
