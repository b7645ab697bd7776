/*
 * Shows per unit how many persons have commendations, petitions or penalties, and per person of
 * the selected unit how often. Compute gathers the units and persons from the tree, reads the
 * occurrences from the database and keeps the result in m_units, with the matching tree nodes in
 * m_nodes. FillUnits and FillPersons only draw from these two, so the check boxes filter without a
 * new query. m_nCurrentUnit links the lists: it is an index into both vectors, not a row number,
 * and is carried in a hidden column of the unit list.
 */
#include "app/org/statistics/CDlgStatRecords.h"
#include "app/dialogs/FailureTeller.h"

#include "app/org/CDlgMenu.h"
#include "app/org/OrgTreeWidgets.h"
#include "app/org/statistics/CStatPage.h"
#include "app/org/statistics/StatisticsTemplates.h"
#include "app/shell/CVELMApp.h"
#include "app/shell/WindowServices.h"
#include "app/work/LongWork.h"

#include <QCheckBox>
#include <QTreeWidget>

namespace {

constexpr int kUnitIndexColumn = 1;
constexpr int kPersonIdColumn = 1;

void SetUp(CGridListCtrl& list, CVELMApp& app, const std::vector<std::tuple<const char*, int, int>>& columns) {
    list.SetExtendedStyle(ui::LVS_EX_FULLROWSELECT);
    list.SetRowHeight(22);
    if (app.m_fontDialog) {
        list.setFont(app.m_fontDialog->QtFont());
    }
    int index = 0;
    for (const auto& [heading, format, width] : columns) {
        list.InsertColumn(index++, heading, format, width);
    }
}

// Cells start at column 1, since column 0 is the empty one made by InsertItem; cells[0] therefore
// lands in the hidden index column.
int Append(CGridListCtrl& list, const std::vector<std::string>& cells) {
    const int row = list.InsertItem(list.GetItemCount(), "");
    for (std::size_t i = 0; i < cells.size(); ++i) {
        list.SetItemText(row, static_cast<int>(i) + 1, cells[i]);
    }
    return row;
}

} // namespace

CDlgStatRecords::CDlgStatRecords(QWidget* parent, CVELMApp& app, WindowServices& windows)
    : CSkinDialog(IDD_DLG_STAT_RECORDS, parent), m_app(app), m_windows(windows) {
    RegisterStatisticsTemplates();
    m_strCaption = "统计表彰、信访、处分情况";
}

CDlgStatRecords::~CDlgStatRecords() = default;

bool CDlgStatRecords::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    SubclassDlgItem(ui::IDCANCEL, &m_btnClose);
    SubclassDlgItem(IDC_STAT_SUMMARY, &m_listUnits);
    SubclassDlgItem(IDC_STAT_DETAIL, &m_listPersons);
    SetUp(m_listUnits, m_app,
          {{"", ui::LVCFMT_LEFT, 0},
           {"", ui::LVCFMT_LEFT, 0},
           {"序号", ui::LVCFMT_CENTER, 40},
           {"单位", ui::LVCFMT_LEFT, 170},
           {"总人数", ui::LVCFMT_RIGHT, 55},
           {"表彰人数", ui::LVCFMT_RIGHT, 68},
           {"信访人数", ui::LVCFMT_RIGHT, 68},
           {"处分人数", ui::LVCFMT_RIGHT, 68}});
    SetUp(m_listPersons, m_app,
          {{"", ui::LVCFMT_LEFT, 0},
           {"", ui::LVCFMT_LEFT, 0},
           {"序号", ui::LVCFMT_CENTER, 40},
           {"姓名", ui::LVCFMT_CENTER, 60},
           {"学历", ui::LVCFMT_CENTER, 75},
           {"年龄", ui::LVCFMT_CENTER, 40},
           {"职务", ui::LVCFMT_CENTER, 90},
           {"表彰次数", ui::LVCFMT_RIGHT, 68},
           {"信访次数", ui::LVCFMT_RIGHT, 68},
           {"处分次数", ui::LVCFMT_RIGHT, 68}});
    connect(&m_listUnits, &QAbstractItemView::clicked, this, [this] { OnUnitClick(); });
    connect(&m_listPersons, &QAbstractItemView::clicked, this, [this] { OnPersonClick(); });
    if (auto* box = GetDlgItemAs<QCheckBox>(kUnitsOnly)) {
        connect(box, &QCheckBox::clicked, this, [this](bool on) {
            m_bUnitsOnly = on ? 1 : 0;
            FillUnits();
        });
    }
    if (auto* box = GetDlgItemAs<QCheckBox>(kPersonsOnly)) {
        connect(box, &QCheckBox::clicked, this, [this](bool on) {
            m_bPersonsOnly = on ? 1 : 0;
            FillPersons();
        });
    }
    LongWork work(CStatPage::kComputingText);
    work.ShowAfter(CStatPage::kShowWaitAfter);
    // Compute has to finish before FillUnits, which reads m_units and in turn fills the person
    // list.
    work.InSlices([this](ui::WorkMonitor& monitor) {
        Compute();
        monitor.Tick();
        FillUnits();
    });
    return true;
}

// Builds m_units and m_nodes side by side: entry n of both belongs to the n-th top-level item of
// the tree. They are cleared and filled together, because FillPersons uses one index for both.
void CDlgStatRecords::Compute() {
    m_units.clear();
    m_nodes.clear();
    std::vector<stats::UnitPersons> units;
    if (CDlgMenu* menu = m_windows.TreePanel()) {
        QTreeWidget* tree = menu->Tree();
        for (int i = 0; tree != nullptr && i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = tree->topLevelItem(i);
            const OrgNode* unit = CDlgMenu::NodeOf(item);
            stats::UnitPersons persons;
            // A top-level item without a node of its own is named by the text it shows in the
            // tree.
            persons.name = unit != nullptr ? unit->MC : item->text(0).toStdString();
            std::vector<OrgNode*> nodes;
            // One call fills the IDs and the nodes, so position i in both means the same person.
            // The nodes are borrowed pointers that belong to the tree.
            menu->CollectPersons(item, persons.personIds, nodes);
            units.push_back(std::move(persons));
            m_nodes.push_back(std::move(nodes));
        }
    }
    // The counts of every record table of the statistics: on a worker, under the computing window.
    std::string error;
    LongWork query(CStatPage::kComputingText);
    const auto occurrences = query.OnDatabase(*m_app.m_pDataAccess, [&error](ui::WorkMonitor&, CDataAccess& db) {
        return stats::QueryOccurrences(db, error);
    });
    // The result is stored even when the query reported an error, so the lists show what could be
    // counted and the box then tells the cause.
    m_units = stats::RecordCells(units, occurrences);
    if (!error.empty()) {
        TellFailure({CStatPage::kReadFailed, error});
    }
}

// The hidden cell keeps the unit's place in m_units, while the visible number counts listed rows.
// If unit 0 is filtered out, unit 1 becomes the first row with number 1 but still carries index 1,
// so a click finds the right unit.
void CDlgStatRecords::FillUnits() {
    m_listUnits.DeleteAllItems();
    std::array<int, 4> sums{};
    for (std::size_t n = 0; n < m_units.size(); ++n) {
        const stats::RecordUnit& unit = m_units[n];
        const auto& with = unit.personsWithRecords;
        if (m_bUnitsOnly != 0 && with[0] == 0 && with[1] == 0 && with[2] == 0) {
            continue;
        }
        const int persons = static_cast<int>(unit.persons.size());
        Append(m_listUnits,
               {std::to_string(n), std::to_string(m_listUnits.GetItemCount() + 1), unit.name, std::to_string(persons),
                std::to_string(with[0]), std::to_string(with[1]), std::to_string(with[2])});
        // Only listed units are summed, so the total always matches the rows above it. With units
        // of 30 and 20 persons both listed, the first sum is 50.
        sums[0] += persons;
        for (std::size_t g = 0; g < 3; ++g) {
            sums[g + 1] += with[g];
        }
    }
    // A total makes sense only from two units on. Its index cell is empty, which is how
    // OnUnitClick recognises it.
    if (m_listUnits.GetItemCount() >= 2) {
        Append(m_listUnits, {"", "", "合计", std::to_string(sums[0]), std::to_string(sums[1]), std::to_string(sums[2]),
                             std::to_string(sums[3])});
    }
    if (m_listUnits.GetItemCount() > 0) {
        m_listUnits.clearSelection();
        m_listUnits.SelectRow(0);
        // Row 0 is a unit and never the total, since the total comes only after at least two
        // units; its index cell thus holds a number that std::stoi can read.
        m_nCurrentUnit = std::stoi(m_listUnits.GetItemText(0, kUnitIndexColumn));
        FillPersons();
    }
}

void CDlgStatRecords::FillPersons() {
    // The index is checked before it is used on the vectors, since it may not point to a unit, for
    // instance when there are none.
    if (m_nCurrentUnit < 0 || m_nCurrentUnit >= static_cast<int>(m_units.size())) {
        return;
    }
    const stats::RecordUnit& unit = m_units[static_cast<std::size_t>(m_nCurrentUnit)];
    const std::vector<OrgNode*>& nodes = m_nodes[static_cast<std::size_t>(m_nCurrentUnit)];
    const bool personsOnly = m_bPersonsOnly != 0;
    // A unit holds up to every person of the organisation: the rows are made on a worker.
    orgwidgets::FillList(m_listPersons, [&unit, &nodes, personsOnly] {
        std::vector<ui::ListRow> rows;
        std::array<int, 3> sums{};
        for (std::size_t i = 0; i < unit.persons.size(); ++i) {
            const stats::RecordPerson& person = unit.persons[i];
            const auto& c = person.counts;
            if (personsOnly && c[0] == 0 && c[1] == 0 && c[2] == 0) {
                continue;
            }
            // A person without a node keeps the row with the ID and the counts; name, education,
            // age and post stay blank.
            const OrgNode* node = i < nodes.size() ? nodes[i] : nullptr;
            rows.push_back(
                ui::ListRow::Of({"", person.id, std::to_string(rows.size() + 1), node ? node->MC : "",
                                 node ? node->XL : "", node ? std::to_string(node->age) : "", node ? node->ZW : "",
                                 std::to_string(c[0]), std::to_string(c[1]), std::to_string(c[2])}));
            for (std::size_t g = 0; g < 3; ++g) {
                sums[g] += c[g];
            }
        }
        // As in the unit list, the total covers only the rows shown and needs at least two. With
        // counts of 2, 0, 1 and 1, 0, 0 it reads 3, 0, 1. Its ID cell is empty.
        if (rows.size() >= 2) {
            rows.push_back(ui::ListRow::Of({"", "", "", "", "", "", "合计", std::to_string(sums[0]),
                                            std::to_string(sums[1]), std::to_string(sums[2])}));
        }
        return rows;
    });
}

void CDlgStatRecords::OnUnitClick() {
    const int row = m_listUnits.GetFirstSelectedRow();
    if (row < 0) {
        return;
    }
    // The total row carries no unit: the person list stays as it is.
    const std::string index = m_listUnits.GetItemText(row, kUnitIndexColumn);
    if (index.empty()) {
        return;
    }
    m_nCurrentUnit = std::stoi(index);
    FillPersons();
}

void CDlgStatRecords::OnPersonClick() {
    const int row = m_listPersons.GetFirstSelectedRow();
    if (row < 0 || m_windows.TreePanel() == nullptr) {
        return;
    }
    const std::string id = m_listPersons.GetItemText(row, kPersonIdColumn);
    // The total row has no ID, so a click on it leaves the selection in the tree alone.
    if (!id.empty()) {
        m_windows.TreePanel()->SelectNodeById(id);
    }
}
