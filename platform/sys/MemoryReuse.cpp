#include "platform/sys/MemoryReuse.h"

#include <malloc.h>

namespace sys {

void KeepLargeBlocksForReuse() {
    // Both thresholds held also stop the library from moving them with each block it frees.
    mallopt(M_MMAP_THRESHOLD, kReusedBlockBytes);
    mallopt(M_TRIM_THRESHOLD, kReusedBlockBytes);
}

} // namespace sys
