#pragma once

#include "common/net/NetLimits.h"

#include <cstdint>
#include <string>

// One HTTP GET whose body is written to an open file: http and https only, redirects among them up
// to the limit, the connect, stall and body-size limits of NetLimits. True when the final answer was
// a 2xx status with a body of at least one byte, all of it written; the bytes written so far stay in
// the file either way.
bool HttpGetToFile(const std::string& address, int fd, const NetLimits& limits, std::uint64_t* bodySize = nullptr);
