/*
 * Gives the data dialogs shared help with file choice, long work, fonts and organisation trees.
 * The runners prepare the bar and the disabled controls in one common way and hand the work a
 * progress callback; RunDataFileWork is layered on RunDataWork, while the slice runner takes no
 * database. A tree is built in two steps: MakeNodeItems links items outside any widget, then
 * FillNodeTree adds the finished top items and returns the nodes, which the caller has to keep
 * because it becomes their owner.
 */
#include "app/admin/DataDialogSupport.h"

#include "app/controls/CPercentProgressCtrl.h"
#include "app/shell/CVELMApp.h"
#include "app/work/LongWork.h"
#include "admin/DataFile.h"
#include "org/tree/OrgTreeArranger.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/ResourceModule.h"
#include "platform/ui/FileDialog.h"

#include <QPixmap>
#include <QPointer>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <algorithm>
#include <memory>
#include <utility>

namespace admin {
namespace {

constexpr int kTreeImages = 130;
constexpr int kTreeImageSize = 16;
constexpr int kUnitImage = 0;
constexpr int kPersonImage = 7;

bool EndsWithNoCase(const std::string& text, const std::string& end) {
    if (text.size() < end.size()) {
        return false;
    }
    for (std::size_t i = 0; i < end.size(); ++i) {
        char a = text[text.size() - end.size() + i];
        char b = end[i];
        // Only ASCII letters are folded; other bytes, such as those of Chinese file names, are
        // compared as they are.
        a = (a >= 'A' && a <= 'Z') ? static_cast<char>(a - 'A' + 'a') : a;
        b = (b >= 'A' && b <= 'Z') ? static_cast<char>(b - 'A' + 'a') : b;
        if (a != b) {
            return false;
        }
    }
    return true;
}

} // namespace

// The extension is appended as given, so it must include its dot. With ".dat", "a.DAT" stays
// unchanged and "a.txt" becomes "a.txt.dat".
std::string WithExtension(const std::string& path, const std::string& extension) {
    return EndsWithNoCase(path, extension) ? path : path + extension;
}

std::optional<std::string> ChooseDataFile(QWidget* parent, bool save, const std::string& title,
                                          const std::string& filter, const std::string& extension) {
    ui::FileDialogRequest request;
    request.save = save;
    request.title = title;
    request.filter = filter;
    const std::optional<ui::FileChoice> choice = ui::RunFileDialog(request, parent);
    if (!choice || choice->path.empty()) {
        return std::nullopt;
    }
    // Only a save adds the extension; a file to be opened has to keep the name it has on disk.
    return save ? WithExtension(choice->path, extension) : choice->path;
}

namespace {

// The work's rows as a percentage, for the dialog's bar and the runner's window; from either thread.
ProgressCallback PercentOf(CPercentProgressCtrl& bar, ui::WorkMonitor& monitor) {
    // Held by a shared pointer so that copies of the callback compare against the same last
    // percentage. It starts at 0, the position Prepared gives the bar.
    auto shown = std::make_shared<int>(0);
    QPointer<CPercentProgressCtrl> target(&bar);
    return [shown, target, &monitor](long done, long total) {
        // The product is formed as long long because long can have 32 bits: 30,000,000 of
        // 40,000,000 rows gives 3,000,000,000 / 40,000,000 = 75. A total of zero or less counts as
        // finished, and the result is capped at 100.
        const int percent = total > 0 ? static_cast<int>(std::min<long long>(100, done * 100LL / total)) : 100;
        if (percent != *shown) {
            *shown = percent;
            monitor.SetPos(percent);
            if (target) {
                // An automatic connection runs the lambda directly on the bar's own thread and
                // queues it from another one, so the widget is only moved on its own thread.
                QMetaObject::invokeMethod(
                    target,
                    [target, percent] {
                        // Tested again because a queued call may run after the bar has been
                        // destroyed.
                        if (target) {
                            target->SetPos(percent);
                        }
                    },
                    Qt::AutoConnection);
            }
        }
        // Stands outside the test so that it runs on every call, even while the percentage stays
        // the same.
        monitor.Tick();
    };
}

// Returns the object it was given, so the caller's LongWork must live until the run has ended.
LongWork& Prepared(LongWork& longWork, CPercentProgressCtrl& bar, const std::vector<QWidget*>& disable) {
    for (QWidget* control : disable) {
        longWork.Disable(control);
    }
    bar.SetRange(0, 100);
    bar.SetPos(0);
    return longWork;
}

} // namespace

std::string RunDataWork(const std::string& waitText, CDataAccess& db, CPercentProgressCtrl& bar,
                        const std::vector<QWidget*>& disable,
                        const std::function<std::string(const ProgressCallback&)>& work) {
    LongWork longWork(waitText);
    return Prepared(longWork, bar, disable).OnDatabase(db, [&](ui::WorkMonitor& monitor, CDataAccess&) {
        return work(PercentOf(bar, monitor));
    });
}

DataFileWork RunDataFileWork(const std::string& waitText, CDataAccess& db, CPercentProgressCtrl& bar,
                             const std::vector<QWidget*>& disable, DataFileWriter& file,
                             const std::function<std::string(const ProgressCallback&)>& work) {
    DataFileWork result;
    result.error = RunDataWork(waitText, db, bar, disable, [&](const ProgressCallback& progress) {
        // The file is created inside the work, so a slow disk is covered by the wait window too.
        // With created false the error is the creation error; with created true it comes from the
        // work.
        result.created = file.Create();
        return result.created ? work(progress) : file.CreateError();
    });
    return result;
}

std::string RunDataWorkInSlices(const std::string& waitText, CPercentProgressCtrl& bar,
                                const std::vector<QWidget*>& disable,
                                const std::function<std::string(const ProgressCallback&)>& work) {
    LongWork longWork(waitText);
    return Prepared(longWork, bar, disable).InSlices([&](ui::WorkMonitor& monitor) {
        return work(PercentOf(bar, monitor));
    });
}

QFont DialogFont(const CVELMApp& app) {
    return app.m_fontDialog ? app.m_fontDialog->QtFont() : gdi::Font("宋体", 14, 400).QtFont();
}

QFont ListFont(const CVELMApp& app) {
    return app.m_fontSmallBold ? app.m_fontSmallBold->QtFont() : gdi::Font("宋体", 12, 700).QtFont();
}

const NodeIcons& TreeNodeIcons() {
    // Made once: a tree of an organisation takes the same two pictures tens of thousands of times.
    static const NodeIcons icons = [] {
        const gdi::Bitmap bitmap = gdi::LoadBitmap(kTreeImages);
        const QImage strip = bitmap.IsNull() ? QImage() : bitmap.WithTransparentColour(gdi::kMagenta);
        // Without the picture strip the icons stay empty and the tree can still be built.
        if (strip.isNull()) {
            return NodeIcons();
        }
        const auto icon = [&strip](int index) {
            // The images lie side by side, so index 7 is cut from x = 7 * 16 = 112.
            return QIcon(QPixmap::fromImage(strip.copy(index * kTreeImageSize, 0, kTreeImageSize, kTreeImageSize)));
        };
        return NodeIcons{icon(kUnitImage), icon(kPersonImage)};
    }();
    return icons;
}

NodeItems MakeNodeItems(std::vector<std::unique_ptr<OrgNode>> nodes, const ItemMaker& make) {
    NodeItems items;
    const std::vector<OrgTreePlacement> placements = OrgTreeArranger::Arrange(nodes, items.nodes, OrgTreeRoots{});
    // Relies on parents being placed before their children: a child is attached through
    // p.parent->item, which is set only when the parent has had its turn.
    for (const OrgTreePlacement& p : placements) {
        QTreeWidgetItem* item = make(*p.node);
        p.node->item = item;
        if (item != nullptr && p.parent == nullptr) {
            items.tops.append(item);
        } else if (item != nullptr) {
            p.parent->item->addChild(item);
        }
    }
    return items;
}

std::vector<std::unique_ptr<OrgNode>> FillNodeTree(QTreeWidget& tree, NodeItems items) {
    // The subtrees are already complete, so one call hands the whole tree to the widget.
    tree.addTopLevelItems(items.tops);
    // The move must be written out: a member of a parameter is not moved implicitly, and a vector
    // of unique_ptr cannot be copied.
    return std::move(items.nodes);
}

std::string ItemPath(const QTreeWidgetItem* item) {
    std::string path;
    for (; item != nullptr; item = item->parent()) {
        const std::string text = item->text(0).toStdString();
        // The walk goes upwards, so each text is put in front: "C", then "B/C", then "A/B/C".
        path = path.empty() ? text : text + "/" + path;
    }
    return path;
}

void ExpandAncestors(QTreeWidgetItem* item) {
    // Starts at the parent, so the item's own expanded state is left alone; a null or top-level
    // item changes nothing.
    for (QTreeWidgetItem* parent = item != nullptr ? item->parent() : nullptr; parent != nullptr;
         parent = parent->parent()) {
        parent->setExpanded(true);
    }
}

} // namespace admin
