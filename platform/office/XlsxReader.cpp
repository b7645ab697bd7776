/*
 * Opens a zip package and turns its parts into sheets, charging what they hold to one budget. Open
 * has to succeed first: it reads the sheet list, relationships, shared strings and styles, and
 * leaves the results in Impl for the sheet reads. Read then streams one sheet, adds the totals
 * rows of its tables and hands the sheet over only after the last check. It also gives back the
 * charge of the previous sheet, so a caller that keeps several calls KeepLastRead after each.
 */
#include "platform/office/XlsxReader.h"

#include "platform/office/RelationshipStream.h"
#include "platform/office/SharedStringStream.h"
#include "platform/office/SheetStream.h"
#include "platform/office/StyleStream.h"
#include "platform/office/TableStream.h"
#include "platform/office/WorkbookBudget.h"
#include "platform/office/WorkbookStream.h"
#include "platform/office/XmlPartStream.h"

#include <zip.h>

#include <algorithm>
#include <set>

namespace office {
namespace {

// What is kept of the first row left out: its first cells, each cut to a length.
constexpr std::size_t kLeftOutCells = 3;
constexpr std::size_t kLeftOutChars = 20;

// The package is only read, so it is closed by discarding, which writes nothing back.
struct ZipCloser {
    void operator()(zip_t* z) const {
        if (z != nullptr) {
            zip_discard(z);
        }
    }
};

// A stream that gives no cause of its own is reported to the user as a damaged file.
XlsxReadResult Failure(const XmlPartStream& stream) {
    return {false, stream.Error(), stream.Cause().empty() ? std::string(kDamaged) : stream.Cause()};
}

// The relationships part of a part: "xl/worksheets/sheet1.xml" -> "xl/worksheets/_rels/sheet1.xml.rels".
std::string RelationshipsOf(const std::string& part) {
    // Without a slash the folder is empty: "a.xml" gives "_rels/a.xml.rels".
    const std::size_t slash = part.rfind('/');
    const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
    return part.substr(0, name) + "_rels/" + part.substr(name) + ".rels";
}

} // namespace

struct XlsxReader::Impl {
    std::unique_ptr<zip_t, ZipCloser> zip;
    WorkbookBudget budget{kWorkbookBudget};
    std::vector<SheetEntry> sheets;
    SharedStrings shared;
    std::vector<CellStyle> styles;
    bool date1904 = false;
    bool fullCalculation = false;
    std::size_t active = 0;
    RowsLeftOut leftOut;
    std::uint64_t lastRead = 0; // what the sheet read last holds
    // Set as the last step of Open, so Read refuses after an opening that stopped halfway.
    bool open = false;

    XlsxReadResult Open(zip_source_t* source);
    XlsxReadResult Read(std::size_t position, Sheet& sheet, int maxRows, int lastRow);
    // The totals rows of the sheet's tables into the sheet; each table part is read once.
    XlsxReadResult ReadTables(const std::string& sheetPart, SheetStream& stream);
};

// Looks up the ids gathered by the sheet stream in the sheet's own relationships. The totals are
// charged to that stream, so Read returns them with the rest on failure, while the relationships
// are given back here on every way out.
XlsxReadResult XlsxReader::Impl::ReadTables(const std::string& sheetPart, SheetStream& stream) {
    RelationshipStream relationships(budget, sheetPart);
    // Only a failed parse stops here. When the relationships part is missing, the ids find no
    // target and are skipped below.
    if (relationships.Parse(zip.get(), RelationshipsOf(sheetPart)) == XmlPartStream::Outcome::Failed) {
        budget.Give(relationships.charged);
        return Failure(relationships);
    }
    std::set<std::string> read;
    XlsxReadResult result{true, {}, {}};
    for (const std::string& id : stream.tableRelationships) {
        const auto target = relationships.targets.find(id);
        if (target == relationships.targets.end() || !read.insert(target->second).second) {
            continue;
        }
        TableStream table;
        if (table.Parse(zip.get(), target->second) == XmlPartStream::Outcome::Failed) {
            result = Failure(table);
            // Leaves the loop rather than the function, so that the relationships' charge is still
            // given back.
            break;
        }
        if (table.totals) {
            if (!budget.Take(sizeof(CellRange))) {
                result = {false, "tables over the budget", budget.Cause()};
                break;
            }
            stream.charged += sizeof(CellRange);
            stream.sheet.AddTableTotals(*table.totals);
        }
    }
    budget.Give(relationships.charged);
    return result;
}

XlsxReadResult XlsxReader::Impl::Open(zip_source_t* source) {
    zip_error_t error;
    zip_error_init(&error);
    zip.reset(zip_open_from_source(source, ZIP_RDONLY, &error));
    zip_error_fini(&error);
    if (!zip) {
        // libzip takes over the source only when the open succeeds; after a failure it still has
        // to be freed here.
        zip_source_free(source);
        return {false, "not a zip package", kDamaged};
    }
    const std::string workbookPart = "xl/workbook.xml";
    WorkbookStream workbook(budget);
    switch (workbook.Parse(zip.get(), workbookPart)) {
    case XmlPartStream::Outcome::Missing:
        return {false, "no workbook part", kDamaged};
    case XmlPartStream::Outcome::Failed:
        return Failure(workbook);
    case XmlPartStream::Outcome::Read:
        break;
    }
    date1904 = workbook.date1904;
    fullCalculation = workbook.fullCalculationOnLoad;

    RelationshipStream relationships(budget, workbookPart);
    if (relationships.Parse(zip.get(), "xl/_rels/workbook.xml.rels") == XmlPartStream::Outcome::Failed) {
        return Failure(relationships);
    }
    for (std::size_t i = 0; i < workbook.sheets.size(); ++i) {
        WorkbookStream::Listed& listed = workbook.sheets[i];
        const auto target = relationships.targets.find(listed.relationship);
        // A sheet whose relationship is not found falls back to the usual part name by its place
        // in the list: the second entry gives "xl/worksheets/sheet2.xml".
        std::string part = target != relationships.targets.end()
                               ? target->second
                               : "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml";
        // The entry and its name were charged while the workbook part was read; the part's path is
        // what comes on top.
        if (!budget.Take(part.size())) {
            return {false, "sheet list over the budget", budget.Cause()};
        }
        sheets.push_back({std::move(listed.name), listed.visible, std::move(part)});
    }
    if (sheets.empty()) {
        return {false, "no worksheet", kDamaged};
    }
    // A tab outside the list opens the first sheet: with 3 sheets, 2 is kept and 3 becomes 0.
    active = workbook.activeTab < sheets.size() ? workbook.activeTab : 0;
    // The list stays held; what built it goes.
    budget.Give(relationships.charged);

    SharedStringStream strings(shared, budget);
    const std::string sharedPart =
        relationships.sharedStrings.empty() ? "xl/sharedStrings.xml" : relationships.sharedStrings;
    // Shared strings and styles are optional: a missing part lets the opening go on, a failed one
    // ends it.
    if (strings.Parse(zip.get(), sharedPart) == XmlPartStream::Outcome::Failed) {
        return Failure(strings);
    }
    StyleStream styleStream(budget);
    const std::string stylesPart = relationships.styles.empty() ? "xl/styles.xml" : relationships.styles;
    if (styleStream.Parse(zip.get(), stylesPart) == XmlPartStream::Outcome::Failed) {
        return Failure(styleStream);
    }
    styles = styleStream.CellStyles();
    open = true;
    return {true, {}, {}};
}

// Serves both full reads and looks at the top. A lastRow of 0 means a full read, bounded by
// maxRows; any other value also skips the check of the used block's size.
XlsxReadResult XlsxReader::Impl::Read(std::size_t position, Sheet& sheet, int maxRows, int lastRow) {
    if (!open || position >= sheets.size()) {
        return {false, "no such sheet", kDamaged};
    }
    // The sheet read before and not kept is no longer held.
    budget.Give(lastRead);
    // Cleared at once, so that a failure below cannot make the next read give the same bytes back
    // twice.
    lastRead = 0;
    // A read that fails leaves this empty instead of telling of the sheet before.
    leftOut = {};
    SheetStream stream(shared, styles, date1904, fullCalculation, budget, std::min(maxRows, kMaxSheetRows), lastRow);
    const XmlPartStream::Outcome outcome = stream.Parse(zip.get(), sheets[position].part);
    if (outcome != XmlPartStream::Outcome::Read) {
        // Each failure from here on returns the stream's charge itself, because lastRead is still
        // 0 and no later call would.
        budget.Give(stream.charged);
        return outcome == XmlPartStream::Outcome::Missing
                   ? XlsxReadResult{false, "sheet part missing: " + sheets[position].part, kDamaged}
                   : Failure(stream);
    }
    if (!stream.tableRelationships.empty()) {
        if (XlsxReadResult tables = ReadTables(sheets[position].part, stream); !tables.ok) {
            budget.Give(stream.charged);
            return tables;
        }
    }
    // What the callers build from a sheet is the block its cells span.
    if (lastRow == 0 && !Sheet::BlockFits(stream.sheet.UsedRange())) {
        budget.Give(stream.charged);
        return {false, "used block too large", kBlockTooLarge};
    }
    // The charge now stands for the sheet handed to the caller, until the next read returns it or
    // KeepLastRead forgets it.
    lastRead = stream.charged;
    leftOut = std::move(stream.leftOut);
    stream.sheet.SetName(sheets[position].name);
    sheet = std::move(stream.sheet);
    return {true, {}, {}};
}

std::string CellReference(int row, int column) {
    std::string ref;
    // Builds the letters from the last to the first. Column 28 gives 27 % 26 = 1, "B", then c = 27
    // / 26 = 1 gives "A" in front: "AB".
    for (int c = column; c > 0; c = (c - 1) / 26) {
        ref.insert(ref.begin(), static_cast<char>('A' + (c - 1) % 26));
    }
    return ref + std::to_string(row);
}

// The row left out has to be set before its cells arrive, since cells of another row are ignored.
void RowsLeftOut::Keep(int r, int column, std::string_view text) {
    if (r != row || cells.size() >= kLeftOutCells) {
        return;
    }
    // The text cut to a number of characters, at a character boundary.
    std::size_t i = 0;
    for (std::size_t n = 0; i < text.size() && n < kLeftOutChars; ++n) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The first byte of a UTF-8 character tells its length, so "中a" steps by 3 and then 1. A
        // stray continuation byte counts as one character.
        i += lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    }
    // An incomplete last character can carry i past the end, hence the min. The ellipsis shows
    // that text was cut: 25 ASCII letters keep 20 and get it, exactly 20 do not.
    cells.emplace_back(CellReference(r, column),
                       std::string(text.substr(0, std::min(i, text.size()))) + (i < text.size() ? "…" : ""));
}

XlsxReader::XlsxReader() : m(std::make_unique<Impl>()) {}

// Defined here because destroying the unique_ptr needs the complete Impl.
XlsxReader::~XlsxReader() = default;

void XlsxReader::SetBudget(std::uint64_t bytes) {
    // Replaces the count of used bytes along with the limit, so a call after Open would forget
    // what is already held. A larger value than the default has no effect.
    m->budget = WorkbookBudget(std::min(bytes, kWorkbookBudget));
}

XlsxReadResult XlsxReader::Open(const std::string& path) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_file_create(path.c_str(), 0, -1, &error);
    zip_error_fini(&error);
    if (source == nullptr) {
        return {false, "cannot open file", "文件无法打开"};
    }
    return m->Open(source);
}

XlsxReadResult XlsxReader::OpenBytes(const std::vector<std::uint8_t>& bytes) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer. It reads the bytes in place, during later sheet
    // reads too.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_error_fini(&error);
    if (source == nullptr) {
        return {false, "cannot read bytes", kDamaged};
    }
    return m->Open(source);
}

const std::vector<SheetEntry>& XlsxReader::Sheets() const {
    return m->sheets;
}

std::size_t XlsxReader::ActiveSheet() const {
    return m->active;
}

const RowsLeftOut& XlsxReader::LeftOut() const {
    return m->leftOut;
}

std::optional<std::size_t> XlsxReader::FindSheet(const std::string& name) const {
    for (std::size_t i = 0; i < m->sheets.size(); ++i) {
        if (SameSheetName(m->sheets[i].name, name)) {
            return i;
        }
    }
    return std::nullopt;
}

XlsxReadResult XlsxReader::ReadSheet(std::size_t position, Sheet& sheet, int maxRows) {
    return m->Read(position, sheet, maxRows, 0);
}

XlsxReadResult XlsxReader::ReadTopRows(std::size_t position, Sheet& sheet, int lastRow) {
    // At least 1, because Read takes 0 for a full read.
    return m->Read(position, sheet, kMaxSheetRows, std::max(lastRow, 1));
}

void XlsxReader::KeepLastRead() {
    // Forgets the charge without giving it back, so those bytes stay taken in this reader's
    // budget.
    m->lastRead = 0;
}

namespace {

// Takes the result of the opening, so that files and bytes share one path. The first sheet that
// fails ends the whole read.
XlsxReadResult ReadEverySheet(XlsxReader& reader, XlsxReadResult opened, Workbook& workbook) {
    if (!opened.ok) {
        return opened;
    }
    std::vector<Sheet> sheets;
    for (std::size_t i = 0; i < reader.Sheets().size(); ++i) {
        Sheet sheet;
        XlsxReadResult read = reader.ReadSheet(i, sheet);
        if (!read.ok) {
            return read;
        }
        // Without this the next read would give back the bytes of a sheet that the vector still
        // holds.
        reader.KeepLastRead();
        sheets.push_back(std::move(sheet));
    }
    // The caller's workbook is replaced only once everything was read.
    workbook.ReplaceWith(Workbook::FromSheets(std::move(sheets)));
    return {true, {}, {}};
}

} // namespace

XlsxReadResult ReadXlsxFile(const std::string& path, Workbook& workbook) {
    XlsxReader reader;
    XlsxReadResult opened = reader.Open(path);
    return ReadEverySheet(reader, std::move(opened), workbook);
}

// The reader ends with this call, so the bytes need to live no longer than that.
XlsxReadResult ReadXlsxBytes(const std::vector<std::uint8_t>& bytes, Workbook& workbook) {
    XlsxReader reader;
    XlsxReadResult opened = reader.OpenBytes(bytes);
    return ReadEverySheet(reader, std::move(opened), workbook);
}

} // namespace office
