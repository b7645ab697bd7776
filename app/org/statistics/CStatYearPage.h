#pragma once

#include "app/org/statistics/CStatPage.h"
#include "org/statistics/ArchiveYearStatistics.h"

#include <optional>
#include <vector>

class QComboBox;

// A page of one year of archive records per catalogue template: the year list of the records, the
// template list on the left, the details of the chosen template on the right.
class CStatYearPage : public CStatPage {
public:
    using CStatPage::CStatPage;

    void Refresh() override;
    virtual void Compute() = 0;
    virtual void FillDetail() = 0;

    QComboBox* YearBox() const;
    // The chosen year, when it is a whole number.
    std::optional<int> SelectedYear() const;

protected:
    bool OnInitDialog() override;
    // The catalogue (main volume, then the edition's forms), loaded when it is not yet.
    std::vector<stats::CatalogueEntry> Catalogue();
    // The template id of the selected template row, or none.
    std::optional<std::string> SelectedTemplate(int idColumn) const;
};
