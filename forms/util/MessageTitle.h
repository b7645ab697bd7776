#pragma once

// The title of the messages the form model shows itself (a misbuilt grid, a cell placed twice): the
// program's name, as its own windows carry it.
namespace forms {

inline constexpr const char* kMessageTitle = "VELM";

} // namespace forms
