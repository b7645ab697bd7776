#pragma once

#include "app/controls/CCellEditor.h"
#include "app/controls/CHoverComboBox.h"
#include "platform/ui/Messages.h"

// The choice editor of a cell or a dialog field: a flat combo whose value is the chosen item's text.
// A value outside the choices is added as a choice, so a stored value is always shown and returned as it
// was. A choice by the user marks the open archive modified when the combo sits on a form view, and
// otherwise sends its parent kSelChangeMessage with its control id.
class CCellCombo : public CHoverComboBox, public CCellEditor {
public:
    static constexpr unsigned kSelChangeMessage = ui::WM_USER + 102;

    explicit CCellCombo(QWidget* parent = nullptr);
    ~CCellCombo() override;

    bool SetText(const std::string& text) override;
    std::string GetText() const override;

private:
    void OnSelChange();
};
