#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The rows that one archive record writes, whichever way they reach the database: its own row of AD02
// with the document, the rows of AD03 with its page pictures and attachment files, and the statements
// it runs on other rows (the marks it sets on the person's other records, the deletes of attachments
// removed from its cells). They go in whole or not at all.
struct StoredRow {
    // Column names and values as text; each value is converted to its column's type where it is written.
    std::vector<std::pair<std::string, std::string>> arrValues;
    // The bytes of the row's SJ column, shared rather than copied on their way.
    std::shared_ptr<const std::vector<std::uint8_t>> pBlob;
};

struct RecordRows {
    // Run after the record's old row is deleted and before the rows are added.
    std::vector<std::string> arrStatements;
    StoredRow record;
    std::vector<StoredRow> arrFiles;
};
