#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Where the content of an archive entry goes while it is unpacked: a folder on disk, or memory. An
// entry is begun, written in pieces and then committed, or aborted when its bytes turn out damaged, so
// that a damaged entry never leaves a partial file.
namespace pakra {

class EntrySink {
public:
    virtual ~EntrySink() = default;
    // The parts of the entry's path (folders, then the file name), already checked; false with why.
    virtual bool Begin(const std::vector<std::string>& parts, std::string& why) = 0;
    virtual bool Write(const char* bytes, std::size_t length, std::string& why) = 0;
    virtual bool Commit(std::string& why) = 0;
    virtual void Abort() = 0;
};

} // namespace pakra
