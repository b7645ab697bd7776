/*
 * Keeps the value as the text of the current item and routes a user's choice either to the archive
 * session or to the parent. The connected signal, activated, is one Qt raises for a choice by the
 * user and not for setCurrentIndex, so SetText selects an item without counting as a change.
 */
#include "app/controls/CCellCombo.h"

#include "forms/hooks/FormServices.h"
#include "forms/hooks/ItemView.h"
#include "platform/ui/ControlId.h"

CCellCombo::CCellCombo(QWidget* parent) : CHoverComboBox(parent) {
    connect(this, &QComboBox::activated, this, &CCellCombo::OnSelChange);
}

CCellCombo::~CCellCombo() = default;

bool CCellCombo::SetText(const std::string& text) {
    // An empty text is refused before the lookup, so no blank choice is added and the present one
    // stays.
    if (text.empty()) {
        return false;
    }
    const QString value = QString::fromStdString(text);
    int index = findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
        addItem(value);
        index = count() - 1;
    }
    setCurrentIndex(index);
    return true;
}

std::string CCellCombo::GetText() const {
    return currentIndex() < 0 ? std::string() : itemText(currentIndex()).toStdString();
}

void CCellCombo::OnSelChange() {
    QWidget* parent = parentWidget();
    // The form view stands behind the drawn items' view interface.
    if (dynamic_cast<forms::ItemView*>(parent) != nullptr) {
        if (m_pSession != nullptr) {
            m_pSession->SetArchiveModified();
        }
        return;
    }
    ui::SendMessage(parent, kSelChangeMessage, static_cast<ui::WPARAM>(ui::ControlId(this)), 0);
}
