/*
 * Draws a check image in the heading of column 0 and turns a click there into a new state for all
 * rows of the list. The image index is itself the state of the box: the click handler reads it,
 * and the list sets it through SetColumnImage when its rows change.
 */
#include "app/controls/CCheckHeaderCtrl.h"

#include "app/controls/CCheckListCtrl.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionHeader>

namespace {

constexpr int kUnchecked = 1;
constexpr int kChecked = 2;

} // namespace

CCheckHeaderCtrl::CCheckHeaderCtrl(CCheckListCtrl* list) : QHeaderView(Qt::Horizontal, list), m_pList(list) {
    setSectionsClickable(true);
    setSectionsMovable(false);
    setStretchLastSection(false);
    // Lets a column be as narrow as the list asks, down to 0, instead of the style's minimum
    // width.
    setMinimumSectionSize(0);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(this, &QHeaderView::sectionClicked, this, &CCheckHeaderCtrl::OnItemClick);
}

CCheckHeaderCtrl::~CCheckHeaderCtrl() = default;

void CCheckHeaderCtrl::SetImageList(std::vector<QImage> images) {
    m_images = std::move(images);
    viewport()->update();
}

const QImage* CCheckHeaderCtrl::GetImage(int index) const {
    return index >= 0 && index < static_cast<int>(m_images.size()) ? &m_images[static_cast<std::size_t>(index)]
                                                                   : nullptr;
}

void CCheckHeaderCtrl::SetColumnImage(int image) {
    if (m_nImage != image) {
        m_nImage = image;
        viewport()->update();
    }
}

void CCheckHeaderCtrl::OnItemClick(int column) {
    if (column != 0) {
        return;
    }
    // The starting value -1 also leads to kUnchecked, so a first click without a prior
    // SetColumnImage clears the rows.
    const int image = m_nImage == kUnchecked ? kChecked : kUnchecked;
    SetColumnImage(image);
    m_pList->SetAllChecks(image == kChecked);
}

void CCheckHeaderCtrl::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    // An index without an image, such as -1 or any index while the image list is empty, falls back
    // to the plain heading, which also guards the vector access below.
    if (logicalIndex != 0 || m_nImage < 0 || m_nImage >= static_cast<int>(m_images.size())) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    // Column 0 shows its image before the heading, as a header item with an image does.
    QStyleOptionHeader option;
    initStyleOption(&option);
    initStyleOptionForIndex(&option, logicalIndex);
    option.rect = rect;
    option.icon = QIcon(QPixmap::fromImage(m_images[static_cast<std::size_t>(m_nImage)]));
    option.iconAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    // The same painter goes on to other sections, so what the style changes in it must not leak
    // out.
    painter->save();
    style()->drawControl(QStyle::CE_Header, &option, painter, this);
    painter->restore();
}
