/*
 * Makes the tree control, fills it from organisation records and makes list rows, running slow
 * reading and building through LongWork while controls are touched only outside the worker. The
 * usual path is CreateTree, then ReadRecords, then FillTree, which links each item to its record
 * in both directions. NodeOf follows that link back from an item, so the records must live as long
 * as the items are used. MakeRows and FillList split the work in the same way for lists.
 */
#include "app/org/OrgTreeWidgets.h"
#include "app/dialogs/FailureTeller.h"

#include "app/work/LongWork.h"
#include "common/db/CDataAccess.h"
#include "common/text/CFuncString.h"
#include "org/tree/OrgNodeLoader.h"
#include "org/tree/OrgTreeArranger.h"
#include "platform/gdi/Colour.h"
#include "platform/gdi/ResourceModule.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/ListCtrl.h"

#include <QTreeWidget>

#include <chrono>

namespace orgwidgets {
namespace {
constexpr int kTreeImages = 130;
// The strip is cut into this many squares, so it also bounds the image index that FillTree
// accepts.
constexpr int kImageCount = 11;
constexpr const char* kReading = "正在读取单位和人员，请稍候...";
constexpr std::chrono::milliseconds kReadingWindowDelay{300};
} // namespace

// The dialog becomes the parent and deletes the tree. The frame only lends its place and font, and
// may be null, which leaves the tree without a set geometry. A frame at (10, 20) of 200 by 300
// gives a tree at (11, 24) of 198 by 295.
QTreeWidget* CreateTree(QWidget* dialog, QWidget* frame, int controlId) {
    auto* tree = new QTreeWidget(dialog);
    ui::SetControlId(tree, controlId);
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(true);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setDragDropMode(QAbstractItemView::NoDragDrop);
    tree->setIconSize(QSize(16, 16));
    // Every row is one line beside an icon of one size: measuring each (a long name through the text shaper) for
    // a unit of tens of thousands of persons held the window.
    tree->setUniformRowHeights(true);
    tree->setStyleSheet(QStringLiteral("QTreeView { background: white; }"
                                       "QTreeView::item:selected { color: blue; background: white;"
                                       " border: 1px solid blue; }"));
    if (frame != nullptr) {
        const QRect r = frame->geometry();
        tree->setGeometry(r.adjusted(1, 4, -1, -1));
        tree->setFont(frame->font());
    }
    // A child made after its dialog is already on screen stays hidden until it is shown
    // explicitly.
    tree->show();
    return tree;
}

// Image i starts at pixel i * 16 of the strip, so image 3 covers columns 48 to 63. Magenta becomes
// transparent before the cutting. When the strip cannot be loaded the vector still has its full
// length, filled with empty icons, so indexes stay valid and the rows merely lack a picture.
std::vector<QIcon> TreeIcons() {
    std::vector<QIcon> icons;
    const gdi::Bitmap strip = gdi::LoadBitmap(kTreeImages);
    const QImage keyed = strip.IsNull() ? QImage() : strip.WithTransparentColour(gdi::kMagenta);
    for (int i = 0; i < kImageCount; ++i) {
        icons.emplace_back(keyed.isNull() ? QPixmap() : QPixmap::fromImage(keyed.copy(i * 16, 0, 16, 16)));
    }
    return icons;
}

std::vector<std::unique_ptr<OrgNode>> ReadRecords(CDataAccess* db, OutlineLoader load) {
    if (db == nullptr) {
        return {};
    }
    std::string error;
    std::optional<std::vector<std::unique_ptr<OrgNode>>> records;
    {
        // The inner block ends this LongWork before a failure is told below.
        LongWork work(kReading);
        work.ShowAfter(kReadingWindowDelay);
        records = work.OnDatabase(*db, [load, &error](ui::WorkMonitor&, CDataAccess& lent) {
            auto read = load(lent);
            // The error text is copied while the lent connection is at hand, because the load ran
            // on that one and left its message there.
            error = read ? std::string() : lent.m_strError;
            return read;
        });
    }
    // A list that could not be read is told, not shown as an organisation without units.
    if (!records) {
        TellFailure({kRecordsUnread, error});
        return {};
    }
    return std::move(*records);
}

// An item without a stored record yields zero from the empty variant, and so a null pointer.
OrgNode* NodeOf(const QTreeWidgetItem* item) {
    return item == nullptr ? nullptr : reinterpret_cast<OrgNode*>(item->data(0, Qt::UserRole).value<quintptr>());
}

// On return the caller's vector holds the placed records, which the items point to, and the result
// holds those left out. The records themselves do not move in memory, since only their unique_ptr
// owners change hands.
std::vector<std::unique_ptr<OrgNode>> FillTree(QTreeWidget* tree, std::vector<std::unique_ptr<OrgNode>>& records,
                                               bool reportClient, const std::string& reportUnitId,
                                               const std::vector<QIcon>& icons, int (*image)(const OrgNode&, bool)) {
    std::vector<std::unique_ptr<OrgNode>> placed;
    QList<QTreeWidgetItem*> tops;
    // Placing the records and making their items grow with the organisation: on a worker, which touches nothing
    // of the tree control. The items are joined while they stand outside the tree, then handed to it at once.
    LongWork work(kReading);
    work.ShowAfter(kReadingWindowDelay);
    work.OnWorker([&](ui::WorkMonitor&) {
        const std::vector<OrgTreePlacement> placements =
            OrgTreeArranger::Arrange(records, placed, OrgTreeRoots{reportClient, reportUnitId});
        for (const OrgTreePlacement& p : placements) {
            auto* item = new QTreeWidgetItem;
            item->setText(0, QString::fromStdString(p.node->MC));
            item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(p.node)));
            // The callback may answer an index outside the icons, such as -1, to leave the item
            // without a picture.
            const int index = image(*p.node, p.parent == nullptr);
            if (index >= 0 && index < static_cast<int>(icons.size())) {
                item->setIcon(0, icons[static_cast<std::size_t>(index)]);
            }
            // Set before any child is handled: a child is attached through its parent's item,
            // which works because the placements list parents first.
            p.node->item = item;
            if (p.parent == nullptr) {
                tops.append(item);
            } else {
                p.parent->item->addChild(item);
            }
        }
    });
    // The tree takes ownership of the items here and appends them to any top items it already has.
    tree->addTopLevelItems(tops);
    // What was not placed must be moved out first, as the next line overwrites the vector.
    std::vector<std::unique_ptr<OrgNode>> left = std::move(records);
    records = std::move(placed);
    return left;
}

std::vector<ui::ListRow> MakeRows(const std::function<std::vector<ui::ListRow>()>& make) {
    std::vector<ui::ListRow> rows;
    LongWork work(kReading);
    work.ShowAfter(kReadingWindowDelay);
    work.OnWorker([&](ui::WorkMonitor&) { rows = make(); });
    return rows;
}

void FillList(ui::ListCtrl& list, const std::function<std::vector<ui::ListRow>()>& make) {
    list.SetRows(MakeRows(make));
}

} // namespace orgwidgets
