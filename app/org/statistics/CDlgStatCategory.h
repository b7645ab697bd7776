#pragma once

#include "app/org/statistics/CStatPage.h"

// Persons by rank (kind 0), education (1), political status (2) or employment status (3).
class CDlgStatCategory : public CStatPage {
public:
    explicit CDlgStatCategory(int kind = 0, QWidget* parent = nullptr);

    void Refresh() override;
    void Compute();
    void FillDetail();

    int m_nKind = 0;

protected:
    bool OnInitDialog() override;
};
