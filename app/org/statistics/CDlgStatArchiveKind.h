#pragma once

#include "app/org/statistics/CStatYearPage.h"

// Per template of the catalogue: the records of the year; a double click opens one.
class CDlgStatArchiveKind : public CStatYearPage {
public:
    explicit CDlgStatArchiveKind(QWidget* parent = nullptr);

    void Compute() override;
    void FillDetail() override;
    void OnRecordDblClick();

protected:
    bool OnInitDialog() override;
};
