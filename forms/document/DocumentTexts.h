#pragma once

#include "forms/model/CObjPageItem.h"

#include <memory>
#include <string>
#include <vector>

namespace forms {

// Every text a form document stores is GBK in the stream. Checks the texts of the pages before anything
// of a store runs (files written to AD03, values written back to the person), so that a document that
// cannot be written changes nothing; the error names the page and the cell and shows the character.
bool CheckDocumentTexts(const std::vector<std::unique_ptr<CObjPageItem>>& pages, std::string& error);

} // namespace forms
