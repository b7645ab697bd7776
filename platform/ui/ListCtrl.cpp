/*
 * Shows and edits a flat table of text rows through a Qt tree view. ListCtrl takes the calls and
 * checks their indexes, ListModel holds the columns and rows, and the view reads cells back
 * through the model's data(). A change to the stored rows has to be announced by a model signal or
 * a begin/end pair, or the view goes on painting what it had. The model reads the extended style
 * and the icons straight from its ListCtrl, and keeps a running count of checked rows that bulk
 * writes must bring up to date with Recount.
 */
#include "platform/ui/ListCtrl.h"

#include <QAbstractTableModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPixmap>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <climits>

namespace ui {

namespace {

// The length goes along with the pointer because a string_view need not end in a null character.
QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Gives every row the list's fixed height when it has one.
class RowHeightDelegate : public QStyledItemDelegate {
public:
    // Keeps a reference to the list's height, not a copy, so a later SetFixedRowHeight takes
    // effect without a new delegate. The int must outlive the delegate's use, which holds because
    // it is a member of the list that owns the delegate.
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

// Only the two justify bits count, so image flags in the format do not disturb it: 0x801 & 0x3 is
// 1, which is right. The left-over value 3 falls to left.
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

} // namespace

ListRow ListRow::Of(const std::vector<std::string>& cells) {
    ListRow row;
    row.texts.reserve(cells.size());
    for (const std::string& cell : cells) {
        row.texts.push_back(Q(cell));
    }
    return row;
}

// Grows the row only as far as the column written: setting column 3 of a row with one text makes
// four cells, with 1 and 2 empty. A negative column is ignored.
void ListRow::SetText(int column, std::string_view text) {
    if (column < 0) {
        return;
    }
    if (static_cast<std::size_t>(column) >= texts.size()) {
        texts.resize(static_cast<std::size_t>(column) + 1);
    }
    texts[static_cast<std::size_t>(column)] = Q(text);
}

// The rows and headings of a list. The view asks for the cells of the rows it shows; nothing is made per row
// beforehand.
class ListModel : public QAbstractTableModel {
public:
    struct Column {
        QString heading;
        int format = LVCFMT_LEFT;
    };

    // The list is the model's Qt parent and so deletes it. The constructor may only store the
    // reference, because it runs while the list's later members are not yet initialised.
    explicit ListModel(ListCtrl& list) : QAbstractTableModel(&list), m_list(list) {}

    // A valid parent means a row is being asked for its children; a table has none, so the answer
    // is 0.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        // A list without columns keeps one hidden, so that the texts of column 0 have a place.
        return parent.isValid() ? 0 : std::max(1, static_cast<int>(columns.size()));
    }

    // Serves one cell in one role. An invalid index has row -1, which RowAt turns into null and so
    // an empty answer. Rows may hold fewer texts than there are columns, and the cells beyond them
    // read as empty.
    QVariant data(const QModelIndex& index, int role) const override {
        const ListRow* row = RowAt(index.row());
        if (row == nullptr) {
            return {};
        }
        const auto column = static_cast<std::size_t>(index.column());
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return column < row->texts.size() ? row->texts[column] : QString();
        case Qt::TextAlignmentRole:
            return static_cast<int>(AlignmentOf(FormatOf(index.column())));
        case Qt::DecorationRole:
            // An image number outside the current icon list shows no icon, so rows may name images
            // before SetSmallImageList has supplied them.
            if (column == 0 && row->image >= 0 && row->image < static_cast<int>(m_list.m_smallIcons.size())) {
                return m_list.m_smallIcons[static_cast<std::size_t>(row->image)];
            }
            return {};
        case Qt::CheckStateRole:
            if (column == 0 && Checkable()) {
                return row->checked ? Qt::Checked : Qt::Unchecked;
            }
            return {};
        default:
            return {};
        }
    }

    // The way in for a click on a check box. OnStateImageChanged is called only when the state
    // really changed, yet the answer is true either way, since the cell then holds the value asked
    // for.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::CheckStateRole || index.column() != 0 || !Checkable() || RowAt(index.row()) == nullptr) {
            return false;
        }
        if (SetChecked(index.row(), value.toInt() == Qt::Checked)) {
            m_list.OnStateImageChanged(index.row());
        }
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid()) {
            return Qt::NoItemFlags;
        }
        Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
        if (Checkable()) {
            flags |= Qt::ItemIsUserCheckable;
        }
        return flags;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(columns.size())) {
            return {};
        }
        if (role == Qt::DisplayRole) {
            return columns[static_cast<std::size_t>(section)].heading;
        }
        if (role == Qt::TextAlignmentRole) {
            return static_cast<int>(AlignmentOf(FormatOf(section)));
        }
        return {};
    }

    ListRow* RowAt(int row) { return row >= 0 && row < rowCount() ? &rows[static_cast<std::size_t>(row)] : nullptr; }
    const ListRow* RowAt(int row) const {
        return row >= 0 && row < rowCount() ? &rows[static_cast<std::size_t>(row)] : nullptr;
    }
    int FormatOf(int column) const {
        return column >= 0 && column < static_cast<int>(columns.size())
                   ? columns[static_cast<std::size_t>(column)].format
                   : LVCFMT_LEFT;
    }
    bool Checkable() const { return (m_list.m_extendedStyle & LVS_EX_CHECKBOXES) != 0; }

    // Answers whether the state changed; the caller tells the list.
    bool SetChecked(int row, bool checked) {
        ListRow* r = RowAt(row);
        if (r == nullptr || r->checked == checked) {
            return false;
        }
        r->checked = checked;
        // Every single-row change goes through here to keep checkedCount equal to the number of
        // checked rows; the early return above stops a repeated value from being counted twice.
        checkedCount += checked ? 1 : -1;
        const QModelIndex at = index(row, 0);
        emit dataChanged(at, at, {Qt::CheckStateRole});
        return true;
    }
    void RowsChanged(int first, int last) {
        if (first <= last) {
            emit dataChanged(index(first, 0), index(last, columnCount() - 1));
        }
    }
    // Needed after code that writes the checked flags of many rows directly, since such writes
    // bypass the running count.
    void Recount() {
        checkedCount =
            static_cast<int>(std::count_if(rows.begin(), rows.end(), [](const ListRow& r) { return r.checked; }));
    }

    // Swaps the whole content between the reset signals. The view drops its selection and current
    // row, and the old rows are freed when the parameter goes out of scope, after the view has
    // been told.
    void Reset(std::vector<ListRow> fresh) {
        beginResetModel();
        rows.swap(fresh);
        Recount();
        endResetModel();
    }
    void InsertColumnAt(int column, Column heading) {
        beginInsertColumns(QModelIndex(), column, column);
        columns.insert(columns.begin() + column, std::move(heading));
        // Only rows with a text at or after the new column need shifting. With texts A, B and a
        // new column 1 the row becomes A, empty, B; a row holding just A is left alone, as its
        // missing cells read as empty already.
        for (ListRow& row : rows) {
            if (static_cast<std::size_t>(column) < row.texts.size()) {
                row.texts.insert(row.texts.begin() + column, QString());
            }
        }
        endInsertColumns();
    }
    // Takes the cell out of each row along with the heading, so the texts to its right move one
    // column left. The caller must pass an existing column.
    void RemoveColumnAt(int column) {
        beginRemoveColumns(QModelIndex(), column, column);
        columns.erase(columns.begin() + column);
        for (ListRow& row : rows) {
            if (static_cast<std::size_t>(column) < row.texts.size()) {
                row.texts.erase(row.texts.begin() + column);
            }
        }
        endRemoveColumns();
    }
    void InsertRowAt(int row, ListRow value) {
        beginInsertRows(QModelIndex(), row, row);
        checkedCount += value.checked ? 1 : 0;
        rows.insert(rows.begin() + row, std::move(value));
        endInsertRows();
    }
    // The row's check is taken off the count before the erase, while the row can still be read.
    // The caller must pass an existing row.
    void RemoveRowAt(int row) {
        beginRemoveRows(QModelIndex(), row, row);
        checkedCount -= rows[static_cast<std::size_t>(row)].checked ? 1 : 0;
        rows.erase(rows.begin() + row);
        endRemoveRows();
    }
    void HeadingChanged(int column) { emit headerDataChanged(Qt::Horizontal, column, column); }

    std::vector<Column> columns;
    std::vector<ListRow> rows;
    int checkedCount = 0;

private:
    ListCtrl& m_list;
};

// The model is set before the header is touched, because hideSection(0) needs a section to hide
// and the model reports one column even while the list has none. Uniform row heights let the view
// measure one row for all, which keeps thousands of rows cheap and rests on every row having the
// same height.
ListCtrl::ListCtrl(QWidget* parent) : QTreeView(parent), m_model(new ListModel(*this)) {
    setModel(m_model);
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
    header()->hideSection(0);
    setItemDelegate(new RowHeightDelegate(this, m_rowHeight));
}

ListCtrl::~ListCtrl() = default;

int ListCtrl::GetColumnCount() const {
    return static_cast<int>(m_model->columns.size());
}

// A column past the end is appended: asking for 9 in a list of three gives 3. The index answered
// is the one used, not the one asked for.
int ListCtrl::InsertColumn(int column, std::string_view heading, int format, int width) {
    const int count = GetColumnCount();
    if (column < 0) {
        return -1;
    }
    column = std::min(column, count);
    // The model already reports one column here, so announcing an insertion would give the view a
    // second one. The heading is filled in and the cells repainted instead, and texts that rows
    // already hold for column 0 come into sight.
    if (count == 0) {
        // The hidden column becomes the first.
        m_model->columns.push_back({Q(heading), format});
        m_model->HeadingChanged(0);
        m_model->RowsChanged(0, m_model->rowCount() - 1);
        header()->showSection(0);
    } else {
        m_model->InsertColumnAt(column, {Q(heading), format});
    }
    // The 12 pixels are added so that the heading is not set edge to edge in its section.
    if (width < 0) {
        width = QFontMetrics(header()->font()).horizontalAdvance(Q(heading)) + 12;
    }
    header()->resizeSection(column, width);
    return column;
}

bool ListCtrl::DeleteColumn(int column) {
    const int count = GetColumnCount();
    if (column < 0 || column >= count) {
        return false;
    }
    // The counterpart of inserting the first column: the view's column count stays at one, so the
    // section is hidden and not removed. The rows survive with their column 0 text emptied.
    if (count == 1) {
        m_model->columns.clear();
        for (ListRow& row : m_model->rows) {
            if (!row.texts.empty()) {
                row.texts.front().clear();
            }
        }
        m_model->HeadingChanged(0);
        m_model->RowsChanged(0, m_model->rowCount() - 1);
        header()->hideSection(0);
        return true;
    }
    m_model->RemoveColumnAt(column);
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
    return column >= 0 && column < GetColumnCount()
               ? m_model->columns[static_cast<std::size_t>(column)].heading.toStdString()
               : std::string();
}

int ListCtrl::GetColumnFormat(int column) const {
    return column >= 0 && column < GetColumnCount() ? m_model->FormatOf(column) : 0;
}

// A new row starts unchecked and with item data 0; only its first cell is filled. Rows at and
// after the position move down by one.
int ListCtrl::InsertItem(int row, std::string_view text, int image) {
    if (row < 0) {
        return -1;
    }
    row = std::min(row, GetItemCount());
    ListRow value;
    value.texts.push_back(Q(text));
    value.image = image;
    m_model->InsertRowAt(row, std::move(value));
    return row;
}

int ListCtrl::GetItemCount() const {
    return m_model->rowCount();
}

bool ListCtrl::DeleteItem(int row) {
    if (m_model->RowAt(row) == nullptr) {
        return false;
    }
    m_model->RemoveRowAt(row);
    return true;
}

bool ListCtrl::DeleteAllItems() {
    m_model->Reset({});
    return true;
}

// Moves the rows to keep into a new vector and resets the model once, instead of signalling each
// removal. With marks {true, false} on three rows, row 0 goes and rows 1 and 2 become 0 and 1.
void ListCtrl::DeleteItems(const std::vector<bool>& rows) {
    std::vector<ListRow> kept;
    kept.reserve(m_model->rows.size());
    for (std::size_t r = 0; r < m_model->rows.size(); ++r) {
        if (r >= rows.size() || !rows[r]) {
            kept.push_back(std::move(m_model->rows[r]));
        }
    }
    // Nothing was marked. The texts have already been moved out of the model's rows, so they must
    // be swapped back; no reset is made, and selection and focus stay.
    if (kept.size() == m_model->rows.size()) {
        m_model->rows.swap(kept);
        return;
    }
    m_model->Reset(std::move(kept));
    if (m_extendedStyle & LVS_EX_CHECKBOXES) {
        OnStateImageChanged(-1);
    }
}

void ListCtrl::SetRows(std::vector<ListRow> rows) {
    // A list without check boxes holds no checked rows, so flags the caller set are cleared before
    // Recount sees them.
    if (!(m_extendedStyle & LVS_EX_CHECKBOXES)) {
        for (ListRow& row : rows) {
            row.checked = false;
        }
    }
    m_model->Reset(std::move(rows));
    if (m_extendedStyle & LVS_EX_CHECKBOXES) {
        OnStateImageChanged(-1);
    }
}

bool ListCtrl::SetItemText(int row, int column, std::string_view text) {
    ListRow* r = m_model->RowAt(row);
    // The max lets column 0 be written while the list has no columns; the text waits in the hidden
    // column until one is inserted.
    if (r == nullptr || column < 0 || column >= std::max(1, GetColumnCount())) {
        return false;
    }
    r->SetText(column, text);
    const QModelIndex at = m_model->index(row, column);
    emit m_model->dataChanged(at, at, {Qt::DisplayRole});
    return true;
}

std::string ListCtrl::GetItemText(int row, int column) const {
    const ListRow* r = m_model->RowAt(row);
    if (r == nullptr || column < 0 || column >= std::max(1, GetColumnCount()) ||
        static_cast<std::size_t>(column) >= r->texts.size()) {
        return {};
    }
    return r->texts[static_cast<std::size_t>(column)].toStdString();
}

bool ListCtrl::SetItemData(int row, std::uintptr_t data) {
    ListRow* r = m_model->RowAt(row);
    if (r == nullptr) {
        return false;
    }
    r->data = data;
    return true;
}

std::uintptr_t ListCtrl::GetItemData(int row) const {
    const ListRow* r = m_model->RowAt(row);
    return r == nullptr ? 0 : r->data;
}

int ListCtrl::GetItemImage(int row) const {
    const ListRow* r = m_model->RowAt(row);
    return r == nullptr ? -1 : r->image;
}

bool ListCtrl::SetItemImage(int row, int image) {
    ListRow* r = m_model->RowAt(row);
    if (r == nullptr) {
        return false;
    }
    r->image = image;
    const QModelIndex at = m_model->index(row, 0);
    emit m_model->dataChanged(at, at, {Qt::DecorationRole});
    return true;
}

// Gathers the state from three places: selection and focus from the selection model, the check
// from the row. With check boxes a checked row gives 0x2000 and an unchecked one 0x1000; without
// them those bits are 0.
unsigned ListCtrl::GetItemState(int row, unsigned mask) const {
    const ListRow* r = m_model->RowAt(row);
    if (r == nullptr) {
        return 0;
    }
    const QModelIndex at = m_model->index(row, 0);
    unsigned state = 0;
    if (selectionModel()->isSelected(at)) {
        state |= LVIS_SELECTED;
    }
    if (selectionModel()->currentIndex().isValid() && selectionModel()->currentIndex().row() == row) {
        state |= LVIS_FOCUSED;
    }
    if (m_extendedStyle & LVS_EX_CHECKBOXES) {
        state |= IndexToStateImageMask(r->checked ? 2 : 1);
    }
    return state & mask;
}

// Changes only the states named in the mask. Focus can be given but not taken away: a mask with
// LVIS_FOCUSED and a state without it changes nothing.
bool ListCtrl::SetItemState(int row, unsigned state, unsigned mask) {
    if (m_model->RowAt(row) == nullptr) {
        return false;
    }
    const QModelIndex at = m_model->index(row, 0);
    if (mask & LVIS_SELECTED) {
        selectionModel()->select(
            at, ((state & LVIS_SELECTED) ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                    QItemSelectionModel::Rows);
    }
    if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED)) {
        // NoUpdate moves the focus alone; the selection is governed by its own bit above.
        selectionModel()->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
    }
    if ((mask & LVIS_STATEIMAGEMASK) && (m_extendedStyle & LVS_EX_CHECKBOXES)) {
        const unsigned image = (state & LVIS_STATEIMAGEMASK) >> 12;
        // 0x2000 >> 12 is 2, checked, and 0x1000 gives 1, unchecked. Other image numbers are
        // ignored, and the list is told only of a real change.
        if ((image == 1 || image == 2) && m_model->SetChecked(row, image == 2)) {
            OnStateImageChanged(row);
        }
    }
    return true;
}

// Without check boxes the state image reads 0, never 0x2000, so the answer is false, as it is for
// a row outside the list.
bool ListCtrl::GetCheck(int row) const {
    return GetItemState(row, LVIS_STATEIMAGEMASK) == IndexToStateImageMask(2);
}

bool ListCtrl::SetCheck(int row, bool checked) {
    return SetItemState(row, IndexToStateImageMask(checked ? 2 : 1), LVIS_STATEIMAGEMASK);
}

std::vector<bool> ListCtrl::GetChecks() const {
    std::vector<bool> checks(m_model->rows.size(), false);
    if (m_extendedStyle & LVS_EX_CHECKBOXES) {
        for (std::size_t r = 0; r < checks.size(); ++r) {
            checks[r] = m_model->rows[r].checked;
        }
    }
    return checks;
}

// Writes the flags directly and sends one signal for the whole span, which spares a signal per row
// when thousands change. If rows 2 and 7 change, the signal covers 2 to 7 and OnStateImageChanged
// gets -1; if only row 4 changes, it gets 4. No change, no call.
void ListCtrl::SetChecks(const std::vector<bool>& checks) {
    if (!(m_extendedStyle & LVS_EX_CHECKBOXES)) {
        return;
    }
    const std::size_t n = std::min(checks.size(), m_model->rows.size());
    int first = INT_MAX;
    int last = -1;
    for (std::size_t r = 0; r < n; ++r) {
        if (m_model->rows[r].checked != checks[r]) {
            m_model->rows[r].checked = checks[r];
            first = std::min(first, static_cast<int>(r));
            last = static_cast<int>(r);
        }
    }
    if (last < 0) {
        return;
    }
    // The flags were written without SetChecked, so the count is taken anew before anyone told of
    // the change can ask for it.
    m_model->Recount();
    emit m_model->dataChanged(m_model->index(first, 0), m_model->index(last, 0), {Qt::CheckStateRole});
    OnStateImageChanged(first == last ? first : -1);
}

void ListCtrl::SetAllChecks(bool checked) {
    SetChecks(std::vector<bool>(m_model->rows.size(), checked));
}

int ListCtrl::GetCheckedCount() const {
    return (m_extendedStyle & LVS_EX_CHECKBOXES) ? m_model->checkedCount : 0;
}

// Adds up the heights of the selected ranges. Rows are selected whole, so a range that starts at
// column 0 stands for its rows.
int ListCtrl::GetSelectedCount() const {
    int count = 0;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        if (range.left() == 0) {
            count += range.height();
        }
    }
    return count;
}

// Ranges come in no promised order, so the smallest candidate of all is kept. For a range of rows
// 3 to 5, after = 3 gives 4 and after = 5 skips it. A loop that passes each answer back in,
// starting at -1, meets every selected row in ascending order.
int ListCtrl::GetNextSelectedItem(int after) const {
    int next = -1;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        if (range.left() != 0 || range.bottom() <= after) {
            continue;
        }
        const int candidate = std::max(range.top(), after + 1);
        if (next < 0 || candidate < next) {
            next = candidate;
        }
    }
    return next;
}

bool ListCtrl::EnsureVisible(int row, bool partialOk) {
    const QModelIndex at = RowIndex(row);
    if (!at.isValid()) {
        return false;
    }
    if (partialOk && visualRect(at).intersects(viewport()->rect())) {
        return true;
    }
    scrollTo(at, QAbstractItemView::EnsureVisible);
    return true;
}

// The base class may also move the horizontal bar, so its value is noted first and put back
// afterwards.
void ListCtrl::scrollTo(const QModelIndex& index, ScrollHint hint) {
    QScrollBar* across = horizontalScrollBar();
    const int kept = across->value();
    QTreeView::scrollTo(index, hint);
    across->setValue(kept);
}

void ListCtrl::SetExtendedStyle(unsigned style) {
    const bool hadChecks = (m_extendedStyle & LVS_EX_CHECKBOXES) != 0;
    m_extendedStyle = style;
    // The flags and the count are cleared together; otherwise GetCheckedCount would report old
    // checks once boxes are shown again.
    if (hadChecks && !(style & LVS_EX_CHECKBOXES)) {
        // A list without boxes keeps no checks: boxes shown again start cleared.
        for (ListRow& row : m_model->rows) {
            row.checked = false;
        }
        m_model->checkedCount = 0;
    }
    m_model->RowsChanged(0, m_model->rowCount() - 1);
    viewport()->update();
}

// Replaces the images at once; a null strip or a width of 0 or less just leaves the list without
// any. The rows are announced as changed on both paths, since their icons come from this list.
void ListCtrl::SetSmallImageList(const gdi::Bitmap& strip, int imageWidth, gdi::COLORREF key) {
    m_smallImages.clear();
    m_smallIcons.clear();
    if (strip.IsNull() || imageWidth <= 0) {
        m_model->RowsChanged(0, m_model->rowCount() - 1);
        return;
    }
    const QImage keyed = strip.WithTransparentColour(key);
    // Only whole images are cut: a keyed strip 70 pixels wide with images of 16 gives four, at 0,
    // 16, 32 and 48, and the last 6 pixels are left out.
    for (int x = 0; x + imageWidth <= keyed.width(); x += imageWidth) {
        m_smallImages.push_back(keyed.copy(x, 0, imageWidth, keyed.height()));
        m_smallIcons.emplace_back(QPixmap::fromImage(m_smallImages.back()));
    }
    setIconSize(QSize(imageWidth, keyed.height()));
    m_model->RowsChanged(0, m_model->rowCount() - 1);
}

// The pointer goes into the list's own vector and is valid only until the next SetSmallImageList.
const QImage* ListCtrl::GetSmallImage(int index) const {
    return index >= 0 && index < GetSmallImageCount() ? &m_smallImages[static_cast<std::size_t>(index)] : nullptr;
}

QModelIndex ListCtrl::RowIndex(int row, int column) const {
    if (m_model->RowAt(row) == nullptr || column < 0 || column >= m_model->columnCount()) {
        return {};
    }
    return m_model->index(row, column);
}

int ListCtrl::RowOf(const QModelIndex& index) {
    return index.isValid() ? index.row() : -1;
}

// Does nothing here; a derived list overrides it to follow its check boxes.
void ListCtrl::OnStateImageChanged(int) {}

void ListCtrl::SetFixedRowHeight(int height) {
    m_rowHeight = height;
    // The view measures its rows again.
    doItemsLayout();
}

} // namespace ui
