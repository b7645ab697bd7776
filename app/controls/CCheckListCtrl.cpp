/*
 * Replaces the tree's header with one that carries a check box and keeps that box in step with the
 * rows. InitCheckHeader does the setup once, after the columns exist; from then on
 * OnStateImageChanged recomputes the header's image from the number of checked rows. The row
 * delegate takes its images from the header, so both share one set.
 */
#include "app/controls/CCheckListCtrl.h"

#include "app/controls/CCheckHeaderCtrl.h"
#include "platform/gdi/ResourceModule.h"
#include "platform/text/Gbk.h"

#include <QPainter>
#include <QStyledItemDelegate>

namespace {

constexpr int kImageSize = 16;
constexpr int kUnchecked = 1;
constexpr int kChecked = 2;

// Draws the rows' check boxes with the header's images, so the boxes of the rows and of the header match.
class CheckImageDelegate : public QStyledItemDelegate {
public:
    explicit CheckImageDelegate(CCheckListCtrl* list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The normal row is drawn first, and the image then covers the style's own check box.
        // Where no image is found, that box simply stays visible.
        QStyledItemDelegate::paint(painter, option, index);
        QStyleOptionViewItem item(option);
        initStyleOption(&item, index);
        const CCheckHeaderCtrl* header = m_list->GetCheckHeader();
        if (!(item.features & QStyleOptionViewItem::HasCheckIndicator) || header == nullptr) {
            return;
        }
        const QImage* image = header->GetImage(item.checkState == Qt::Checked ? kChecked : kUnchecked);
        if (image == nullptr) {
            return;
        }
        QStyle* style = m_list->style();
        const QRect box = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &item, m_list);
        const bool selected = (item.state & QStyle::State_Selected) != 0;
        // Wipes the style's box with the row's background, as the image has transparent parts.
        painter->fillRect(box, item.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
        // For a 16 pixel box starting at 0, center() is 7 and the offset is 16 / 2 - 1 = 7, so a
        // 16 pixel image starts exactly at 0.
        painter->drawImage(box.center() - QPoint(image->width() / 2 - 1, image->height() / 2 - 1), *image);
    }

private:
    CCheckListCtrl* m_list;
};

} // namespace

CCheckListCtrl::CCheckListCtrl(QWidget* parent) : ui::ListCtrl(parent) {}

CCheckListCtrl::~CCheckListCtrl() = default;

bool CCheckListCtrl::InitCheckHeader() {
    if (m_bInitialised) {
        return true;
    }
    m_bInitialised = true;
    // Widths belong to the header, so they are read from the old one before setHeader replaces it
    // and are written to the new one afterwards.
    std::vector<int> widths;
    for (int c = 0; c < GetColumnCount(); ++c) {
        widths.push_back(GetColumnWidth(c));
    }
    m_pHeader = new CCheckHeaderCtrl(this);
    setHeader(m_pHeader);
    // The tree view makes a new header clickable only for sorting; this one is clicked for its box.
    m_pHeader->setSectionsClickable(true);
    for (int c = 0; c < static_cast<int>(widths.size()); ++c) {
        SetColumnWidth(c, widths[static_cast<std::size_t>(c)]);
    }
    std::vector<QImage> images;
    const gdi::Bitmap strip = gdi::LoadBitmap(kCheckImagesBitmap);
    if (!strip.IsNull()) {
        const QImage keyed = strip.WithTransparentColour(gdi::kMagenta);
        // Takes whole images only: a strip 50 pixels wide gives three, at 0, 16 and 32, and the
        // last 2 pixels are dropped. kChecked is index 2, so it needs at least 48 pixels.
        for (int x = 0; x + kImageSize <= keyed.width(); x += kImageSize) {
            images.push_back(keyed.copy(x, 0, kImageSize, keyed.height()));
        }
    }
    m_pHeader->SetImageList(std::move(images));
    m_pHeader->SetColumnImage(kUnchecked);
    // The view does not take ownership of a delegate; the list as its parent is what deletes it.
    setItemDelegate(new CheckImageDelegate(this));
    // State changes of rows added earlier were ignored while m_bInitialised was false, so the box
    // is brought up to date here.
    if (GetItemCount() > 0) {
        OnStateImageChanged(-1);
    }
    return true;
}

std::string CCheckListCtrl::GetItemString(int row, int column) const {
    return text::CutGbk(GetItemText(row, column), kMaxItemText);
}

void CCheckListCtrl::OnStateImageChanged(int) {
    // Rows may change before InitCheckHeader, when m_pHeader is still null.
    if (!m_bInitialised) {
        return;
    }
    const int count = GetItemCount();
    // Without the test for count > 0 an empty list would show a ticked box, as 0 checked equals 0
    // rows. With three rows, two checked give the cleared image and three the ticked one.
    m_pHeader->SetColumnImage(count > 0 && GetCheckedCount() == count ? kChecked : kUnchecked);
}
