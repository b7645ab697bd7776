#pragma once

#include <cstdint>

// The limits of the file transfers. The defaults are the program's; tests and special callers may
// set others.
struct NetLimits {
    int connectMs = 10'000;               // to open a connection
    int replyMs = 1'000;                  // for each reply on the FTP control connection
    int stallMs = 30'000;                 // a transfer that receives no byte for this long ends
    int maxRedirects = 5;                 // HTTP redirects followed, between http and https only
    std::uint64_t maxBody = 256ull << 20; // the largest HTTP body stored
};
