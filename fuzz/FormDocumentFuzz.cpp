// Feeds arbitrary bytes to the form document reader: it must refuse damaged documents without crashing
// or allocating without bound, and a document it accepts must write back to a document that reads and
// writes to the same bytes again.
#include "forms/document/FormDocument.h"
#include "platform/ui/core/MessageBox.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Grid checks and missing pictures speak through message boxes; gather them instead.
    ui::MessageCollector messages;
    forms::FormDocument::PageList pages;
    std::string error;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    if (!forms::FormDocument::Read({}, input, pages, error)) {
        if (error.empty()) {
            __builtin_trap();
        }
        return 0;
    }
    std::string first;
    if (!forms::FormDocument::Write({}, pages, first, error)) {
        return 0; // a wide text that read as characters GBK holds only as "?" cannot fail, others may
    }
    forms::FormDocument::PageList again;
    std::string second;
    if (!forms::FormDocument::Read({}, first, again, error) || !forms::FormDocument::Write({}, again, second, error) ||
        first != second) {
        __builtin_trap();
    }
    return 0;
}
