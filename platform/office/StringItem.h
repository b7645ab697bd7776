#pragma once

#include "platform/office/XlsxReader.h"

#include <string>
#include <string_view>

namespace office {

// The text with its escapes decoded, as DecodeEscapes gives it: the text itself when it holds none, else
// the decoded text, kept in the scratch.
std::string_view DecodedText(const std::string& text, std::string& scratch);

// The text of a string item (a shared string, an inline string): its "t", or the "t" of every run;
// phonetic runs are left out.
class StringItem {
public:
    void Reset() {
        m_text.clear();
        m_inText = false;
        m_phonetic = 0;
    }
    void OnStart(std::string_view name) {
        if (name == "rPh") {
            ++m_phonetic;
        } else if (name == "t" && m_phonetic == 0) {
            m_inText = true;
        }
    }
    void OnEnd(std::string_view name) {
        if (name == "rPh") {
            --m_phonetic;
        } else if (name == "t") {
            m_inText = false;
        }
    }
    // False when the text grew beyond what a string may hold.
    bool OnText(std::string_view text) {
        if (m_inText) {
            if (text.size() > kMaxTextBytes - m_text.size()) {
                return false;
            }
            m_text.append(text);
        }
        return true;
    }
    // The item's text, its escapes decoded; it stays until the item is reset.
    std::string_view Text() { return DecodedText(m_text, m_decoded); }

private:
    std::string m_text;
    std::string m_decoded;
    bool m_inText = false;
    int m_phonetic = 0;
};

} // namespace office
