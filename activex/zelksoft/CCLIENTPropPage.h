#pragma once

#include "platform/ui/Dialog.h"

// The control's one property page, "General": nothing to set yet.
class CCLIENTPropPage : public ui::Dialog {
public:
    static constexpr int kTemplateId = 200;

    explicit CCLIENTPropPage(QWidget* parent = nullptr);
    ~CCLIENTPropPage() override;

    // The page's caption (string 200).
    static const char* Caption() { return "General"; }
};
