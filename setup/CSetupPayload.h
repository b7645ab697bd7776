#pragma once

#include "setup/pakra/ByteSource.h"
#include "setup/pakra/PakraReader.h"

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The installer's payload: the archive appended to its program file, whose entries are named by their
// resource number ("171" the main program, "143" the encryption library, ...). Opening reads and checks
// every entry, so that a damaged payload is known before anything is installed.
class CSetupPayload {
public:
    enum class OpenResult { Opened, NoPayload, Damaged };

    CSetupPayload() = default;
    ~CSetupPayload();
    CSetupPayload(const CSetupPayload&) = delete;
    CSetupPayload& operator=(const CSetupPayload&) = delete;

    OpenResult Open(const std::string& programPath);
    bool IsOpen() const { return m_reader != nullptr; }
    const std::string& Error() const { return m_error; }

    const std::string& ProgramPath() const { return m_programPath; }
    // The size of the program without its payload.
    std::uint64_t ProgramBytes() const { return m_archiveStart; }

    bool Has(int resource) const { return m_entries.count(resource) != 0; }
    // Writes the resource's content to the path below the root (folders made as needed, the file written
    // beside and renamed over). Written files and made folders are appended to the lists. False with the
    // message when the resource is missing, damaged or cannot be written.
    bool WriteResource(int resource, const std::string& root, const std::vector<std::string>& parts, mode_t mode,
                       std::vector<std::string>& writtenFiles, std::vector<std::string>& madeFolders,
                       bool flush = true);

private:
    std::string m_programPath;
    std::uint64_t m_archiveStart = 0;
    pakra::FileRegionSource m_source;
    std::unique_ptr<pakra::PakraReader> m_reader;
    std::map<int, pakra::Entry> m_entries;
    std::string m_error;
};
