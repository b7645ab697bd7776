// The document properties of outside files: compound files (their summary set) and Office Open XML
// packages (docProps/core.xml), read and then written on a private copy.
#include "platform/office/DocumentProperties.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = "/tmp/velm-fuzz-docprops-" + std::to_string(::getpid());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return 0;
    }
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    std::vector<std::string> values;
    office::GetDocumentProperties(path, values);
    // Refusing damaged bytes is one of the answers under test: only a crash or a leak is a finding.
    (void)office::SetDocumentProperties(path, "备注", "TMP02000-0000-0000-0000-000XFDCCLQKB");
    office::GetDocumentProperties(path, values);
    std::remove(path.c_str());
    return 0;
}
