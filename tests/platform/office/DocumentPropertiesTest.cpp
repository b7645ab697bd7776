/*
 * Tests reading and writing a document's descriptive texts in three kinds of file: compound files,
 * zip packages, and other files, where they go into extended attributes. SetDocumentProperties
 * changes one text by its Chinese name, and GetDocumentProperties returns five in a fixed order,
 * with title first, keywords third, comments fourth and author last. After each write the tests
 * also open the file by other means, to see that the remaining content is unchanged. Refused calls
 * must leave the file alone.
 */
#include "platform/office/DocumentProperties.h"
#include "platform/ole/CompoundFile.h"
#include "platform/ole/SummaryProperties.h"
#include "tests/platform/ado/AdoTestSupport.h"

#include <zip.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>

#include <fstream>
#include <sstream>

namespace {

constexpr const char* kTemplateId = "TMP02000-0000-0000-0000-000XFDCCLQKB";

std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A package of the given parts, written with libzip.
void MakePackage(const std::string& path, const std::vector<std::pair<std::string, std::string>>& parts) {
    int code = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(zip, nullptr);
    for (const auto& [name, text] : parts) {
        // The last argument 0 leaves the buffer with the caller. libzip reads it only in
        // zip_close, so the parts must stay alive until then.
        zip_source_t* source = zip_source_buffer(zip, text.data(), text.size(), 0);
        ASSERT_GE(zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8), 0);
    }
    ASSERT_EQ(zip_close(zip), 0);
}

std::string PackagePart(const std::string& path, const std::string& name) {
    // A package that cannot be opened and a part that is not in it both give an empty string.
    int code = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (zip == nullptr) {
        return {};
    }
    zip_stat_t st;
    std::string bytes;
    if (zip_stat(zip, name.c_str(), 0, &st) == 0) {
        bytes.resize(st.size);
        zip_file_t* file = zip_fopen(zip, name.c_str(), 0);
        zip_fread(file, bytes.data(), bytes.size());
        zip_fclose(file);
    }
    // Closes the archive without writing anything back.
    zip_discard(zip);
    return bytes;
}

const std::string kContentTypes =
    R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="xml" ContentType="application/xml"/></Types>)";
const std::string kDocument = "<w:document xmlns:w=\"urn:w\"><w:body>正文</w:body></w:document>";
const std::string kCore =
    R"(<?xml version="1.0" encoding="UTF-8"?><cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>标题一</dc:title><cp:keywords>关键</cp:keywords></cp:coreProperties>)";

class DocumentProperties : public ::testing::Test {
protected:
    adotest::TempDir m_dir;
};

TEST_F(DocumentProperties, CompoundFileKeepsItsOtherStreamsByteForByte) {
    // At 5000 bytes this stream is above the format's usual 4096-byte cutoff for small streams,
    // while the 3 bytes of Data are below it, so both ways of storing a stream are covered.
    ole::Bytes body(5000);
    for (std::size_t i = 0; i < body.size(); ++i) {
        // Cut to one byte: i = 20 gives 260, stored as 4. The varied pattern would reveal shifted
        // or swapped blocks.
        body[i] = static_cast<std::uint8_t>(i * 13);
    }
    const auto made = ole::MakeCompoundFile({{"WordDocument", body}, {"Data", {1, 2, 3}}});
    ASSERT_TRUE(made);
    const std::string path = m_dir.File("made.doc");
    WriteAll(path, std::string(made->begin(), made->end()));

    std::string error;
    ASSERT_TRUE(office::SetDocumentProperties(path, "标题", "廉政档案", &error)) << error;
    // A second write to the same file must keep the title set by the first.
    ASSERT_TRUE(office::SetDocumentProperties(path, "备注", kTemplateId, &error)) << error;
    std::vector<std::string> values;
    office::GetDocumentProperties(path, values);
    EXPECT_EQ(values, (std::vector<std::string>{"廉政档案", "", "", kTemplateId, ""}));

    const std::string bytes = ReadAll(path);
    const ole::Bytes after(bytes.begin(), bytes.end());
    EXPECT_EQ(ole::ReadStream(after, "WordDocument"), body);
    EXPECT_EQ(ole::ReadStream(after, "Data"), (ole::Bytes{1, 2, 3}));
    // The file was made without this stream, so the writes added it. Its name begins with the
    // control character 5.
    EXPECT_TRUE(ole::ReadStream(after, "\005SummaryInformation"));
}

TEST_F(DocumentProperties, PackageKeepsItsPartsAndGainsCorePropertiesWhenItHasNone) {
    const std::string withCore = m_dir.File("with.docx");
    MakePackage(
        withCore,
        {{"[Content_Types].xml", kContentTypes}, {"word/document.xml", kDocument}, {"docProps/core.xml", kCore}});
    std::string error;
    ASSERT_TRUE(office::SetDocumentProperties(withCore, "备注", kTemplateId, &error)) << error;
    std::vector<std::string> values;
    office::GetDocumentProperties(withCore, values);
    // Title and keywords come from the existing core part; only the comments text is new.
    EXPECT_EQ(values, (std::vector<std::string>{"标题一", "", "关键", kTemplateId, ""}));
    EXPECT_EQ(PackagePart(withCore, "word/document.xml"), kDocument);

    const std::string bare = m_dir.File("bare.xlsx");
    MakePackage(bare, {{"[Content_Types].xml", kContentTypes}, {"xl/workbook.xml", kDocument}});
    ASSERT_TRUE(office::SetDocumentProperties(bare, "作者", "张三", &error)) << error;
    // The same vector is used again, so the call has to replace its contents rather than append.
    office::GetDocumentProperties(bare, values);
    EXPECT_EQ(values, (std::vector<std::string>{"", "", "", "", "张三"}));
    // A new part also needs its entry in the content types and a relationship from the package
    // root. The package was made without _rels/.rels, so that part is created too.
    EXPECT_NE(PackagePart(bare, "[Content_Types].xml").find("/docProps/core.xml"), std::string::npos);
    EXPECT_NE(PackagePart(bare, "_rels/.rels").find("docProps/core.xml"), std::string::npos);
}

TEST_F(DocumentProperties, OtherFilesKeepThemInTheirAttributes) {
    const std::string path = m_dir.File("form.tmp");
    WriteAll(path, "plain form document");
    std::string error;
    ASSERT_TRUE(office::SetDocumentProperties(path, "备注", kTemplateId, &error)) << error;
    ASSERT_TRUE(office::SetDocumentProperties(path, "关键字", "k", &error)) << error;
    std::vector<std::string> values;
    office::GetDocumentProperties(path, values);
    EXPECT_EQ(values, (std::vector<std::string>{"", "", "k", kTemplateId, ""}));
    char buffer[64] = {};
    // getxattr returns the value's length, or -1 if the attribute is missing. User attributes need
    // a file system that supports them.
    EXPECT_GT(::getxattr(path.c_str(), "user.Comments", buffer, sizeof buffer), 0);
    EXPECT_EQ(ReadAll(path), "plain form document");
}

TEST_F(DocumentProperties, MissingFilesAndUnknownNamesAreRefusedUntouched) {
    // Filled beforehand to show that a missing file empties the list.
    std::vector<std::string> values{"stale"};
    office::GetDocumentProperties(m_dir.File("none.doc"), values);
    EXPECT_TRUE(values.empty());
    EXPECT_FALSE(office::SetDocumentProperties(m_dir.File("none.doc"), "备注", "x"));

    const auto made = ole::MakeCompoundFile({{"WordDocument", {9, 9}}});
    ASSERT_TRUE(made);
    const std::string path = m_dir.File("keep.doc");
    WriteAll(path, std::string(made->begin(), made->end()));
    struct stat before {};
    ::stat(path.c_str(), &before);
    std::string error;
    // Comments is the attribute's name on other files but not a name this call accepts; the error
    // repeats it.
    EXPECT_FALSE(office::SetDocumentProperties(path, "Comments", "x", &error));
    EXPECT_NE(error.find("Comments"), std::string::npos);
    EXPECT_EQ(ReadAll(path), std::string(made->begin(), made->end()));
    struct stat after {};
    ::stat(path.c_str(), &after);
    // Equal bytes alone would not reveal a rewrite with the same content, so the nanoseconds of
    // the modification time are compared as well.
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
}

TEST_F(DocumentProperties, DamagedDocumentsGiveEmptyTextsAndAreNotWritten) {
    const std::string path = m_dir.File("cut.doc");
    // The compound file signature of 8 bytes followed by 100 zeros, so the file is recognised but
    // has no usable header; hence the 108 bytes checked at the end.
    WriteAll(path, std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(100, '\0'));
    std::vector<std::string> values;
    office::GetDocumentProperties(path, values);
    // Five empty texts, unlike the empty list a missing file gives.
    EXPECT_EQ(values, std::vector<std::string>(5));
    EXPECT_FALSE(office::SetDocumentProperties(path, "备注", "x"));
    EXPECT_EQ(ReadAll(path).size(), 108u);
}

} // namespace
