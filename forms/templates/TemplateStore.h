#pragma once

#include <string>

class CDataAccess;

// Stores a template into AT01: with a file, the row of the template id is replaced by one holding the
// file (its bytes for a form template, kind 0; its CRC for every kind); without a file, a row without one
// is added. The application object's StoreTemplateFile forwards here.
namespace forms {

// The largest template file that is stored.
inline constexpr std::size_t kMaxTemplateFileBytes = 64u << 20;

// lx: archive kind (0 electronic form, 1 scanned JPG, 2 Excel, 3 Word, 4 PDF); xh: order number.
// The store is one blob request (CDataAccess::WriteBlob): on a local database the old row is deleted and the new one
// written in one transaction, so a failure leaves the old row (inside a transaction the caller began, the caller
// commits or rolls back); in network mode it is one request of the data channel. A file that cannot be read, or an
// empty form template file, stores nothing. False with the reason on failure.
bool StoreTemplateFile(CDataAccess& db, int lx, const std::string& path, int xh, const std::string& tid,
                       const std::string& tmc, std::string& error);

} // namespace forms
