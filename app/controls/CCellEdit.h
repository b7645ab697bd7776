#pragma once

#include "app/controls/CCellEditor.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Messages.h"

#include <QFrame>

class QLineEdit;
class QPlainTextEdit;

// The text editor of a cell or a dialog field, one line or several: a light blue field (light yellow
// while read-only) that filters typed characters (digits, date characters, a length in GBK bytes), marks
// the open archive modified when the user changes its text, and tells its parent when it loses the
// focus (kFocusLostMessage with its control id), which is when the form view takes the value.
class CCellEdit : public QFrame, public CCellEditor {
public:
    static constexpr unsigned kFocusLostMessage = ui::WM_USER + 1;
    static constexpr gdi::COLORREF kNormalBack = 0xFEF5F1;
    static constexpr gdi::COLORREF kReadOnlyBack = 0x80FFFF;

    // Styles as the dialog templates give them: ui::kMultiLine, ui::kCentre, ui::kRight, ui::kBorder and
    // ui::kReadOnly.
    explicit CCellEdit(QWidget* parent = nullptr, unsigned style = ui::kBorder);
    ~CCellEdit() override;

    bool SetText(const std::string& text) override;
    std::string GetText() const override;
    void SelectAll() override;
    gdi::COLORREF GetBackColor() const override;
    bool IsReadOnly() const override;
    void SetReadOnly(bool readOnly) override;

    bool IsMultiLine() const { return m_pText != nullptr; }
    // The edit that takes the keys (a one-line or a multi-line edit).
    QWidget* Editor() const;

    // Set while the program writes the text, so that the change does not count as the user's.
    bool m_bSettingText = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void OnTextChanged();
    void ApplyColours();
    bool FilterKey(QKeyEvent* event) const;
    void FilterInputMethod(QInputMethodEvent* event) const;
    void SetEditorText(const QString& text);

    QLineEdit* m_pLine = nullptr;
    QPlainTextEdit* m_pText = nullptr;
    bool m_bSyncingTitle = false;
    std::string m_strAccepted; // the text before the last change, for a change that is taken back
};
