#pragma once

#include <functional>

namespace admin {

// How far long work has come: called after every row with the rows done and the rows in all. The
// caller may show it, pump its window's events there, or count.
using ProgressCallback = std::function<void(long done, long total)>;

} // namespace admin
