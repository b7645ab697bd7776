/*
 * Shows a PDF through Poppler as a scrolled column of pages, with an outline, a title and a status
 * line around it. Load opens and checks the document, works out each page's size in pixels and
 * hands the sizes to PageCanvas, which fixes the layout before anything is rendered. Painting then
 * calls back into RenderPage for exposed pages that are not cached. The vertical scroll bar holds
 * the current position: outline clicks set it through GoToPage, and its changes refresh the status
 * line. Invoke maps method names given as text onto the same public methods.
 */
#include "platform/pdf/PdfViewer.h"

#include "platform/ui/core/MessageBox.h"

#include <poppler-qt6.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

namespace pdf {

namespace {

// Pixels above the first page, below each page and at both sides of the widest one.
constexpr int kPageGap = 8;
// Rendered pages kept for repainting; scrolling through a long file renders the rest again.
constexpr std::size_t kCachedPages = 6;

// A path without a slash is returned whole: "/a/b.pdf" gives "b.pdf", and so does "b.pdf".
std::string FileNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The match is exact, so "False" and an empty text both count as show.
bool ShowFlag(const std::string& text) {
    return text != "0" && text != "false" && text != "FALSE";
}

} // namespace

// The pages one below the other; only the pages in the exposed area are rendered.
class PageCanvas : public QWidget {
public:
    explicit PageCanvas(const PdfViewer& viewer) : m_viewer(viewer) {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(128, 128, 128));
        setPalette(p);
    }

    // Lays out the column from the sizes alone. Two pages of 793 x 1123 get tops 8 and 1139, and
    // the canvas becomes 809 wide and 2270 high. An empty list gives height 0.
    void SetPages(std::vector<QSize> sizes) {
        m_sizes = std::move(sizes);
        // Images are keyed by page number only, so those of the previous document would otherwise
        // appear under the new one.
        m_cache.clear();
        m_tops.clear();
        int y = kPageGap;
        int width = 0;
        for (const QSize& size : m_sizes) {
            m_tops.push_back(y);
            y += size.height() + kPageGap;
            width = std::max(width, size.width());
        }
        resize(width + 2 * kPageGap, m_sizes.empty() ? 0 : y);
        update();
    }

    // The gap below a page counts as part of it. With tops 8 and 1139 and height 1123, y = 1138 is
    // page 0 and y = 1139 is page 1, so scrolling to a page's top reports that page. Past the end
    // the last page is given, and -1 without pages.
    int PageAt(int y) const {
        for (std::size_t i = 0; i < m_tops.size(); ++i) {
            if (y < m_tops[i] + m_sizes[i].height() + kPageGap) {
                return static_cast<int>(i);
            }
        }
        return m_tops.empty() ? -1 : static_cast<int>(m_tops.size()) - 1;
    }
    // An index out of range gives 0, which is the top of the canvas.
    int TopOf(int index) const {
        return index >= 0 && index < static_cast<int>(m_tops.size()) ? m_tops[static_cast<std::size_t>(index)] : 0;
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        const QRect exposed = event->rect();
        for (std::size_t i = 0; i < m_sizes.size(); ++i) {
            // Each page is centred in the widget's width, so pages narrower than the widest sit in
            // the middle.
            const QRect page((width() - m_sizes[i].width()) / 2, m_tops[i], m_sizes[i].width(), m_sizes[i].height());
            if (!page.intersects(exposed)) {
                continue;
            }
            const int index = static_cast<int>(i);
            auto found = m_cache.find(index);
            if (found == m_cache.end()) {
                if (m_cache.size() >= kCachedPages) {
                    // The map is ordered by page number, so the lowest-numbered page makes room,
                    // whichever was drawn last.
                    m_cache.erase(m_cache.begin());
                }
                // Rendered at the default zoom, which matches the 96 dots per inch that Load used
                // for the sizes.
                found = m_cache.emplace(index, m_viewer.RenderPage(index)).first;
            }
            // White goes underneath first, so a page whose image is null still shows as a blank
            // sheet.
            painter.fillRect(page, Qt::white);
            painter.drawImage(page.topLeft(), found->second);
        }
    }

private:
    const PdfViewer& m_viewer;
    std::vector<QSize> m_sizes;
    std::vector<int> m_tops;
    std::map<int, QImage> m_cache;
};

PdfViewer::PdfViewer(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_title = new QLabel(this);
    m_title->setContentsMargins(6, 3, 6, 3);
    layout->addWidget(m_title);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    m_outline = new QTreeWidget(splitter);
    m_outline->setHeaderHidden(true);
    m_scroll = new QScrollArea(splitter);
    m_canvas = new PageCanvas(*this);
    // The scroll area takes ownership of the canvas. It does not resize it to fit, so the size set
    // in SetPages is what the scroll range follows.
    m_scroll->setWidget(m_canvas);
    m_scroll->setAlignment(Qt::AlignHCenter);
    splitter->addWidget(m_outline);
    splitter->addWidget(m_scroll);
    // Extra width goes to the pages, not to the outline.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({180, 600});
    layout->addWidget(splitter, 1);
    m_status = new QLabel(this);
    m_status->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(m_status);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { UpdateStatus(); });
    connect(m_outline, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { GoToPage(item->data(0, Qt::UserRole).toInt()); });
    UpdateVisibility();
}

// Defined here because the header only declares Poppler::Document, and destroying the unique_ptr
// needs the full type.
PdfViewer::~PdfViewer() = default;

bool PdfViewer::Load(const std::string& path, const std::string& password, std::string& error) {
    // The old document goes first, so every failure below leaves an empty viewer.
    CloseFile();
    const QByteArray secret = QByteArray::fromStdString(password);
    // The one password is tried as both the owner's and the user's.
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(QString::fromStdString(path), secret, secret);
    if (document == nullptr) {
        error = "文件已损坏或不是PDF文件";
        return false;
    }
    // Poppler still returns a document when the password is missing or wrong, but a locked one.
    if (document->isLocked()) {
        error = "文件受密码保护";
        return false;
    }
    if (document->numPages() <= 0) {
        error = "文件没有页面";
        return false;
    }
    document->setRenderHint(Poppler::Document::Antialiasing);
    document->setRenderHint(Poppler::Document::TextAntialiasing);
    std::vector<QSize> sizes;
    for (int i = 0; i < document->numPages(); ++i) {
        std::unique_ptr<Poppler::Page> page = document->page(i);
        // A page that cannot be loaded still gets a place of 595 x 842 points, which keeps
        // positions in the lists equal to page numbers.
        const QSizeF points = page != nullptr ? page->pageSizeF() : QSizeF(595, 842);
        // Page sizes come in points of 1/72 inch: 595 x 842 becomes 793 x 1123 pixels.
        sizes.emplace_back(qRound(points.width() * kDotsPerInch / 72.0), qRound(points.height() * kDotsPerInch / 72.0));
    }
    // Stored before the calls below, because FillOutline and UpdateStatus read m_document.
    m_document = std::move(document);
    m_strPath = path;
    m_title->setText(QString::fromStdString(FileNameOf(path)));
    m_canvas->SetPages(std::move(sizes));
    FillOutline();
    m_scroll->verticalScrollBar()->setValue(0);
    UpdateStatus();
    return true;
}

bool PdfViewer::OpenFile(const std::string& path, const std::string& password, const std::string& name) {
    std::string error;
    const std::string shownName = name.empty() ? FileNameOf(path) : name;
    if (Load(path, password, error)) {
        // Load has already put the path's file name in the title; the shown name replaces it.
        m_title->setText(QString::fromStdString(shownName));
        return true;
    }
    ui::MessageBox(std::string(kOpenFailed) + "\r\n" + shownName + "\r\n" + error, "提示",
                   ui::MB_OK | ui::MB_ICONWARNING);
    return false;
}

void PdfViewer::CloseFile() {
    m_document.reset();
    m_strPath.clear();
    m_title->clear();
    m_outline->clear();
    // Drops the cached images along with the layout. With the document gone, UpdateStatus then
    // blanks its line.
    m_canvas->SetPages({});
    UpdateStatus();
}

int PdfViewer::PageCount() const {
    return m_document != nullptr ? m_document->numPages() : 0;
}

QImage PdfViewer::RenderPage(int index, double zoom) const {
    if (m_document == nullptr || index < 0 || index >= m_document->numPages()) {
        return {};
    }
    std::unique_ptr<Poppler::Page> page = m_document->page(index);
    if (page == nullptr) {
        return {};
    }
    const double dpi = kDotsPerInch * zoom;
    return page->renderToImage(dpi, dpi);
}

int PdfViewer::CurrentPage() const {
    return m_document != nullptr ? m_canvas->PageAt(m_scroll->verticalScrollBar()->value()) : -1;
}

// The scroll bar limits the value to its range, so a page near the end may not reach the top of
// the view, and CurrentPage then reports an earlier one.
void PdfViewer::GoToPage(int index) {
    if (m_document != nullptr) {
        m_scroll->verticalScrollBar()->setValue(m_canvas->TopOf(index));
    }
}

void PdfViewer::FillOutline() {
    m_outline->clear();
    if (m_document == nullptr) {
        return;
    }
    // A std::function, because the lambda has to call itself for the children and needs a name to
    // capture.
    const std::function<void(const QVector<Poppler::OutlineItem>&, QTreeWidgetItem*)> add =
        [&](const QVector<Poppler::OutlineItem>& items, QTreeWidgetItem* parent) {
            for (const Poppler::OutlineItem& item : items) {
                auto* node = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_outline);
                node->setText(0, item.name());
                const QSharedPointer<const Poppler::LinkDestination> target = item.destination();
                // Poppler counts pages from 1, GoToPage from 0. An entry without a destination
                // gets 0 and leads to the first page.
                node->setData(0, Qt::UserRole, target ? target->pageNumber() - 1 : 0);
                add(item.children(), node);
            }
        };
    add(m_document->outline(), nullptr);
}

void PdfViewer::UpdateStatus() {
    const int count = PageCount();
    m_status->setText(count > 0 ? QStringLiteral("第 %1 页，共 %2 页").arg(CurrentPage() + 1).arg(count) : QString());
}

// The constructor calls this too, so the flags' defaults hold from the start.
void PdfViewer::UpdateVisibility() {
    m_title->setVisible(m_bTitleBar);
    m_outline->setVisible(m_bBookmark);
    m_status->setVisible(m_bStatusBar);
}

void PdfViewer::ShowStatusBar(bool show) {
    m_bStatusBar = show;
    UpdateVisibility();
}

void PdfViewer::ShowBookmark(bool show) {
    m_bBookmark = show;
    UpdateVisibility();
}

void PdfViewer::ShowTitleBar(bool show) {
    m_bTitleBar = show;
    UpdateVisibility();
}

bool PdfViewer::Invoke(const std::string& method, const std::vector<std::string>& arguments) {
    // A missing argument reads as empty text, so OpenFile without a password works.
    const auto argument = [&](std::size_t i) { return i < arguments.size() ? arguments[i] : std::string(); };
    if (method == "OpenFile") {
        return !arguments.empty() && OpenFile(arguments[0], argument(1));
    }
    if (method == "CloseFile") {
        CloseFile();
        return true;
    }
    using Setter = void (PdfViewer::*)(bool);
    const std::pair<const char*, Setter> setters[] = {
        {"ShowStatusBar", &PdfViewer::ShowStatusBar},
        {"ShowBookmark", &PdfViewer::ShowBookmark},
        {"ShowTitleBar", &PdfViewer::ShowTitleBar},
    };
    // Names must match exactly. Arguments after the first are ignored, and a setter called with
    // none changes nothing.
    for (const auto& [name, setter] : setters) {
        if (method == name) {
            if (arguments.empty()) {
                return false;
            }
            (this->*setter)(ShowFlag(arguments[0]));
            return true;
        }
    }
    return false;
}

} // namespace pdf
