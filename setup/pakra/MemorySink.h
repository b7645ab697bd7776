#pragma once

#include "setup/pakra/EntrySink.h"

#include <map>
#include <string>

// Collects the unpacked entries in memory, by their parts joined with "/".
namespace pakra {

class MemorySink : public EntrySink {
public:
    bool Begin(const std::vector<std::string>& parts, std::string& why) override;
    bool Write(const char* bytes, std::size_t length, std::string& why) override;
    bool Commit(std::string& why) override;
    void Abort() override;

    std::map<std::string, std::string> m_files;

private:
    std::string m_name;
    std::string m_content;
};

} // namespace pakra
