// The unit trees of the report-data dialogs over an organisation: 202 persons of a report file (the import
// dialog's file tree) and 22,000 units and persons (the export dialog's choice tree). Measured: the items made
// with their icons (on a worker in the dialogs), handing them to the tree (the window thread's part), and the
// first layout and paint of the shown tree.
#include "app/admin/DataDialogSupport.h"
#include "org/tree/OrgNode.h"
#include "platform/gdi/FontMap.h"
#include "platform/gdi/ResourceModule.h"
#include "resources/ProgramResources.h"

#include <QApplication>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A unit with the persons below it, named as an organisation's are.
std::vector<std::unique_ptr<OrgNode>> Organisation(int persons) {
    std::vector<std::unique_ptr<OrgNode>> nodes;
    auto unit = std::make_unique<OrgNode>();
    unit->ID = "U";
    unit->MC = "干部信息库";
    nodes.push_back(std::move(unit));
    const char* names[] = {"王建国", "李秀英", "张志强", "刘海燕", "陈晓东", "杨红梅", "赵玉兰", "黄春梅"};
    for (int i = 0; i < persons; ++i) {
        auto person = std::make_unique<OrgNode>();
        person->ID = "P" + std::to_string(i);
        person->PID = "U";
        person->LX = 1;
        person->XH = i + 1;
        person->MC = std::string(names[i % 8]) + std::to_string(i % 100);
        nodes.push_back(std::move(person));
    }
    return nodes;
}

admin::NodeItems Items(int persons) {
    const admin::NodeIcons& icons = admin::TreeNodeIcons();
    return admin::MakeNodeItems(Organisation(persons), [&icons](OrgNode& node) {
        auto* item = new QTreeWidgetItem();
        item->setText(0, QString::fromStdString(node.MC));
        item->setIcon(0, icons.Of(node));
        return item;
    });
}

void Fill(QTreeWidget& tree, int persons) {
    tree.clear();
    auto placed = admin::FillNodeTree(tree, Items(persons));
    benchmark::DoNotOptimize(placed.data());
}

void BM_TreeItems(benchmark::State& state) {
    QTreeWidget tree;
    for (auto _ : state) {
        Fill(tree, static_cast<int>(state.range(0)));
    }
}
BENCHMARK(BM_TreeItems)->Arg(202)->Arg(22000)->Unit(benchmark::kMillisecond);

// The window thread's part: the items made beforehand are handed to the tree.
void BM_TreeItemsHandedOver(benchmark::State& state) {
    QTreeWidget tree;
    for (auto _ : state) {
        state.PauseTiming();
        tree.clear();
        admin::NodeItems items = Items(static_cast<int>(state.range(0)));
        state.ResumeTiming();
        auto placed = admin::FillNodeTree(tree, std::move(items));
        benchmark::DoNotOptimize(placed.data());
    }
}
BENCHMARK(BM_TreeItemsHandedOver)->Arg(22000)->Unit(benchmark::kMillisecond);

void BM_Icons(benchmark::State& state) {
    OrgNode person;
    person.LX = 1;
    for (auto _ : state) {
        for (int i = 0; i < state.range(0); ++i) {
            QIcon icon = admin::TreeNodeIcons().Of(person);
            benchmark::DoNotOptimize(&icon);
        }
    }
}
BENCHMARK(BM_Icons)->Arg(22000)->Unit(benchmark::kMillisecond);

void BM_Arrange(benchmark::State& state) {
    for (auto _ : state) {
        auto items = admin::MakeNodeItems(Organisation(static_cast<int>(state.range(0))),
                                          [](OrgNode&) -> QTreeWidgetItem* { return nullptr; });
        benchmark::DoNotOptimize(items.nodes.data());
    }
}
BENCHMARK(BM_Arrange)->Arg(22000)->Unit(benchmark::kMillisecond);

// The tree filled, expanded and shown, then laid out and painted once, as the dialog shows it.
void BM_TreeShown(benchmark::State& state) {
    for (auto _ : state) {
        QTreeWidget tree;
        tree.setHeaderHidden(true);
        tree.setUniformRowHeights(state.range(1) != 0);
        tree.resize(300, 400);
        Fill(tree, static_cast<int>(state.range(0)));
        tree.expandAll();
        tree.show();
        QImage image(tree.size(), QImage::Format_RGB32);
        tree.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_TreeShown)
    ->Args({202, 0})
    ->Args({202, 1})
    ->Args({22000, 0})
    ->Args({22000, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    gdi::FontMap::Install();
    gdi::ResourceModule::SetCurrent(&resources::ProgramResources());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
