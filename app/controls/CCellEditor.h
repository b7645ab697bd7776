#pragma once

#include "platform/gdi/Colour.h"

#include <string>
#include <string_view>

// The part every cell editor shares: the form view and the dialogs set and read the value as text,
// switch read-only on and off and select the whole text without knowing which control they hold. The
// base answers as an editor that takes no typed text.
namespace forms {
class ArchiveSession;
}

class CCellEditor {
public:
    virtual ~CCellEditor() = default;

    virtual bool SetText(const std::string& text);
    virtual std::string GetText() const;
    virtual void SelectAll();
    virtual gdi::COLORREF GetBackColor() const;
    virtual bool IsReadOnly() const;
    virtual void SetReadOnly(bool readOnly);

    // Whether a typed character may go into an editor that holds the text: backspace always; with
    // digits only, "0" to "9", "-" and "." while the text is shorter than the maximum length; with date
    // characters only, digits, blank, "-", "." and ":"; otherwise anything while the text is shorter than
    // the maximum length; never a character GBK cannot hold. Lengths count GBK bytes; a maximum of 0 sets
    // no limit.
    bool AcceptsChar(char32_t ch, std::string_view currentText) const;

    int m_nMaxLength = 0;
    bool m_bNumeric = false;
    bool m_bDateTime = false;
    // The archive session that a change by the user marks modified: the form view's, for its editors.
    forms::ArchiveSession* m_pSession = nullptr;
};
