/*
 * Gathers an entry's bytes in a buffer between Begin and Commit and moves them into m_files only
 * at Commit, where a repeated path replaces the earlier content.
 */
#include "setup/pakra/MemorySink.h"

namespace pakra {

bool MemorySink::Begin(const std::vector<std::string>& parts, std::string& /*why*/) {
    m_name.clear();
    for (const std::string& part : parts) {
        m_name += (m_name.empty() ? "" : "/") + part;
    }
    m_content.clear();
    return true;
}

bool MemorySink::Write(const char* bytes, std::size_t length, std::string& /*why*/) {
    m_content.append(bytes, length);
    return true;
}

bool MemorySink::Commit(std::string& /*why*/) {
    m_files[m_name] = std::move(m_content);
    // A moved-from string has no specified value, so it is emptied explicitly.
    m_content.clear();
    return true;
}

void MemorySink::Abort() {
    m_content.clear();
}

} // namespace pakra
