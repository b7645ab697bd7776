/*
 * Declares the page that counts penalties per year and lists one year's records.
 */
#pragma once

#include "app/org/statistics/CStatPage.h"

// Penalty records by year.
class CDlgStatPenalty : public CStatPage {
public:
    explicit CDlgStatPenalty(QWidget* parent = nullptr);

    void Refresh() override;
    void FillDetail();

protected:
    bool OnInitDialog() override;
};
