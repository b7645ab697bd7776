/*
 * Reads and changes the properties XML inside a zip package, using libzip for the archive and
 * pugixml for the XML. Reading and writing share one route: open the archive, load the part, parse
 * it and find the property's element by its local name. A write alters the XML in memory and
 * queues new parts through PutPart and RegisterCorePart; the file on disk is replaced only when
 * zip_close succeeds. Any earlier return destroys the ZipPtr, which drops the queued changes.
 */
#include "platform/office/DocumentProperties.h"

#include <pugixml.hpp>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

// The core properties part of Office Open XML packages (.docx, .xlsx): dc:title, dc:subject,
// cp:keywords, dc:description and dc:creator. A package without the part gets one, with its content type
// and its relationship, so that office programs find it.
namespace office {

namespace {

// Archive entry names have no leading slash, while the PartName in RegisterCorePart has one. The
// relationship's Target repeats the path too, so all three must change together.
constexpr const char* kCorePart = "docProps/core.xml";
constexpr const char* kContentTypes = "[Content_Types].xml";
constexpr const char* kRootRelations = "_rels/.rels";
constexpr const char* kDcNamespace = "http://purl.org/dc/elements/1.1/";
constexpr const char* kCpNamespace = "http://schemas.openxmlformats.org/package/2006/metadata/core-properties";
constexpr const char* kCoreType = "application/vnd.openxmlformats-package.core-properties+xml";
constexpr const char* kCoreRelation =
    "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";
// A properties part is small; a larger one is refused rather than read.
constexpr zip_uint64_t kMaxPartBytes = 4u * 1024u * 1024u;

struct Property {
    const char* localName;
    bool dublinCore; // in the dc namespace, else in cp
};
// The position is the property index that WritePackageProperty takes and the slot that
// ReadPackageProperties fills, so the order must not change.
constexpr Property kProperties[5] = {
    {"title", true}, {"subject", true}, {"keywords", false}, {"description", true}, {"creator", true},
};

// zip_discard closes an archive without saving, which is how a write that fails midway leaves the
// package as it was.
struct ZipDiscard {
    void operator()(zip_t* z) const {
        if (z != nullptr) {
            zip_discard(z);
        }
    }
};
using ZipPtr = std::unique_ptr<zip_t, ZipDiscard>;

zip_t* OpenZip(const std::string& path, int flags, std::string& error) {
    int code = 0;
    zip_t* zip = zip_open(path.c_str(), flags, &code);
    if (zip == nullptr) {
        // The message belongs to the zip_error_t, so it is copied into error before zip_error_fini
        // releases it.
        zip_error_t failure;
        zip_error_init_with_code(&failure, code);
        error = zip_error_strerror(&failure);
        zip_error_fini(&failure);
    }
    return zip;
}

// The part's bytes; false when the package lacks it or it cannot be read whole.
bool ReadPart(zip_t* zip, const char* name, std::string& bytes) {
    zip_stat_t st;
    zip_stat_init(&st);
    // The size must be known and within the limit before memory is taken for it.
    if (zip_stat(zip, name, 0, &st) != 0 || (st.valid & ZIP_STAT_SIZE) == 0 || st.size > kMaxPartBytes) {
        return false;
    }
    zip_file_t* file = zip_fopen_index(zip, st.index, 0);
    if (file == nullptr) {
        return false;
    }
    bytes.assign(static_cast<std::size_t>(st.size), '\0');
    const zip_int64_t got = bytes.empty() ? 0 : zip_fread(file, bytes.data(), bytes.size());
    zip_fclose(file);
    // A short read counts as failure, and an empty part counts as read.
    return got >= 0 && static_cast<zip_uint64_t>(got) == st.size;
}

// libzip reads a buffer source only when the archive is closed, after the caller's string may be
// gone, so it gets a copy of its own. The copy comes from malloc because libzip releases it with
// free.
bool PutPart(zip_t* zip, const char* name, const std::string& bytes, std::string& error) {
    void* copy = std::malloc(bytes.size() + 1);
    if (copy == nullptr) {
        error = "内存不足";
        return false;
    }
    std::memcpy(copy, bytes.data(), bytes.size());
    zip_source_t* source = zip_source_buffer(zip, copy, bytes.size(), 1);
    // No source took over the copy, so it is released here; once a source exists, zip_source_free
    // releases both.
    if (source == nullptr) {
        std::free(copy);
        error = zip_strerror(zip);
        return false;
    }
    if (zip_file_add(zip, name, source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(source);
        error = zip_strerror(zip);
        return false;
    }
    return true;
}

std::string LocalName(const char* qualified) {
    const char* colon = std::strchr(qualified, ':');
    return colon != nullptr ? colon + 1 : qualified;
}

// The prefix the root declares for the namespace, declaring "fallback" when it declares none.
std::string PrefixOf(pugi::xml_node root, const char* uri, const char* fallback) {
    // A package may bind the namespace to a prefix of its own choosing, and new elements must use
    // that one. Only prefixed declarations on the root are considered.
    for (pugi::xml_attribute a : root.attributes()) {
        const std::string name = a.name();
        if (name.rfind("xmlns:", 0) == 0 && std::strcmp(a.value(), uri) == 0) {
            return name.substr(6);
        }
    }
    root.append_attribute((std::string("xmlns:") + fallback).c_str()) = uri;
    return fallback;
}

// Matching ignores the prefix, so "dc:title" and "x:title" are both found as "title". The first
// match among the root's direct children wins; with none the result is a null node, whose text
// reads as "".
pugi::xml_node FindProperty(pugi::xml_node root, const char* localName) {
    for (pugi::xml_node child : root.children()) {
        if (child.type() == pugi::node_element && LocalName(child.name()) == localName) {
            return child;
        }
    }
    return {};
}

std::string Serialise(const pugi::xml_document& document) {
    std::ostringstream out;
    // Raw format adds no line breaks or indentation. The parser's default options drop the XML
    // declaration, and save writes one again.
    document.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return out.str();
}

std::string NewCorePart() {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>") +
           "<cp:coreProperties xmlns:cp=\"" + kCpNamespace + "\" xmlns:dc=\"" + kDcNamespace +
           "\" xmlns:dcterms=\"http://purl.org/dc/terms/\"/>";
}

// Names the new core part in the content types and the package's relationships.
bool RegisterCorePart(zip_t* zip, std::string& error) {
    std::string bytes;
    pugi::xml_document types;
    if (!ReadPart(zip, kContentTypes, bytes) || !types.load_buffer(bytes.data(), bytes.size())) {
        error = "文件包缺少内容类型";
        return false;
    }
    pugi::xml_node typesRoot = types.document_element();
    pugi::xml_node override = typesRoot.append_child("Override");
    override.append_attribute("PartName") = "/docProps/core.xml";
    override.append_attribute("ContentType") = kCoreType;
    pugi::xml_document relations;
    // A package may lack the relationships part; the empty document then gets a new root element
    // below.
    if (ReadPart(zip, kRootRelations, bytes)) {
        relations.load_buffer(bytes.data(), bytes.size());
    }
    pugi::xml_node relationsRoot = relations.document_element();
    if (!relationsRoot) {
        relationsRoot = relations.append_child("Relationships");
        relationsRoot.append_attribute("xmlns") = "http://schemas.openxmlformats.org/package/2006/relationships";
    }
    std::string id = "rIdCore";
    // Ids must be unique within the part: if "rIdCore" is taken, "rIdCore1" is tried next, and so
    // on.
    for (int n = 1; relationsRoot.find_child_by_attribute("Id", id.c_str()); ++n) {
        id = "rIdCore" + std::to_string(n);
    }
    pugi::xml_node relation = relationsRoot.append_child("Relationship");
    relation.append_attribute("Id") = id.c_str();
    relation.append_attribute("Type") = kCoreRelation;
    relation.append_attribute("Target") = "docProps/core.xml";
    return PutPart(zip, kContentTypes, Serialise(types), error) &&
           PutPart(zip, kRootRelations, Serialise(relations), error);
}

} // namespace

// The four signature bytes turn away other files before libzip is involved. An ordinary zip passes
// that test but lacks the content types entry.
bool IsPackage(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    char head[4] = {};
    if (!file.read(head, sizeof head) || std::memcmp(head, "PK\3\4", 4) != 0) {
        return false;
    }
    std::string error;
    ZipPtr zip(OpenZip(path, ZIP_RDONLY, error));
    return zip != nullptr && zip_name_locate(zip.get(), kContentTypes, 0) >= 0;
}

bool ReadPackageProperties(const std::string& path, std::vector<std::string>& values, std::string& error) {
    // The list gets its five empty texts before anything can fail, so callers can index it even
    // when the result is false.
    values.assign(5, std::string());
    ZipPtr zip(OpenZip(path, ZIP_RDONLY, error));
    if (zip == nullptr) {
        return false;
    }
    std::string bytes;
    if (!ReadPart(zip.get(), kCorePart, bytes)) {
        // A package without the part is a success with empty properties; a part that exists but
        // could not be read is a failure.
        return zip_name_locate(zip.get(), kCorePart, 0) < 0;
    }
    pugi::xml_document document;
    if (!document.load_buffer(bytes.data(), bytes.size())) {
        error = "属性部分无法读取";
        return false;
    }
    const pugi::xml_node root = document.document_element();
    for (std::size_t i = 0; i < 5; ++i) {
        values[i] = FindProperty(root, kProperties[i].localName).text().get();
    }
    return true;
}

bool WritePackageProperty(const std::string& path, int index, const std::string& value, std::string& error) {
    if (index < 0 || index >= 5) {
        error = "属性不存在";
        return false;
    }
    ZipPtr zip(OpenZip(path, 0, error));
    if (zip == nullptr) {
        return false;
    }
    std::string bytes;
    const bool hasPart = ReadPart(zip.get(), kCorePart, bytes);
    if (!hasPart) {
        // Without this test a part that is present but unreadable or too large would be replaced
        // by an empty one, losing its other properties.
        if (zip_name_locate(zip.get(), kCorePart, 0) >= 0) {
            error = "属性部分无法读取";
            return false;
        }
        bytes = NewCorePart();
    }
    pugi::xml_document document;
    if (!document.load_buffer(bytes.data(), bytes.size()) || !document.document_element()) {
        error = "属性部分无法读取";
        return false;
    }
    pugi::xml_node root = document.document_element();
    const Property& property = kProperties[index];
    pugi::xml_node node = FindProperty(root, property.localName);
    // An existing element is reused with whatever prefix it has, so a property is not written
    // twice.
    if (!node) {
        const std::string prefix =
            property.dublinCore ? PrefixOf(root, kDcNamespace, "dc") : PrefixOf(root, kCpNamespace, "cp");
        node = root.append_child((prefix + ":" + property.localName).c_str());
    }
    node.text().set(value.c_str());
    if (!PutPart(zip.get(), kCorePart, Serialise(document), error)) {
        return false;
    }
    // A part that was already there needs no new entry in the content types or relationships;
    // adding one would duplicate it.
    if (!hasPart && !RegisterCorePart(zip.get(), error)) {
        return false;
    }
    // zip_close frees the archive when it succeeds but leaves it open when it fails. Ownership is
    // therefore given up first, and the failure branch reads the message before discarding the
    // archive itself.
    zip_t* raw = zip.release();
    if (zip_close(raw) != 0) {
        error = zip_strerror(raw);
        zip_discard(raw);
        return false;
    }
    return true;
}

} // namespace office
