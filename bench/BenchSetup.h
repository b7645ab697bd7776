#pragma once

// The setup steps of a benchmark: a run on a half-made database measures nothing, so a step that fails ends it.

#include <cstdio>
#include <cstdlib>
#include <source_location>

namespace bench {

inline void Require(bool done, std::source_location where = std::source_location::current()) {
    if (!done) {
        std::fprintf(stderr, "%s:%u: a setup step of the benchmark failed\n", where.file_name(),
                     static_cast<unsigned>(where.line()));
        std::abort();
    }
}

} // namespace bench
