#include "platform/office/PackageText.h"

#include "platform/office/XlsxReader.h"
#include "platform/office/XmlPartStream.h"

#include <zip.h>

#include <memory>

namespace office {

namespace {

// The most text one document gives the full-text search.
constexpr std::size_t kMaxDocumentText = 256u << 20;
constexpr const char* kWordBody = "word/document.xml";
constexpr const char* kTooMuchText = "文档文字过多";

struct ZipClose {
    void operator()(zip_t* zip) const { zip_discard(zip); }
};

// The body's runs of text in their order; deleted text and field codes are elements of other names.
class WordBodyStream : public XmlPartStream {
public:
    explicit WordBodyStream(std::string& text) : m_text(text) {}

    void OnStart(std::string_view name, const XML_Char**) override {
        if (name == "t") {
            m_inText = true;
        } else if (name == "tab") {
            Add("\t");
        } else if (name == "br" || name == "cr") {
            Add("\n");
        }
    }
    void OnEnd(std::string_view name) override {
        if (name == "t") {
            m_inText = false;
        } else if (name == "p") {
            Add("\n");
        }
    }
    void OnText(std::string_view text) override {
        if (m_inText) {
            Add(text);
        }
    }

private:
    void Add(std::string_view text) {
        if (m_text.size() + text.size() > kMaxDocumentText) {
            Refuse("document text too long", kTooMuchText);
            return;
        }
        m_text.append(text);
    }

    std::string& m_text;
    bool m_inText = false;
};

PackageTextOutcome SheetsText(const std::string& path, std::string& text, std::string& error) {
    Workbook workbook;
    const XlsxReadResult read = ReadXlsxFile(path, workbook);
    if (!read.ok) {
        error = read.cause;
        return PackageTextOutcome::Failed;
    }
    for (std::size_t position = 1; position <= workbook.Count(); ++position) {
        const Sheet& sheet = *workbook.At(position);
        for (int row = 1, last = sheet.LastUsedRow(); row <= last; ++row) {
            const int width = static_cast<int>(sheet.RowWidth(row));
            for (int column = 1; column <= width; ++column) {
                // A formula without a result holds its formula, which the sheet does not show.
                if (sheet.Flaw(row, column) != CellFlaw::NoResult) {
                    text.append(sheet.Cell(row, column));
                }
            }
        }
    }
    return PackageTextOutcome::Read;
}

} // namespace

PackageTextOutcome ReadPackageText(const std::string& path, bool spreadsheet, std::string& text, std::string& error) {
    text.clear();
    int code = 0;
    const std::unique_ptr<zip_t, ZipClose> zip(zip_open(path.c_str(), ZIP_RDONLY, &code));
    if (!zip) {
        return PackageTextOutcome::NotPackage; // an older binary document, or no document at all
    }
    if (spreadsheet) {
        if (zip_name_locate(zip.get(), "xl/workbook.xml", ZIP_FL_NOCASE) < 0) {
            return PackageTextOutcome::NotPackage;
        }
        return SheetsText(path, text, error);
    }
    WordBodyStream body(text);
    switch (body.Parse(zip.get(), kWordBody)) {
    case XmlPartStream::Outcome::Read:
        return PackageTextOutcome::Read;
    case XmlPartStream::Outcome::Missing:
        return PackageTextOutcome::NotPackage; // an OpenDocument text or another zip: the office program reads it
    case XmlPartStream::Outcome::Failed:
        break;
    }
    text.clear();
    error = body.Cause() == kTooMuchText ? kTooMuchText : "文件不是.docx文档，或已损坏";
    return PackageTextOutcome::Failed;
}

} // namespace office
