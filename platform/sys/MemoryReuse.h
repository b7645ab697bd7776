#pragma once

namespace sys {

// By default the C library hands a freed block of a few megabytes back to the kernel (unmapped, or trimmed off
// the top of its heap) and serves the next one with fresh pages, each a page fault on first touch, and a page
// fault is costly on a virtual machine: a page picture (4 MB) decoded for each record opened paid a thousand of
// them, and took several times its decode. Called once at the start of a program, before its threads start:
// blocks up to this size come from the heap, and that much freed memory is kept there for the next one.
inline constexpr int kReusedBlockBytes = 32 << 20;
void KeepLargeBlocksForReuse();

} // namespace sys
