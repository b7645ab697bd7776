#pragma once

#include <string>
#include <string_view>

// Local stand-in until the shared quoting helper lands in common/: the text of a value that stands between single
// quotes of a statement, with its quotes doubled, so that text read from a document cannot change the statement.
namespace forms {

std::string EscapeSqlText(std::string_view value);

} // namespace forms
