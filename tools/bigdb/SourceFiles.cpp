/*
 * Makes the three kinds of source file that get archived: a JPEG that looks like a scanned report
 * page, a small Word document and an Excel workbook. The page is drawn with Qt and then roughened
 * pixel by pixel, the document is zipped from three XML parts with libzip, and the workbook's rows
 * go to the office writer. The page and the workbook draw their words from the caller's FakeData
 * and so move its generator on, while the document holds just the text it is given. All three
 * return false on failure, but the page function gives no cause.
 */
#include "tools/bigdb/SourceFiles.h"

#include "platform/gdi/FontMap.h"
#include "platform/office/XlsxWriter.h"
#include "tools/bigdb/FakeData.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTransform>
#include <zip.h>

#include <algorithm>
#include <random>

namespace bigdb {
namespace {

constexpr int kPageWidth = 1240; // A4 at 150 dpi
constexpr int kPageHeight = 1754;
// Grain of the paper and the scanner's sensor: it is what makes a scanned page weigh about 400 KB.
constexpr int kNoise = 3;
// Works together with kNoise on the file size: a higher quality keeps more of the grain and makes
// larger files.
constexpr int kJpegQuality = 85;

QFont Face(const char* face, int pixels, bool bold = false) {
    QFont font(gdi::FontMap::Resolve(face));
    // Pixels rather than points, because the layout is in page pixels and must not depend on the
    // screen's resolution.
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

void DrawSeal(QPainter& painter, QPointF centre) {
    // Slightly transparent, so the signature and date drawn before the seal show through it.
    const QColor red(205, 30, 40, 200);
    // Pen, brush and font are put back at the end, so the caller's settings survive the seal.
    painter.save();
    painter.setPen(QPen(red, 7));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, 120, 120);
    painter.setFont(Face("宋体", 30, true));
    painter.drawText(QRectF(centre.x() - 110, centre.y() - 60, 220, 40), Qt::AlignCenter,
                     QString::fromUtf8("纪律检查委员会"));
    painter.setFont(Face("宋体", 90));
    painter.drawText(QRectF(centre.x() - 60, centre.y() - 50, 120, 110), Qt::AlignCenter, QString::fromUtf8("★"));
    painter.restore();
}

// Seeded apart from FakeData, so the grain repeats for a given page number and takes no draws from
// the shared generator. The image must have 32-bit pixels, since its lines are read as QRgb.
void AddNoise(QImage& page, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<float> grain(0.0F, kNoise);
    for (int y = 0; y < page.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(page.scanLine(y));
        for (int x = 0; x < page.width(); ++x) {
            // One shift for all three channels keeps the grain grey instead of coloured. The cast
            // drops the fraction, so a draw between -1 and 1 leaves the pixel as it is; the clamps
            // stop near-white paper from wrapping round to dark.
            const int shift = static_cast<int>(grain(random));
            const QRgb p = line[x];
            line[x] = qRgb(std::clamp(qRed(p) + shift, 0, 255), std::clamp(qGreen(p) + shift, 0, 255),
                           std::clamp(qBlue(p) + shift, 0, 255));
        }
    }
}

bool AddZipText(zip_t* zip, const char* name, const std::string& text) {
    // libzip copies the bytes when the archive is closed: they must live until then, so it gets its own.
    void* copy = std::malloc(text.size());
    if (copy == nullptr) {
        return false;
    }
    std::copy(text.begin(), text.end(), static_cast<char*>(copy));
    // The last argument hands the copy to libzip, which frees it together with the source. Until
    // this call succeeds the copy is still ours to free.
    zip_source_t* source = zip_source_buffer(zip, copy, text.size(), 1);
    if (source == nullptr) {
        std::free(copy);
        return false;
    }
    // On success the archive owns the source; on failure it is still ours, and freeing it releases
    // the copy too.
    if (zip_file_add(zip, name, source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
        zip_source_free(source);
        return false;
    }
    return true;
}

// Meant for text between tags: quotation marks stay as they are, so the result does not suit
// attribute values. Going byte by byte is fine for UTF-8, whose multi-byte characters contain no
// ASCII bytes.
std::string XmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

// The page number decides the look, so different numbers give different pages. Number 4, for
// example, is turned by 0.5 degrees, dated 2014, numbered 15, given about 700 bytes of text with
// the searched word, and marked as page 5.
bool DrawScannedPage(const std::string& path, int number, FakeData& fake) {
    QImage page(kPageWidth, kPageHeight, QImage::Format_RGB32);
    page.fill(QColor(246, 244, 236));
    {
        QPainter painter(&page);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // Pages never lie quite straight on the glass.
        painter.translate(kPageWidth / 2.0, kPageHeight / 2.0);
        // From -0.5 to 0.5 degrees in five steps. The translations on either side make the page
        // turn about its centre and not its top left corner.
        painter.rotate((number % 5 - 2) * 0.25);
        painter.translate(-kPageWidth / 2.0, -kPageHeight / 2.0);
        painter.setPen(QColor(25, 25, 30));
        painter.setFont(Face("黑体", 52, true));
        painter.drawText(QRectF(100, 130, kPageWidth - 200, 80), Qt::AlignCenter,
                         QString::fromUtf8("关于" + fake.Name() + "同志廉政情况的报告"));
        painter.setFont(Face("仿宋_GB2312", 30));
        painter.drawText(QRectF(100, 220, kPageWidth - 200, 50), Qt::AlignCenter,
                         QString::fromUtf8("江纪发〔" + std::to_string(2010 + number % 14) + "〕" +
                                           std::to_string(number + 11) + "号"));
        painter.setFont(Face("宋体", 31));
        // Full pages, half pages and the last page of a report with a few lines.
        const std::size_t length = number % 3 == 0 ? 1300 : number % 3 == 1 ? 700 : 250;
        const QString body = QString::fromUtf8(fake.Text(fake.Name(), length, number % 2 == 0));
        painter.drawText(QRectF(130, 320, kPageWidth - 260, 1150), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                         body);
        painter.setFont(Face("宋体", 31));
        painter.drawText(QRectF(kPageWidth - 560, 1500, 430, 50), Qt::AlignRight,
                         QString::fromUtf8("中共江北市纪律检查委员会"));
        painter.drawText(QRectF(kPageWidth - 560, 1550, 430, 50), Qt::AlignRight,
                         QString::fromUtf8(fake.Date(2010, 2024)));
        DrawSeal(painter, QPointF(kPageWidth - 330, 1530));
        painter.setFont(Face("宋体", 26));
        painter.drawText(QRectF(0, 1660, kPageWidth, 40), Qt::AlignCenter,
                         QString::fromUtf8("— " + std::to_string(number + 1) + " —"));
    }
    // Comes after the painter's block has closed, because the painter must be finished before the
    // pixels are changed directly. The grain then covers ink and seal as well as paper.
    AddNoise(page, static_cast<unsigned>(number) + 1);
    return page.save(QString::fromStdString(path), "JPEG", kJpegQuality);
}

bool WriteWordDocument(const std::string& path, const std::string& text, std::string& error) {
    std::string body;
    std::size_t at = 0;
    // The test includes the end of the text, so an empty text still gives one empty paragraph, and
    // so does a closing line break. For "ab\r\ncd" the start goes 0, 4, 8 and the loop stops after
    // two paragraphs.
    while (at <= text.size()) {
        std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            end = text.size();
        }
        body += "<w:p><w:r><w:t>" + XmlEscaped(text.substr(at, end - at)) + "</w:t></w:r></w:p>";
        at = end + 2;
    }
    int code = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (zip == nullptr) {
        error = "cannot write " + path;
        return false;
    }
    // The smallest package: the content types, the relationship that leads to the main part, and
    // the main part itself. The first failure skips the rest.
    const bool added =
        AddZipText(zip, "[Content_Types].xml",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/"
                   "package/2006/content-types\"><Default Extension=\"rels\" ContentType=\"application/"
                   "vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" ContentType="
                   "\"application/xml\"/><Override PartName=\"/word/document.xml\" ContentType=\"application/"
                   "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>") &&
        AddZipText(zip, "_rels/.rels",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats"
                   ".org/package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas."
                   "openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target="
                   "\"word/document.xml\"/></Relationships>") &&
        AddZipText(zip, "word/document.xml",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document xmlns:w=\"http://schemas."
                   "openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
                       body + "</w:body></w:document>");
    // Closing is what writes the file. If it fails the handle stays open, so the message is read
    // from it first and then the handle is discarded, which also drops the parts added so far.
    if (!added || zip_close(zip) != 0) {
        error = "cannot write " + path + ": " + zip_strerror(zip);
        zip_discard(zip);
        return false;
    }
    return true;
}

// Gives 43 rows: a title of one cell, the person with the report year, the column heads and 40
// random entries. Amounts are passed as text, like the other cells.
bool WriteExcelWorkbook(const std::string& path, const std::string& person, FakeData& fake, std::string& error) {
    office::Rows rows = {{"领导干部个人有关事项报告表"},
                         {"姓名", person, "报告年度", fake.Date(2012, 2024).substr(0, 4)},
                         {"事项", "内容", "金额（万元）", "备注"}};
    const std::vector<std::string> matters = {"房产", "投资", "配偶从业", "子女从业", "出国（境）", "婚丧嫁娶"};
    for (int i = 0; i < 40; ++i) {
        rows.push_back({fake.Pick(matters), fake.Sentence(), std::to_string(fake.Number(1, 500)), ""});
    }
    return office::WriteXlsx(path, "报告表", rows, error);
}

} // namespace bigdb
