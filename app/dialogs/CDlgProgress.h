#pragma once

#include "platform/ui/Dialog.h"

#include <string>

class QProgressBar;

// The modeless progress window: a text, a bar from 0 to 100 and the percentage beside it.
class CDlgProgress : public ui::Dialog {
public:
    static constexpr int kMessageId = 1123;

    explicit CDlgProgress(QWidget* parent = nullptr);
    ~CDlgProgress() override;

    // Over the window it waits for (kept above it), or on its own without one.
    bool Open(QWidget* waitsFor = nullptr);
    void SetPos(int percent);
    void Close();

    std::string m_strMessage;
    QProgressBar* ProgressBar() const;

protected:
    bool OnInitDialog() override;
};
