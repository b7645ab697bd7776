// Must not build: the whole-file write's result is dropped, so a full disk would pass unseen.
#include "platform/sys/files/FileBytes.h"

void WriteWithoutLooking(const std::string& path) {
    sys::ReplaceFileBytes(path, "content");
}
