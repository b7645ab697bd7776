#pragma once

#include "forms/document/FormDocument.h"
#include "forms/store/ArchiveStore.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct JpegOptions;
namespace ui {
class WorkMonitor;
}

// The road of a scanned record from its page files to the store. Each page file is read, decoded,
// stretched to the page and encoded once, into the picture its page keeps until the record is stored; the
// document is serialised to bytes and stored with those pictures as they are, without a working file.
namespace forms {

// Appends a picture page of every page file, in order. False, appending nothing, when a file cannot be
// read or holds no picture: the error names the first such page ("第N页图象读取失败：" and the path).
// Safe on a worker thread: the pages are no view's yet and nothing of the database is read. The pages are
// made a few at a time; the monitor ticks as each is done.
bool BuildScannedPages(const std::vector<std::string>& files, const JpegOptions& options, FormDocument::PageList& pages,
                       std::string& error, ui::WorkMonitor* monitor = nullptr);

// The form document of the pages as the bytes a record stores (the items' store steps run as they are
// written); null with the error when it cannot be written.
std::shared_ptr<const std::vector<std::uint8_t>> WriteDocumentBytes(const FormServices& services,
                                                                    FormDocument::PageList& pages, std::string& error);

} // namespace forms
