#include "platform/ui/ListCtrl.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QIcon>
#include <QPixmap>
#include <QStyledItemDelegate>

namespace ui {

namespace {

constexpr int kDataRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kLastCheckRole = Qt::UserRole + 2;
constexpr int kFormatRole = Qt::UserRole + 3;

QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Gives every row the list's fixed height when it has one.
class RowHeightDelegate : public QStyledItemDelegate {
public:
    RowHeightDelegate(QObject* parent, const int& height) : QStyledItemDelegate(parent), m_height(height) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (m_height > 0) {
            size.setHeight(m_height);
        }
        return size;
    }

private:
    const int& m_height;
};

Qt::Alignment AlignmentOf(int format) {
    switch (format & LVCFMT_JUSTIFYMASK) {
    case LVCFMT_RIGHT:
        return Qt::AlignRight | Qt::AlignVCenter;
    case LVCFMT_CENTER:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

Qt::Alignment AlignmentAt(const QTreeWidgetItem* item, int column) {
    return Qt::Alignment(QFlag(item->data(column, Qt::TextAlignmentRole).toInt()));
}

} // namespace

ListCtrl::ListCtrl(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setIndentation(0);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSortingEnabled(false);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    header()->setMinimumSectionSize(0);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setColumnCount(1);
    headerItem()->setText(0, QString());
    header()->hideSection(0);
    setItemDelegate(new RowHeightDelegate(this, m_rowHeight));
    connect(this, &QTreeWidget::itemChanged, this, &ListCtrl::OnItemChanged);
}

ListCtrl::~ListCtrl() = default;

int ListCtrl::GetColumnCount() const {
    return m_columns;
}

int ListCtrl::InsertColumn(int column, std::string_view heading, int format, int width) {
    const int count = GetColumnCount();
    if (column < 0) {
        return -1;
    }
    column = std::min(column, count);
    if (count == 0) {
        header()->showSection(0);
        m_columns = 1;
    } else {
        m_columns = count + 1;
        // Move the later columns' headings and cells one place to the right.
        setColumnCount(count + 1);
        QTreeWidgetItem* head = headerItem();
        for (int c = count; c > column; --c) {
            head->setText(c, head->text(c - 1));
            head->setData(c, kFormatRole, head->data(c - 1, kFormatRole));
            head->setTextAlignment(c, AlignmentAt(head, c - 1));
            header()->resizeSection(c, header()->sectionSize(c - 1));
            for (int r = 0; r < topLevelItemCount(); ++r) {
                QTreeWidgetItem* item = topLevelItem(r);
                item->setText(c, item->text(c - 1));
                item->setTextAlignment(c, AlignmentAt(item, c - 1));
            }
        }
        for (int r = 0; r < topLevelItemCount(); ++r) {
            topLevelItem(r)->setText(column, QString());
        }
    }
    QTreeWidgetItem* head = headerItem();
    head->setText(column, Q(heading));
    head->setData(column, kFormatRole, format);
    head->setTextAlignment(column, AlignmentOf(format));
    if (width < 0) {
        width = QFontMetrics(header()->font()).horizontalAdvance(Q(heading)) + 12;
    }
    header()->resizeSection(column, width);
    for (int r = 0; r < topLevelItemCount(); ++r) {
        topLevelItem(r)->setTextAlignment(column, AlignmentOf(format));
    }
    return column;
}

bool ListCtrl::DeleteColumn(int column) {
    const int count = GetColumnCount();
    if (column < 0 || column >= count) {
        return false;
    }
    if (count == 1) {
        headerItem()->setText(0, QString());
        for (int r = 0; r < topLevelItemCount(); ++r) {
            topLevelItem(r)->setText(0, QString());
        }
        header()->hideSection(0);
        m_columns = 0;
        return true;
    }
    QTreeWidgetItem* head = headerItem();
    for (int c = column; c + 1 < count; ++c) {
        head->setText(c, head->text(c + 1));
        head->setData(c, kFormatRole, head->data(c + 1, kFormatRole));
        head->setTextAlignment(c, AlignmentAt(head, c + 1));
        header()->resizeSection(c, header()->sectionSize(c + 1));
        for (int r = 0; r < topLevelItemCount(); ++r) {
            QTreeWidgetItem* item = topLevelItem(r);
            item->setText(c, item->text(c + 1));
            item->setTextAlignment(c, AlignmentAt(item, c + 1));
        }
    }
    setColumnCount(count - 1);
    m_columns = count - 1;
    return true;
}

int ListCtrl::GetColumnWidth(int column) const {
    return column >= 0 && column < GetColumnCount() ? header()->sectionSize(column) : 0;
}

bool ListCtrl::SetColumnWidth(int column, int width) {
    if (column < 0 || column >= GetColumnCount()) {
        return false;
    }
    header()->resizeSection(column, std::max(0, width));
    return true;
}

std::string ListCtrl::GetColumnHeading(int column) const {
    return column >= 0 && column < GetColumnCount() ? headerItem()->text(column).toStdString() : std::string();
}

int ListCtrl::GetColumnFormat(int column) const {
    return column >= 0 && column < GetColumnCount() ? headerItem()->data(column, kFormatRole).toInt() : 0;
}

int ListCtrl::InsertItem(int row, std::string_view text, int image) {
    if (row < 0) {
        return -1;
    }
    row = std::min(row, topLevelItemCount());
    auto* item = new QTreeWidgetItem();
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    for (int c = 0; c < std::max(1, GetColumnCount()); ++c) {
        item->setTextAlignment(c, AlignmentOf(GetColumnFormat(c)));
    }
    item->setText(0, Q(text));
    item->setData(0, kImageRole, image);
    ApplyCheckable(item);
    if (const QImage* picture = GetSmallImage(image)) {
        item->setIcon(0, QIcon(QPixmap::fromImage(*picture)));
    }
    m_inStateChange = true;
    insertTopLevelItem(row, item);
    m_inStateChange = false;
    return row;
}

int ListCtrl::GetItemCount() const {
    return topLevelItemCount();
}

bool ListCtrl::DeleteItem(int row) {
    QTreeWidgetItem* item = RowItem(row);
    if (item == nullptr) {
        return false;
    }
    delete takeTopLevelItem(row);
    return true;
}

bool ListCtrl::DeleteAllItems() {
    clear();
    return true;
}

bool ListCtrl::SetItemText(int row, int column, std::string_view text) {
    QTreeWidgetItem* item = RowItem(row);
    if (item == nullptr || column < 0 || column >= std::max(1, GetColumnCount())) {
        return false;
    }
    item->setText(column, Q(text));
    return true;
}

std::string ListCtrl::GetItemText(int row, int column) const {
    QTreeWidgetItem* item = RowItem(row);
    if (item == nullptr || column < 0 || column >= std::max(1, GetColumnCount())) {
        return {};
    }
    return item->text(column).toStdString();
}

bool ListCtrl::SetItemData(int row, std::uintptr_t data) {
    QTreeWidgetItem* item = RowItem(row);
    if (item == nullptr) {
        return false;
    }
    item->setData(0, kDataRole, QVariant::fromValue<qulonglong>(data));
    return true;
}

std::uintptr_t ListCtrl::GetItemData(int row) const {
    QTreeWidgetItem* item = RowItem(row);
    return item == nullptr ? 0 : static_cast<std::uintptr_t>(item->data(0, kDataRole).toULongLong());
}

int ListCtrl::GetItemImage(int row) const {
    QTreeWidgetItem* item = RowItem(row);
    if (item == nullptr) {
        return -1;
    }
    const QVariant image = item->data(0, kImageRole);
    return image.isValid() ? image.toInt() : -1;
}

bool ListCtrl::SetItemImage(int row, int image) {
    QTreeWidgetItem* item = RowItem(row);
    if (item == nullptr) {
        return false;
    }
    item->setData(0, kImageRole, image);
    const QImage* picture = GetSmallImage(image);
    item->setIcon(0, picture ? QIcon(QPixmap::fromImage(*picture)) : QIcon());
    return true;
}

unsigned ListCtrl::GetItemState(int row, unsigned mask) const {
    QTreeWidgetItem* item = RowItem(row);
    if (item == nullptr) {
        return 0;
    }
    unsigned state = 0;
    if (item->isSelected()) {
        state |= LVIS_SELECTED;
    }
    if (currentItem() == item) {
        state |= LVIS_FOCUSED;
    }
    if (m_extendedStyle & LVS_EX_CHECKBOXES) {
        state |= IndexToStateImageMask(item->checkState(0) == Qt::Checked ? 2 : 1);
    }
    return state & mask;
}

bool ListCtrl::SetItemState(int row, unsigned state, unsigned mask) {
    QTreeWidgetItem* item = RowItem(row);
    if (item == nullptr) {
        return false;
    }
    if (mask & LVIS_SELECTED) {
        item->setSelected((state & LVIS_SELECTED) != 0);
    }
    if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED)) {
        setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    }
    if ((mask & LVIS_STATEIMAGEMASK) && (m_extendedStyle & LVS_EX_CHECKBOXES)) {
        const unsigned image = (state & LVIS_STATEIMAGEMASK) >> 12;
        if (image == 1 || image == 2) {
            item->setCheckState(0, image == 2 ? Qt::Checked : Qt::Unchecked);
        }
    }
    return true;
}

bool ListCtrl::GetCheck(int row) const {
    return GetItemState(row, LVIS_STATEIMAGEMASK) == IndexToStateImageMask(2);
}

bool ListCtrl::SetCheck(int row, bool checked) {
    return SetItemState(row, IndexToStateImageMask(checked ? 2 : 1), LVIS_STATEIMAGEMASK);
}

int ListCtrl::GetSelectedCount() const {
    int count = 0;
    for (int r = 0; r < topLevelItemCount(); ++r) {
        count += topLevelItem(r)->isSelected() ? 1 : 0;
    }
    return count;
}

int ListCtrl::GetNextSelectedItem(int after) const {
    for (int r = std::max(0, after + 1); r < topLevelItemCount(); ++r) {
        if (topLevelItem(r)->isSelected()) {
            return r;
        }
    }
    return -1;
}

bool ListCtrl::EnsureVisible(int row, bool partialOk) {
    QTreeWidgetItem* item = RowItem(row);
    if (item == nullptr) {
        return false;
    }
    if (partialOk && visualItemRect(item).intersects(viewport()->rect())) {
        return true;
    }
    scrollToItem(item, QAbstractItemView::EnsureVisible);
    return true;
}

void ListCtrl::SetExtendedStyle(unsigned style) {
    m_extendedStyle = style;
    m_inStateChange = true;
    for (int r = 0; r < topLevelItemCount(); ++r) {
        ApplyCheckable(topLevelItem(r));
    }
    m_inStateChange = false;
    viewport()->update();
}

void ListCtrl::SetSmallImageList(const gdi::Bitmap& strip, int imageWidth, gdi::COLORREF key) {
    m_smallImages.clear();
    if (strip.IsNull() || imageWidth <= 0) {
        return;
    }
    const QImage keyed = strip.WithTransparentColour(key);
    for (int x = 0; x + imageWidth <= keyed.width(); x += imageWidth) {
        m_smallImages.push_back(keyed.copy(x, 0, imageWidth, keyed.height()));
    }
    setIconSize(QSize(imageWidth, keyed.height()));
}

const QImage* ListCtrl::GetSmallImage(int index) const {
    return index >= 0 && index < GetSmallImageCount() ? &m_smallImages[static_cast<std::size_t>(index)] : nullptr;
}

QTreeWidgetItem* ListCtrl::RowItem(int row) const {
    return row >= 0 && row < topLevelItemCount() ? topLevelItem(row) : nullptr;
}

int ListCtrl::RowOf(const QTreeWidgetItem* item) const {
    return item == nullptr ? -1 : indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item));
}

void ListCtrl::OnStateImageChanged(int) {}

void ListCtrl::SetFixedRowHeight(int height) {
    m_rowHeight = height;
    // The view measures its rows again.
    doItemsLayout();
}

void ListCtrl::OnItemChanged(QTreeWidgetItem* item, int column) {
    if (column != 0 || m_inStateChange || !(m_extendedStyle & LVS_EX_CHECKBOXES)) {
        return;
    }
    const int now = item->checkState(0);
    if (item->data(0, kLastCheckRole).toInt() == now) {
        return;
    }
    item->setData(0, kLastCheckRole, now);
    OnStateImageChanged(RowOf(item));
}

void ListCtrl::ApplyCheckable(QTreeWidgetItem* item) const {
    if (m_extendedStyle & LVS_EX_CHECKBOXES) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        if (!item->data(0, Qt::CheckStateRole).isValid()) {
            item->setCheckState(0, Qt::Unchecked);
        }
        item->setData(0, kLastCheckRole, static_cast<int>(item->checkState(0)));
    } else {
        item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        item->setData(0, Qt::CheckStateRole, QVariant());
    }
}

} // namespace ui
