#pragma once

#include <string>

struct JpegOptions;

namespace scan {
struct Page;
class Scanner;
} // namespace scan

// A scanned page as a JPEG file: encoded by the image class's JPEG encoder with the program's JPEG options
// straight from the scanner's rows, under a temporary name beside the target, then renamed to it, so that
// a page file is either whole or absent.
namespace archivescan {

// Writes the page to the path, a working file in the program's own working folder; false with the reason,
// leaving no file behind.
bool WritePageJpeg(const scan::Page& page, const std::string& path, JpegOptions& options, std::string& error);

// Scans one page with the open scanner and writes it to the path, encoding its lines as they come while the
// device sends the rest; on any failure the scan is cancelled and nothing is left at the path.
bool ScanPageToJpeg(scan::Scanner& scanner, const std::string& path, JpegOptions& options, std::string& error);

} // namespace archivescan
