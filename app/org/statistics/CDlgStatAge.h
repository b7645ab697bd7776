#pragma once

#include "app/org/statistics/CStatPage.h"

// Persons in eight overlapping age bands.
class CDlgStatAge : public CStatPage {
public:
    explicit CDlgStatAge(QWidget* parent = nullptr);

    void Refresh() override;
    void FillDetail();

protected:
    bool OnInitDialog() override;

private:
    int m_nYear = 0; // the year of the last computation
};
