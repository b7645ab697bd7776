#pragma once

#include "forms/store/ArchiveRecord.h"

#include <string>

class CArchiveContext;

// The one builder of an archive record's AD02 row from the archive context, for every road that stores a
// record: the form view's save, the direct save of a scanned record and the batch import of documents.
namespace archive {

// The row of the record the context describes, stored today by the user: the context's fields, the
// kind as lx, the year of storing (the one the record was first stored in, when it has one) and the
// warning text shown with it. The warning level (zt, "0" here) and the document's checksum are the
// store's to set.
forms::ArchiveRecord ContextRecord(const CArchiveContext& context, const std::string& user,
                                   const std::string& warningText = {});

} // namespace archive
