#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The one way outside text (typed, pasted, imported, read from a document or a data file) enters an
// SQL statement: as a text literal with its quotes doubled, or as an identifier made only of letters,
// digits and "_". Statement templates with "#name#" places are filled in one pass, so a value that
// itself holds "#name#" is never expanded again.

// The text with every "'" doubled, for a place that the statement already puts between quotes.
std::string SqlEscapeText(std::string_view text);

// The text as a complete SQL text literal: between single quotes, inner quotes doubled.
std::string SqlQuoteText(std::string_view text);

// The items as a comma-separated list of text literals: 'a','b','c'; empty for no items.
std::string SqlQuotedList(const std::vector<std::string>& items);

// True for a non-empty name of ASCII letters, digits and "_" only.
bool IsSqlIdentifier(std::string_view name);

// Replaces every "#name#" of the template whose name is listed by its value, in one pass from left
// to right; values are inserted as they are (escape outside text first). Places whose name is not
// listed stay as they are.
using SqlTemplateValues = std::vector<std::pair<std::string, std::string>>;
std::string FillSqlTemplate(std::string_view sqlTemplate, const SqlTemplateValues& values);
