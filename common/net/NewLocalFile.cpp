/*
 * Joins a folder, a new identifier and an extension; creates no file.
 */
#include "common/net/NewLocalFile.h"

#include "common/text/Identifiers.h"

std::string NewFileNameIn(const std::string& folder, const std::string& extension) {
    return folder + NewGuidString() + extension;
}
