/*
 * Adds a year choice and the template catalogue to a statistics page. The years are read once
 * while the window is created; after that a refresh takes the selected year, lets the derived page
 * count, and fills the details from the selected template row. Missing selections travel as empty
 * optionals, which a derived page must check before querying.
 */
#include "app/org/statistics/CStatYearPage.h"
#include "app/dialogs/FailureTeller.h"

#include "app/org/statistics/StatisticsTemplates.h"
#include "app/shell/CVELMApp.h"

#include <QComboBox>

bool CStatYearPage::OnInitDialog() {
    CStatPage::OnInitDialog();
    if (QComboBox* years = YearBox()) {
        const stats::QueryRows rows = Read([](CDataAccess& db) { return stats::QueryArchiveYears(db); });
        for (const stats::TextRow& row : rows.rows) {
            years->addItem(QString::fromStdString(row[0]));
        }
        // With no years the index is -1, which SelectedYear reports as no year.
        years->setCurrentIndex(years->count() > 0 ? 0 : -1);
        ReportError(rows.error);
    }
    return true;
}

QComboBox* CStatYearPage::YearBox() const {
    return GetDlgItemAs<QComboBox>(IDC_STAT_YEAR);
}

std::optional<int> CStatYearPage::SelectedYear() const {
    const QComboBox* years = YearBox();
    if (years == nullptr || years->currentIndex() < 0) {
        return std::nullopt;
    }
    return stats::ArchiveYear(years->currentText().toStdString());
}

// The order matters: Compute rebuilds the summary, the first row is then selected, and FillDetail
// reads that selection to find its template.
void CStatYearPage::Refresh() {
    Compute();
    SelectOnly(m_listSummary, 0);
    FillDetail();
}

std::vector<stats::CatalogueEntry> CStatYearPage::Catalogue() {
    CVELMApp& app = App();
    // Read from the database the first time, on a worker as the page's counts are.
    const std::string error = Read([&app](CDataAccess& db) {
        // The error text is taken on the worker, while the connection is still lent to it.
        return app.m_templateCatalog.LoadTemplateCatalog(db, app.m_iAppType, false) ? std::string() : db.m_strError;
    });
    if (!error.empty()) {
        // A failed load is reported but does not stop here; the entries are built from whatever
        // the catalogue holds.
        TellFailure({CVELMApp::kCatalogueUnread, error});
    }
    std::vector<stats::CatalogueEntry> entries;
    for (const auto* list : {&app.m_templateCatalog.m_arrMainVolume, &app.m_templateCatalog.m_arrForms}) {
        for (const TemplateEntry& entry : *list) {
            entries.push_back({entry.strName, entry.strId});
        }
    }
    return entries;
}

std::optional<std::string> CStatYearPage::SelectedTemplate(int idColumn) const {
    const int row = m_listSummary.GetFirstSelectedRow();
    if (row < 0) {
        return std::nullopt;
    }
    return m_listSummary.GetItemText(row, idColumn);
}
