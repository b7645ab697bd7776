#pragma once

#include <string>

// The default program of a MIME type in a MIME applications list ("mimeapps.list"): the group
// "[Default Applications]", one "type=entry.desktop;" line per type. Other lines stay as they are.
namespace setup {

// The first entry named as the type's default; "" when none.
std::string DefaultEntryOf(const std::string& listPath, const std::string& mimeType);

// Names the entry as the type's default unless another entry already is; true when the entry is the
// default afterwards (the file and its folder are made when missing).
bool ClaimDefaultEntry(const std::string& listPath, const std::string& mimeType, const std::string& entryId);

// Removes the type's default line when it names the entry; true when the entry is no longer the default.
bool ReleaseDefaultEntry(const std::string& listPath, const std::string& mimeType, const std::string& entryId);

} // namespace setup
