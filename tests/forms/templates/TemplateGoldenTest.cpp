/*
 * Guards the exact bytes that each fixture template stores. A template is built, written to bytes
 * with its random ids masked, and compared with an uncompressed fixture. If they differ, both
 * sides are read back into text listings so that the failure names pages, layers and cells. When
 * fixtures are being updated, the same comparison decides which of them to rewrite, and no
 * mismatch is reported as a failure.
 */
#include "TemplateTestSupport.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <sstream>

namespace {

using namespace templatetest;

// Has the 8-4-4-4-12 shape of a GUID in text form, 36 characters with its hyphens.
constexpr std::string_view kMask = "########-####-####-####-############";

// The ids a build draws anew (every id the data does not give, and every second id), each replaced by
// a mask of the same length so the masked bytes stay a readable document.
std::string MaskedDocument(FormDocument::PageList& pages, const forms::TemplateDefinition& definition) {
    const auto given = GivenIds(definition);
    std::set<std::string> drawn;
    // Works on the common base class, so pages, layers and cells go through the same rule: the
    // first id is masked unless the data gives it, and the second id without that test.
    auto note = [&](const forms::CObjBase& item) {
        if (!given.contains(item.m_id)) {
            drawn.insert(item.m_id);
        }
        drawn.insert(item.m_secondId);
    };
    for (const auto& page : pages) {
        note(*page);
        ForEachLayer(page->m_rootLayer, [&](const CObjLayer& layer) { note(layer); });
        ForEachCell(*page, [&](const CObjLayerCellItem& cell) { note(cell); });
    }
    std::string bytes;
    std::string error;
    // Masking is done on the written bytes, so the objects in pages keep their real ids.
    EXPECT_TRUE(FormDocument::Write({}, pages, bytes, error)) << error;
    for (const auto& id : drawn) {
        // A replacement of another length would shift the bytes behind it, so a different id size
        // is reported.
        EXPECT_EQ(id.size(), kMask.size()) << id;
        // An id can occur more than once in the bytes, so the search goes on after each hit.
        for (auto at = bytes.find(id); at != std::string::npos; at = bytes.find(id, at + 1)) {
            bytes.replace(at, id.size(), kMask);
        }
    }
    return bytes;
}

// A readable listing of a document, to show what a byte difference changed.
std::vector<std::string> Listing(const std::string& bytes) {
    FormDocument::PageList pages;
    std::string error;
    if (!FormDocument::Read({}, bytes, pages, error)) {
        // Returned as a line rather than a failure, so a comparison with an unreadable or empty
        // document still has something to print.
        return {"unreadable: " + error};
    }
    std::vector<std::string> lines;
    for (const auto& page : pages) {
        std::ostringstream out;
        out << "page \"" << page->m_text << "\" id=" << page->m_id << " footnote=\"" << page->m_footnote
            << "\" table=" << page->m_tableNumber << " font=" << page->m_fontSize;
        lines.push_back(out.str());
        ForEachLayer(page->m_rootLayer, [&](const CObjLayer& layer) {
            std::ostringstream l;
            l << " layer id=" << layer.m_id << " weight=" << layer.m_weight << " height=" << layer.m_fixedHeight
              << " grid=" << layer.m_rows << "x" << layer.m_columns << " edge=" << layer.m_edgeFlag << " widths=";
            for (auto w : layer.m_columnWidths) {
                l << w << ",";
            }
            lines.push_back(l.str());
            for (const auto& cell : layer.m_cells) {
                // Choices appear as a count. A change in a choice's text alone therefore leaves
                // the listing equal and is reported by byte offset instead.
                std::ostringstream c;
                c << "  cell (" << cell->m_row << "," << cell->m_column << ") " << cell->m_rowSpan << "x"
                  << cell->m_columnSpan << " kind=" << cell->m_kind << " format=" << cell->m_textFormat
                  << " edges=" << cell->m_edgeMask << " id=" << cell->m_id << " group=" << cell->m_group
                  << " choices=" << cell->m_choices.size() << " \"" << cell->m_text << "\"";
                lines.push_back(c.str());
            }
        });
    }
    return lines;
}

// Compares the listings line by line at the same index and stops after 12 differences. The lines
// are not realigned, so one added cell makes the lines after it differ too.
std::string FirstDifferences(const std::string& expected, const std::string& actual) {
    const auto a = Listing(expected);
    const auto b = Listing(actual);
    std::ostringstream out;
    int shown = 0;
    for (std::size_t i = 0; i < std::max(a.size(), b.size()) && shown < 12; ++i) {
        const std::string x = i < a.size() ? a[i] : "<none>";
        const std::string y = i < b.size() ? b[i] : "<none>";
        if (x != y) {
            out << "- " << x << "\n+ " << y << "\n";
            ++shown;
        }
    }
    // The listings agree, so the change lies in something they do not show. The offset is that of
    // the first unequal byte; if one document is a prefix of the other, it equals the shorter
    // size.
    if (shown == 0) {
        std::size_t at = 0;
        while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) {
            ++at;
        }
        out << "same content, bytes differ from offset " << at << " (sizes " << expected.size() << " and "
            << actual.size() << ")\n";
    }
    return out.str();
}

// The stored document of every built-in template, ids masked: any change to what a template stores
// shows here. Fixtures are zlib-compressed (qCompress).
TEST(TemplateGolden, EveryTemplateStoresItsGoldenDocument) {
    // Created up front because a failing template writes its actual document there.
    QDir().mkpath(QString::fromStdString(ScreenPath("")));
    for (const auto& t : FixtureTemplates()) {
        SCOPED_TRACE(t.name);
        const forms::TemplateDefinition* definition = forms::CTemplateLibrary::BuiltIn().FindByTitle(t.title);
        ASSERT_NE(definition, nullptr);
        auto pages = Build(t.title, t.edition);
        const std::string actual = MaskedDocument(pages, *definition);
        const std::string fixture = FixturePath(std::string(t.name) + ".vrx.z");

        QFile stored(QString::fromStdString(fixture));
        // Stays empty when the fixture is missing or cannot be uncompressed. Update mode then sees
        // a change and writes the file, while a normal run stops at the assertion below.
        std::string expected;
        if (stored.open(QIODevice::ReadOnly)) {
            const QByteArray raw = qUncompress(stored.readAll());
            expected.assign(raw.constData(), static_cast<std::size_t>(raw.size()));
            stored.close();
        }
        if (UpdatingFixtures()) {
            // Fixtures that still match are not rewritten, so an update touches just the templates
            // that changed.
            if (expected != actual) {
                std::printf("%s changed:\n%s", t.name, FirstDifferences(expected, actual).c_str());
                QFile out(QString::fromStdString(fixture));
                ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
                // qCompress puts the uncompressed size in front of the zlib data, and qUncompress
                // expects it there, so the file is not a bare zlib stream.
                out.write(qCompress(QByteArray(actual.data(), static_cast<qsizetype>(actual.size())), 9));
            }
            continue;
        }
        ASSERT_FALSE(expected.empty()) << "no golden document " << fixture;
        if (expected != actual) {
            // Keeps the masked document uncompressed for inspection. If the file cannot be opened,
            // the failure below is still reported.
            QFile out(QString::fromStdString(ScreenPath(std::string(t.name) + ".actual.vrx")));
            if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                out.write(actual.data(), static_cast<qsizetype>(actual.size()));
            }
            // Not fatal, so the loop goes on and one run lists all templates that differ.
            ADD_FAILURE() << "the stored document differs from " << fixture << ":\n"
                          << FirstDifferences(expected, actual);
        }
    }
}

} // namespace
