#pragma once

#include "common/image/Dib.h"

// A 24-bit copy of any plain bitmap: colour-table entries for indexed pixels, 5-5-5 for 16 bits, the first
// three bytes for 32 bits; the resolution is kept. Null when the bitmap cannot be read.
namespace image {
DibHandle ToTwentyFourBits(const DibHandle& dib);
}
