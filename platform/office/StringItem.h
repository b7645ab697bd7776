#pragma once

#include "platform/office/XlsxReader.h"

#include <string>
#include <string_view>

namespace office {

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
    std::string Take() const { return DecodeEscapes(m_text); }

private:
    std::string m_text;
    bool m_inText = false;
    int m_phonetic = 0;
};

} // namespace office
