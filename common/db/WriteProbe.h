#pragma once

#include <string>

class CAdoDatabase;

// Why the database cannot be written, empty when it can, found without writing anything (not even a journal
// beside the file): the write lock, the file and its folder, where the journal is made. Start-up asks it once,
// so that a database it cannot write is told before the first edit.
std::string WriteFailure(CAdoDatabase& db, const std::string& path);
