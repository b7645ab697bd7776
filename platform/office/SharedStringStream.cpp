/*
 * Gathers the text of each item through StringItem and, when the item ends, appends it to the one
 * blob and notes where it stops. Both stores are grown by hand before the append, so that their
 * capacity is known when the difference to what was charged before is taken from the budget.
 */
#include "platform/office/SharedStringStream.h"

#include <algorithm>

namespace office {

void SharedStringStream::OnStart(std::string_view name, const XML_Char**) {
    if (name == "si") {
        m_inItem = true;
        m_item.Reset();
    } else if (m_inItem) {
        m_item.OnStart(name);
    }
}

void SharedStringStream::OnEnd(std::string_view name) {
    if (name != "si") {
        if (m_inItem) {
            m_item.OnEnd(name);
        }
        return;
    }
    m_inItem = false;
    const std::string_view text = m_item.Text();
    std::string& blob = m_strings.blob;
    // The blob's capacity and the ends' are what the strings hold; each growth is taken from the budget.
    const std::size_t needed = blob.size() + text.size();
    if (needed > blob.capacity()) {
        blob.reserve(std::max(needed, blob.capacity() * 2));
    }
    if (m_strings.ends.size() == m_strings.ends.capacity()) {
        m_strings.ends.reserve(std::max<std::size_t>(16, m_strings.ends.capacity() * 2));
    }
    const std::uint64_t holding = blob.capacity() + m_strings.ends.capacity() * sizeof(std::uint32_t);
    if (holding > m_strings.charged) {
        if (!m_budget.Take(holding - m_strings.charged)) {
            Refuse("shared strings over the budget", m_budget.Cause());
            return;
        }
        m_strings.charged = holding;
    }
    blob += text;
    // An empty item gets its end too, or the index of every later string would slip by one: "ab",
    // "" and "c" give 2, 2 and 3.
    m_strings.ends.push_back(static_cast<std::uint32_t>(blob.size()));
}

void SharedStringStream::OnText(std::string_view text) {
    if (m_inItem && !m_item.OnText(text)) {
        Refuse("shared string too long", kTextTooLong);
    }
}

} // namespace office
