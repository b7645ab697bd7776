/*
 * Searches the persons already loaded in the tree panel by the conditions typed or picked in the
 * dialog. OnInitDialog fills the boxes and the result columns, OnSearch collects the conditions
 * and tests the person nodes against them, and OnResultClick hands the ID of the clicked row to
 * the main window for selection. Only the choices and the card and treatment conditions come from
 * the database; the persons themselves are read from the tree's nodes.
 */
#include "app/org/statistics/CDlgMoreSearch.h"

#include "app/org/CDlgMenu.h"
#include "app/org/OrgTreeWidgets.h"
#include "app/org/statistics/StatisticsTemplates.h"
#include "app/shell/CVELMApp.h"
#include "app/shell/WindowServices.h"
#include "org/search/PersonSearch.h"
#include "org/search/PickerLists.h"

#include <QComboBox>

namespace {

struct BoxSpec {
    int id;
    search::PickerList list;
};

// The order is a contract: entry i fills m_boxes[i], and OnSearch copies m_boxes[i] into the i-th
// condition of its own list. Moving one entry alone would search, say, ranks in the post field.
constexpr BoxSpec kBoxes[] = {
    {1012, search::kWorkplaceValues}, {1013, search::kRankValues},      {1014, search::kPostValues},
    {1020, search::kStateValues},     {1015, search::kEducationValues}, {1016, search::kPoliticsValues},
};

constexpr int kAgeFrom = 1174;
constexpr int kAgeTo = 1175;
constexpr int kNativePlace = 1018;
constexpr int kAddress = 1017;
constexpr int kPhone = 1064;

void FillChoices(QComboBox* box, const std::vector<std::string>& items) {
    if (box == nullptr) {
        return;
    }
    for (const std::string& item : items) {
        box->addItem(QString::fromStdString(item));
    }
    // The first choice stands for no condition: OnSearch uses these boxes only from index 1 on,
    // and OnClear returns them to 0.
    box->setCurrentIndex(0);
}

} // namespace

CDlgMoreSearch::CDlgMoreSearch(QWidget* parent, CVELMApp& app, WindowServices& windows)
    : CSkinDialog(IDD_DLG_MORE_SEARCH, parent), m_app(app), m_windows(windows) {
    RegisterStatisticsTemplates();
    m_strCaption = "更多条件检索...";
}

CDlgMoreSearch::~CDlgMoreSearch() = default;

bool CDlgMoreSearch::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    FillChoices(GetDlgItemAs<QComboBox>(kCardKind), search::WarningCardChoices());
    FillChoices(GetDlgItemAs<QComboBox>(kTreatment), search::TreatmentChoices());
    SubclassDlgItem(kSearch, &m_btnSearch);
    SubclassDlgItem(kClear, &m_btnClear);
    SubclassDlgItem(ui::IDCANCEL, &m_btnClose);
    for (std::size_t i = 0; i < m_boxes.size(); ++i) {
        SubclassDlgItem(kBoxes[i].id, &m_boxes[i]);
        m_boxes[i].LoadItems(kBoxes[i].list.statement, kBoxes[i].list.columns, 0, 0);
        m_boxes[i].SetDropSize(150, 220);
    }
    // A picked value simply stands in its box.
    ui::OnMessage(this, CEditSearch::kChoiceMessage, [](ui::WPARAM, ui::LPARAM) { return 0; });
    m_listResults.SetExtendedStyle(ui::LVS_EX_FULLROWSELECT);
    SubclassDlgItem(kResults, &m_listResults);
    m_listResults.SetRowHeight(22);
    if (m_app.m_fontDialog) {
        m_listResults.setFont(m_app.m_fontDialog->QtFont());
    }
    // Thirteen columns, numbered 0 to 12. The last has no width and carries the person's ID, which
    // OnResultClick reads through kIdColumn, so a new column before it must move that constant and
    // the row built in OnSearch too.
    const std::tuple<const char*, int, int> columns[] = {
        {"", ui::LVCFMT_LEFT, 0},        {"序号", ui::LVCFMT_CENTER, 40}, {"单位", ui::LVCFMT_LEFT, 110},
        {"姓名", ui::LVCFMT_CENTER, 55}, {"职级", ui::LVCFMT_LEFT, 65},   {"职务", ui::LVCFMT_LEFT, 65},
        {"年龄", ui::LVCFMT_CENTER, 40}, {"学历", ui::LVCFMT_CENTER, 70}, {"政治面貌", ui::LVCFMT_CENTER, 70},
        {"籍贯", ui::LVCFMT_LEFT, 75},   {"住址", ui::LVCFMT_LEFT, 115},  {"联系电话", ui::LVCFMT_LEFT, 80},
        {"", ui::LVCFMT_LEFT, 0}};
    int index = 0;
    for (const auto& [heading, format, width] : columns) {
        m_listResults.InsertColumn(index++, heading, format, width);
    }
    // Other editions do not get the card and treatment controls. OnSearch tests the same edition,
    // so the hidden boxes can't narrow a search.
    if (m_app.m_iAppType != kCardEdition) {
        for (int id : {1180, 1181, 1182, 1183}) {
            if (QWidget* w = GetDlgItem(id)) {
                w->hide();
            }
        }
    }
    OnCommandId(kSearch, [this] { OnSearch(); });
    OnCommandId(kClear, [this] { OnClear(); });
    connect(&m_listResults, &QAbstractItemView::clicked, this, [this] { OnResultClick(); });
    return true;
}

void CDlgMoreSearch::OnSearch() {
    search::SearchConditions c;
    // Same order as kBoxes and m_boxes: unit, rank, post, state, education, politics.
    std::string* texts[] = {&c.unit, &c.rank, &c.post, &c.state, &c.education, &c.politics};
    for (std::size_t i = 0; i < m_boxes.size(); ++i) {
        *texts[i] = m_boxes[i].GetText();
    }
    c.ageFrom = GetDlgItemText(kAgeFrom);
    c.ageTo = GetDlgItemText(kAgeTo);
    c.nativePlace = GetDlgItemText(kNativePlace);
    c.address = GetDlgItemText(kAddress);
    c.phone = GetDlgItemText(kPhone);
    // These two conditions are turned into sets of IDs by a query before the persons are tested,
    // so they need an open database; without one they are left out of the search.
    if (m_app.m_iAppType == kCardEdition && m_app.m_pDataAccess != nullptr) {
        const auto* card = GetDlgItemAs<QComboBox>(kCardKind);
        if (card != nullptr && card->currentIndex() >= 1) {
            c.cardIds = search::QueryCardIds(*m_app.m_pDataAccess, card->currentText().toStdString());
        }
        const auto* treatment = GetDlgItemAs<QComboBox>(kTreatment);
        if (treatment != nullptr && treatment->currentIndex() >= 1) {
            // The treatment is passed by its position in the list, the card above by its text, so
            // the order of TreatmentChoices matters to the query.
            c.treatmentIds = search::QueryTreatmentIds(*m_app.m_pDataAccess, treatment->currentIndex());
        }
    }
    // With no tree panel there are no persons to search, and the old results are removed so that
    // they don't pass for the new answer.
    const CDlgMenu* tree = m_windows.TreePanel();
    if (tree == nullptr) {
        m_listResults.DeleteAllItems();
        return;
    }
    // The conditions may match every person of the organisation.
    orgwidgets::FillList(m_listResults, [tree, &c] {
        std::vector<ui::ListRow> rows;
        for (const auto& node : tree->m_arrNodes) {
            if (!node->IsPerson() || !search::Matches(*node, c)) {
                continue;
            }
            // The number is taken from the rows made so far, so persons passed over leave no gap:
            // if the first and third person match, they get 1 and 2. The cells follow the columns
            // of OnInitDialog, with the ID last.
            rows.push_back(ui::ListRow::Of({"", std::to_string(rows.size() + 1), node->DW, node->MC, node->ZJ, node->ZW,
                                            std::to_string(node->age), node->XL, node->ZZMM, node->JG, node->ZZ,
                                            search::PhoneText(*node), node->ID}));
        }
        return rows;
    });
}

// Resets the conditions only; the results of the last search stay in the list.
void CDlgMoreSearch::OnClear() {
    for (int id : {kCardKind, kTreatment}) {
        if (auto* box = GetDlgItemAs<QComboBox>(id)) {
            box->setCurrentIndex(0);
        }
    }
    for (CEditSearch& box : m_boxes) {
        // Signals are held back while the box is emptied, so nothing connected to it reacts as if
        // the user had typed.
        box.blockSignals(true);
        box.clear();
        box.blockSignals(false);
    }
    for (int id : {kAgeFrom, kAgeTo, kNativePlace, kAddress, kPhone}) {
        SetDlgItemText(id, "");
    }
}

void CDlgMoreSearch::OnResultClick() {
    const int row = m_listResults.GetFirstSelectedRow();
    if (row >= 0) {
        m_windows.SelectNodeById(m_listResults.GetItemText(row, kIdColumn));
    }
}
