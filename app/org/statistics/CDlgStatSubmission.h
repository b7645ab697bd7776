#pragma once

#include "app/org/statistics/CStatYearPage.h"

// Per template of the catalogue: persons who handed it in for the year, and those who did not.
class CDlgStatSubmission : public CStatYearPage {
public:
    explicit CDlgStatSubmission(QWidget* parent = nullptr);

    void Compute() override;
    void FillDetail() override;

protected:
    bool OnInitDialog() override;
};
