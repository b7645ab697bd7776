#pragma once

#include <optional>
#include <string>
#include <vector>

class CDataAccess;

// The rows of a statement as texts, each value as the lists show it (VariantToString), in the order read; nothing
// when the statement cannot be opened (the database keeps why). For the lists and search boxes that show the rows
// of a statement their logic builds.
using RowTexts = std::vector<std::vector<std::string>>;

std::optional<RowTexts> ReadRowTexts(CDataAccess& db, const std::string& sql);
