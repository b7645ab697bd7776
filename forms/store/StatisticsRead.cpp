/*
 * Reads a stored form into pages of its own and refreshes them, so that the cells' table blocks
 * end up in the session.
 */
#include "forms/store/StatisticsRead.h"

#include "forms/document/FormDocument.h"
#include "forms/hooks/FormServices.h"
#include "forms/model/CObjPageItem.h"

namespace forms {

void StatisticsSession::AddStatTable(const std::string& name, const std::vector<std::vector<std::string>>& rows) {
    // The qualified name is needed: inside the class the member hides the free function of the
    // same name.
    forms::AddStatTable(m_tables, name, rows);
}

bool ReadFormStatistics(StatisticsSession& session, std::string_view document, std::string& error,
                        const std::function<void()>& documentRead) {
    const FormServices services(nullptr, &session);
    FormDocument::PageList pages;
    if (session.readerWatch) {
        session.readerWatch(true);
    }
    const bool read = FormDocument::Read(services, document, pages, error);
    if (session.readerWatch) {
        session.readerWatch(false);
    }
    if (documentRead) {
        documentRead();
    }
    if (!read) {
        // This empties the whole session, so blocks of an earlier document must be taken out
        // before the next one is read.
        session.Clear();
        return false;
    }
    for (auto& page : pages) {
        page->Refresh(services);
    }
    return true;
}

} // namespace forms
