#pragma once

#include <cstdint>
#include <span>

// The empty data file compiled into the program: the tables AD01, AD02, AD03, AS01 (the one user
// "admin", without a password) and AL01 at the current layout, as velm_make_empty_db writes it at build
// time. Every backup, report-data and offline archive file starts as exactly these bytes.
namespace resources {

// The number the program knows the image by.
inline constexpr int kDataFileImageId = 166;

std::span<const std::uint8_t> DataFileImage();

} // namespace resources
