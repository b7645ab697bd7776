#pragma once

#include "forms/hooks/ArchiveSession.h"
#include "forms/store/StatisticsTables.h"

#include <functional>
#include <string>
#include <string_view>

// A stored form read for the statistics away from any window (on the worker of the batch refresh): a session of
// its own takes the table blocks the cells hand over as they are refreshed.
namespace forms {

class StatisticsSession final : public ArchiveSession {
public:
    explicit StatisticsSession(int edition) : m_edition(edition) {}

    int Edition() const override { return m_edition; }
    void AddStatTable(const std::string& name, const std::vector<std::vector<std::string>>& rows) override;
    // The statistics count no attachment: the cells' rows are never read.
    bool DefersAttachments() const override { return true; }

    // The blocks handed over since the last Clear.
    const StatisticsList& Tables() const { return m_tables; }
    void Clear() { m_tables.clear(); }

    // Told just before (true) and just after (false) each document is read as a form: a measurement of the
    // refresh takes the reader's time apart from the rest. Nothing is told while it is empty.
    std::function<void(bool reading)> readerWatch;

private:
    int m_edition;
    StatisticsList m_tables;
};

// Reads the document and refreshes its pages, whose cells hand their blocks to the session; false with the
// reader's error (the blocks handed over before it failed are cleared). documentRead, when given, is told as soon
// as the document has been read, whether or not it could be: the pages hold copies of all they need, so the bytes
// may go before the blocks are handed over.
bool ReadFormStatistics(StatisticsSession& session, std::string_view document, std::string& error,
                        const std::function<void()>& documentRead = {});

} // namespace forms
