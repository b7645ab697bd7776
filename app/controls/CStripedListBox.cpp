/*
 * Offers a Qt list through index-based list box calls that take and return UTF-8 text. Painting
 * goes from the view to StripedDelegate and from there to the virtual DrawItem, so a subclass
 * changes the look of the rows by overriding that one method. The delegate also reads
 * m_nItemHeight whenever the view asks for a row's size.
 */
#include "app/controls/CStripedListBox.h"

#include "common/widgets/CGridListCtrl.h"
#include "platform/text/Gbk.h"

#include <QPainter>
#include <QStyledItemDelegate>

namespace {

constexpr int kTextIndent = 4;

class StripedDelegate : public QStyledItemDelegate {
public:
    // The list is also the delegate's parent, so Qt deletes the delegate along with it.
    explicit StripedDelegate(CStripedListBox* list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        gdi::Dc dc(*painter);
        const QRect r = option.rect;
        // QRect's right and bottom are the last pixels inside, while gdi::Rect ends one past them:
        // a row 200 wide from 0 has right() 199 and becomes 0 to 200.
        m_list->DrawItem(dc, index.row(), gdi::Rect(r.left(), r.top(), r.right() + 1, r.bottom() + 1),
                         (option.state & QStyle::State_Selected) != 0);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (m_list->m_nItemHeight > 0) {
            size.setHeight(m_list->m_nItemHeight);
        }
        return size;
    }

private:
    CStripedListBox* m_list;
};

QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

CStripedListBox::CStripedListBox(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new StripedDelegate(this));
    // The view may measure one item and use its size for all, so sizeHint must not vary by row.
    setUniformItemSizes(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::white);
    setPalette(palette);
}

CStripedListBox::~CStripedListBox() = default;

void CStripedListBox::SetItemHeight(int height) {
    m_nItemHeight = height;
    doItemsLayout();
}

int CStripedListBox::AddString(std::string_view text) {
    addItem(Q(text));
    return count() - 1;
}

int CStripedListBox::InsertString(int index, std::string_view text) {
    // An index out of range appends: with three items, both -1 and 7 insert at 3, and 3 is what
    // the caller gets back.
    if (index < 0 || index > count()) {
        index = count();
    }
    insertItem(index, Q(text));
    return index;
}

bool CStripedListBox::DeleteString(int index) {
    if (index < 0 || index >= count()) {
        return false;
    }
    // takeItem only detaches the item and leaves its ownership to the caller.
    delete takeItem(index);
    return true;
}

void CStripedListBox::ResetContent() {
    clear();
}

int CStripedListBox::GetCount() const {
    return count();
}

std::string CStripedListBox::GetText(int index) const {
    const QListWidgetItem* it = item(index);
    return it == nullptr ? std::string() : it->text().toStdString();
}

int CStripedListBox::GetCurSel() const {
    return currentRow();
}

bool CStripedListBox::SetCurSel(int index) {
    // An invalid index, -1 included, clears the current row and reports false.
    if (index < 0 || index >= count()) {
        setCurrentRow(-1);
        return false;
    }
    setCurrentRow(index);
    return true;
}

void CStripedListBox::DrawItem(gdi::Dc& dc, int index, const gdi::Rect& rect, bool selected) const {
    if (selected) {
        dc.FillSolidRect(rect, CGridListCtrl::kSelectedBack);
        dc.SetTextColor(0xFFFFFF);
    } else {
        // The stripe follows the row's position, not the item, so an insertion or deletion swaps
        // the colours of the items below it.
        dc.FillSolidRect(rect, index % 2 == 1 ? CGridListCtrl::kOddBack : CGridListCtrl::kEvenBack);
        dc.SetTextColor(0x000000);
    }
    dc.SetBkMode(gdi::TRANSPARENT);
    const gdi::Font old = dc.SelectObject(gdi::Font::FromQFont(font()));
    gdi::Rect text = rect;
    text.left += kTextIndent;
    // Only the drawn text is cut; GetText still returns the whole.
    dc.DrawText(text::CutGbk(GetText(index), kMaxItemText), text,
                gdi::DT_LEFT | gdi::DT_VCENTER | gdi::DT_SINGLELINE | gdi::DT_NOPREFIX);
    dc.SelectObject(old);
}
