#pragma once

#include <cstddef>
#include <optional>
#include <string>

// Whole-file reads and safe whole-file writes.

// The file's bytes; nullopt when it cannot be read or is larger than maxBytes.
std::optional<std::string> ReadFileBytes(const std::string& path, std::size_t maxBytes);

// Replaces the file's content: the bytes go to a new file beside it, which then takes the file's
// place in one rename, so a failure at any point leaves the old file whole. A symbolic link is kept
// and its target replaced, or made when the link names a file not there yet (a link that leads nowhere
// a file can be made fails the write); an existing file keeps its permission bits. Creates the file
// when missing.
bool ReplaceFileBytes(const std::string& path, const std::string& bytes);
