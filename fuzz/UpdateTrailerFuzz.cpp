// An offered program from the data service: any bytes are checked without harm, and none is accepted
// under a key whose private half was thrown away.
#include "net/update/UpdateImage.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> image(data, size);
    (void)update::ProgramOf(image);
    (void)update::VersionOfImage(image);
    static const std::string key = update::ToHex(update::GenerateKeyPair().value().publicKey);
    if (update::CheckImage(image, key, "0.0.0.0") == update::Verdict::Accepted) {
        std::abort();
    }
    return 0;
}
