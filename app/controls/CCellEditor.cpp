/*
 * Gives the defaults of an editor that holds nothing and is read-only, together with the character
 * filter that derived editors call before text goes in.
 */
#include "app/controls/CCellEditor.h"

#include "platform/text/Gbk.h"

namespace {

constexpr char32_t kBackspace = 0x08;

bool IsDigit(char32_t ch) {
    return ch >= U'0' && ch <= U'9';
}

} // namespace

bool CCellEditor::SetText(const std::string&) {
    return false;
}

std::string CCellEditor::GetText() const {
    return {};
}

void CCellEditor::SelectAll() {}

gdi::COLORREF CCellEditor::GetBackColor() const {
    return 0xFFFFFF;
}

bool CCellEditor::IsReadOnly() const {
    return true;
}

void CCellEditor::SetReadOnly(bool) {}

bool CCellEditor::AcceptsChar(char32_t ch, std::string_view currentText) const {
    if (ch == kBackspace) {
        return true;
    }
    // The form document holds its texts in GBK: a character it cannot hold never enters a cell.
    if (ch >= 0x80 && !text::GbkCodeOf(ch)) {
        return false;
    }
    // Measured on the text before the new character: with a maximum of 4, two Chinese characters
    // of two bytes each already fill it.
    const bool full = m_nMaxLength > 0 && text::GbkLength(currentText) >= static_cast<std::size_t>(m_nMaxLength);
    if (m_bNumeric) {
        return !full && (IsDigit(ch) || ch == U'-' || ch == U'.');
    }
    // Numeric is tested first and wins when both flags are set; the maximum length plays no part
    // for date text.
    if (m_bDateTime) {
        return IsDigit(ch) || ch == U' ' || ch == U'-' || ch == U'.' || ch == U':';
    }
    return !full;
}
