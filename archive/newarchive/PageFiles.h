#pragma once

#include <string>
#include <vector>

// The page files of scanned archives: numbered pages in the temporary folder, and the JPEG files of a
// chosen folder.
namespace newarchive {

// "N.jpg" with the smallest N from 1 whose file does not exist in the folder (ending in "/").
std::string NextScanFileName(const std::string& folder);

// Every file of the folder and its sub-folders whose name contains ".jpg" or ".JPG", full paths.
std::vector<std::string> ListFolderJpegs(const std::string& folder);

// The folder text with a trailing "/".
std::string WithTrailingSlash(std::string folder);

} // namespace newarchive
