#pragma once

#include "app/forms/RecordToOpen.h"
#include "app/work/LongWork.h"
#include "archive/search/SearchList.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CVELMApp;

// What an archive window opened on a person's stored form or scanned record reads before it waits for it: the
// person's list and the record (with a scanned record's page 1 decoded), in one trip to a worker begun as the window
// is made, so that the reads and the building of its controls share the wait.
class ArchiveWindowAhead {
public:
    // Begun when the window will show the person's list and open the stored record the context names from the
    // program's own database; none for a search, a new record, blank forms, files handed in, a document a viewer
    // shows, or the data service's database.
    static std::unique_ptr<ArchiveWindowAhead> Begin(CVELMApp& app, bool filesHandedIn);
    ~ArchiveWindowAhead();
    ArchiveWindowAhead(const ArchiveWindowAhead&) = delete;
    ArchiveWindowAhead& operator=(const ArchiveWindowAhead&) = delete;

    // For the list and the form view; each waits under the work it is handed, and hands over once. The record is
    // taken after the list: the connection stays lent until it is.
    std::function<archive::ResultsRead(LongWork&)> PersonList();
    RecordAhead Record();

private:
    explicit ArchiveWindowAhead(std::string wid, int kind);

    std::string m_wid;
    int m_kind = 0;
    archive::ResultsRead m_list;
    RecordToOpen m_record;
    // Last, so that it goes first: its steps write the members above until they are over.
    std::unique_ptr<LongWork::Ahead> m_reads;
};
