#pragma once

#include <string>

// Writes a JPEG copy of the picture that fits into width x height; false when the picture cannot be
// read or the copy not written.
bool MakeCacheThumbnail(const std::string& source, const std::string& target, int width, int height);
