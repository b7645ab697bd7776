/*
 * Reads five text properties from a compound file's summary set, and changes one of them by
 * building a whole new file through libgsf. Both operations open the file with OpenCompound and
 * load the set into a meta data object with ReadSet. A write then changes that object, copies the
 * tree without the old set, appends the new set and swaps the files. Errors travel up as text in
 * the caller's string, and Ref holders release the gsf objects on every return path.
 */
#include "platform/ole/SummaryProperties.h"

#include "platform/sys/files/ReplacementFile.h"

#include <gsf/gsf-doc-meta-data.h>
#include <gsf/gsf-docprop-vector.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-meta-names.h>
#include <gsf/gsf-msole-utils.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>

namespace ole {

namespace {

// The control character 5 in front is part of the stream's name, so lookup, comparison and
// creation all need it.
constexpr const char* kSummaryStream = "\005SummaryInformation";
constexpr int kNewSetCodePage = 936;
constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Indexed in step with SummaryTexts: reordering one without the other would read and write the
// wrong property.
const char* const kNames[5] = {GSF_META_NAME_TITLE, GSF_META_NAME_SUBJECT, GSF_META_NAME_KEYWORDS,
                               GSF_META_NAME_DESCRIPTION, GSF_META_NAME_CREATOR};

// gsf_init runs once even when several threads arrive together. OpenCompound calls this first, and
// the other gsf calls here come after it.
void StartGsf() {
    static std::once_flag once;
    std::call_once(once, [] { gsf_init(); });
}

// Owns one GObject reference.
template <class T>
struct Ref {
    T* p = nullptr;
    explicit Ref(T* object = nullptr) : p(object) {}
    ~Ref() {
        if (p != nullptr) {
            g_object_unref(p);
        }
    }
    // A copy would drop the same reference twice.
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    explicit operator bool() const { return p != nullptr; }
};

// Takes over the error and frees it, so the caller must not touch it afterwards. The fallback
// serves when there is no error object or it carries no message.
std::string TakeError(GError* error, const char* fallback) {
    std::string text = error != nullptr && error->message != nullptr ? error->message : fallback;
    if (error != nullptr) {
        g_error_free(error);
    }
    return text;
}

// The input is handed back through the caller's Ref, which must come in empty because p is
// overwritten without a release. If the second step fails, the opened input stays in that Ref and
// is released there. The returned infile is a reference the caller owns.
GsfInfile* OpenCompound(const std::string& path, Ref<GsfInput>& input, std::string& error) {
    StartGsf();
    GError* failure = nullptr;
    input.p = gsf_input_stdio_new(path.c_str(), &failure);
    if (input.p == nullptr) {
        error = TakeError(failure, "文件打开失败");
        return nullptr;
    }
    GsfInfile* infile = gsf_infile_msole_new(input.p, &failure);
    if (infile == nullptr) {
        error = TakeError(failure, "不是复合文档");
    }
    return infile;
}

// The summary set of the file, read into the meta data; true also when the file has none (then
// hadSet is false).
bool ReadSet(GsfInfile* infile, GsfDocMetaData* meta, bool& hadSet, std::string& error) {
    hadSet = false;
    // A missing stream counts as an empty set, not as an error.
    Ref<GsfInput> stream(gsf_infile_child_by_name(infile, kSummaryStream));
    if (!stream) {
        return true;
    }
    if (GError* failure = gsf_doc_meta_data_read_from_msole(meta, stream.p)) {
        error = TakeError(failure, "摘要信息无法读取");
        return false;
    }
    hadSet = true;
    return true;
}

// A property that is absent, has no value or holds something other than a string reads as empty,
// so callers cannot tell these cases apart.
std::string TextOf(GsfDocMetaData* meta, const char* name) {
    GsfDocProp* prop = gsf_doc_meta_data_lookup(meta, name);
    if (prop == nullptr) {
        return {};
    }
    const GValue* value = gsf_doc_prop_get_val(prop);
    if (value == nullptr) {
        return {};
    }
    if (G_VALUE_HOLDS_STRING(value)) {
        const char* text = g_value_get_string(value);
        return text != nullptr ? text : "";
    }
    return {};
}

// Copies depth first: a storage is filled by a recursive call before it is closed. Stops at the
// first child that fails and leaves the target incomplete, so the caller must discard it.
bool CopyTree(GsfInfile* from, GsfOutfile* to, bool atRoot, std::string& error) {
    const int count = gsf_infile_num_children(from);
    for (int i = 0; i < count; ++i) {
        const char* name = gsf_infile_name_by_index(from, i);
        // The summary stream is left out at the root only, since WriteSummaryText adds its own. A
        // stream of the same name inside a storage belongs to that storage and is copied.
        if (name == nullptr || (atRoot && std::strcmp(name, kSummaryStream) == 0)) {
            continue;
        }
        Ref<GsfInput> child(gsf_infile_child_by_index(from, i));
        if (!child) {
            error = std::string("无法读取：") + name;
            return false;
        }
        // Being a GsfInfile is not enough, as libgsf gives streams that type too, with a negative
        // child count. An empty storage has count 0 and so stays a storage.
        const bool isStorage = GSF_IS_INFILE(child.p) && gsf_infile_num_children(GSF_INFILE(child.p)) >= 0;
        Ref<GsfOutput> target(gsf_outfile_new_child(to, name, isStorage));
        if (!target) {
            error = std::string("无法写入：") + name;
            return false;
        }
        bool copied = true;
        if (isStorage) {
            guint8 classId[16];
            if (gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(child.p), classId)) {
                gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(target.p), classId);
            }
            copied = CopyTree(GSF_INFILE(child.p), GSF_OUTFILE(target.p), false, error);
        } else {
            copied = gsf_input_copy(child.p, target.p) != FALSE;
            if (!copied) {
                error = std::string("无法复制：") + name;
            }
        }
        // The child is closed even after a failed copy. The copy result is tested first, so an
        // error text set deeper down is not replaced by the one for closing.
        const bool closed = gsf_output_close(target.p) != FALSE;
        if (!copied) {
            return false;
        }
        if (!closed) {
            error = std::string("无法写入：") + name;
            return false;
        }
    }
    return true;
}

} // namespace

// A file that cannot be opened or has fewer than 8 bytes fails the read and gives false. Only the
// signature is compared, so true does not promise that the file can be parsed.
bool IsCompoundFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    unsigned char head[8] = {};
    return file.read(reinterpret_cast<char*>(head), sizeof head) && std::memcmp(head, kSignature, sizeof head) == 0;
}

bool ReadSummaryTexts(const std::string& path, SummaryTexts& texts, std::string& error) {
    // Cleared first, so a failed read does not leave texts from an earlier file.
    texts = {};
    Ref<GsfInput> input;
    Ref<GsfInfile> infile(OpenCompound(path, input, error));
    if (!infile) {
        return false;
    }
    Ref<GsfDocMetaData> meta(gsf_doc_meta_data_new());
    bool hadSet = false;
    if (!ReadSet(infile.p, meta.p, hadSet, error)) {
        return false;
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        texts[i] = TextOf(meta.p, kNames[i]);
    }
    return true;
}

bool WriteSummaryText(const std::string& path, int index, const std::string& value, std::string& error) {
    if (index < 0 || index >= 5) {
        error = "属性不存在";
        return false;
    }
    Ref<GsfInput> input;
    Ref<GsfInfile> infile(OpenCompound(path, input, error));
    if (!infile) {
        return false;
    }
    Ref<GsfDocMetaData> meta(gsf_doc_meta_data_new());
    bool hadSet = false;
    if (!ReadSet(infile.p, meta.p, hadSet, error)) {
        return false;
    }
    // An existing set keeps its own code page; the default goes in only when there is no set or
    // the set names none.
    if (!hadSet || gsf_doc_meta_data_lookup(meta.p, GSF_META_NAME_CODEPAGE) == nullptr) {
        auto* codePage = g_new0(GValue, 1);
        g_value_init(codePage, G_TYPE_INT);
        g_value_set_int(codePage, kNewSetCodePage);
        // The meta data takes ownership of both the name and the value, hence the freshly
        // allocated copies and no release here.
        gsf_doc_meta_data_insert(meta.p, g_strdup(GSF_META_NAME_CODEPAGE), codePage);
    }
    auto* text = g_new0(GValue, 1);
    g_value_init(text, G_TYPE_STRING);
    g_value_set_string(text, value.c_str());
    gsf_doc_meta_data_insert(meta.p, g_strdup(kNames[index]), text);

    // The new file is written beside the old one, takes its permission bits and group, and is on the disk
    // before it takes the old one's place: a crash leaves one whole file or the other.
    struct stat original {};
    if (::stat(path.c_str(), &original) != 0) {
        error = "文件不存在";
        return false;
    }
    sys::ReplacementFile replacement(path);
    // The stream gets a duplicate descriptor, so fclose below does not close the one that the
    // replacement holds.
    const int fd = replacement.Open() ? ::dup(replacement.Descriptor()) : -1;
    FILE* file = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (file == nullptr) {
        if (fd >= 0) {
            ::close(fd);
        }
        error = "无法建立临时文件";
        return false;
    }
    const std::string temporary = replacement.TemporaryPath();
    bool written = false;
    {
        // TRUE keeps the FILE open when the sink closes, which leaves fclose, and the check of its
        // result, to this function.
        Ref<GsfOutput> sink(gsf_output_stdio_new_FILE(temporary.c_str(), file, TRUE));
        if (!sink) {
            error = "无法建立临时文件";
        } else {
            Ref<GsfOutfile> outfile(gsf_outfile_msole_new(sink.p));
            guint8 classId[16];
            // CopyTree carries over class ids of nested storages only, so the root's is set here.
            if (gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(infile.p), classId)) {
                gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(outfile.p), classId);
            }
            written = CopyTree(infile.p, outfile.p, true, error);
            if (written) {
                Ref<GsfOutput> summary(gsf_outfile_new_child(outfile.p, kSummaryStream, FALSE));
                written = summary && gsf_doc_meta_data_write_to_msole(meta.p, summary.p, FALSE) &&
                          gsf_output_close(summary.p);
                if (!written) {
                    error = "摘要信息无法写入";
                }
            }
            // The close stands left of && so that it runs even when copying failed. The sink may
            // already be closed by then, which the next line allows for.
            written = (gsf_output_close(GSF_OUTPUT(outfile.p)) != FALSE) && written;
            written = (gsf_output_is_closed(sink.p) || gsf_output_close(sink.p)) && written;
        }
    }
    // Buffered bytes can still fail to reach the file here, so the result decides whether Commit
    // is tried at all.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || !replacement.Commit()) {
        // Earlier failures keep their own text; this one covers only fclose and Commit.
        if (written) {
            error = "文件无法替换";
        }
        return false;
    }
    return true;
}

} // namespace ole
