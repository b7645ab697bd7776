#pragma once

#include "app/controls/CCellEditor.h"

#include <QDateEdit>

// The date field of the dialogs: a date picker whose value is read as "yyyy-mm-dd" and set from any of
// the date texts users and the database write ("2013-9-1", "2013.09.01", "2013年9月1日").
class CCellDate : public QDateEdit, public CCellEditor {
public:
    explicit CCellDate(QWidget* parent = nullptr);
    ~CCellDate() override;

    // A text that is no date leaves the date as it was.
    bool SetText(const std::string& text) override;
    std::string GetText() const override;
};
