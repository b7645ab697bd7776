#pragma once

#include <string>
#include <vector>

// The files a clerk feeds the program: scanned pages as the scanner leaves them, Word and Excel documents.
namespace bigdb {

class FakeData;

// A4 at 150 dpi, as a clerk scans: a typed page with a title, paragraphs, a red seal and scanner noise on
// off-white paper, saved as a JPEG of 300 to 400 KB. The page number varies the text and its length. False when the
// file cannot be written.
bool DrawScannedPage(const std::string& path, int number, FakeData& fake);

// A Word document (.docx) of the paragraphs ("\r\n" between them).
bool WriteWordDocument(const std::string& path, const std::string& text, std::string& error);

// An Excel workbook (.xlsx) of the person's reported matters.
bool WriteExcelWorkbook(const std::string& path, const std::string& person, FakeData& fake, std::string& error);

} // namespace bigdb
