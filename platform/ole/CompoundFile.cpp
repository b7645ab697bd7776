/*
 * Builds and reads OLE compound files wholly in memory through libgsf. MakeCompoundFile writes a
 * map of named streams into a memory sink and copies the result out; ReadStream opens such bytes
 * and copies one stream out by name. Both initialise the library first, hold its objects in GPtr
 * so that every return releases them, and answer nullopt on failure without a reason.
 */
#include "platform/ole/CompoundFile.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include <memory>
#include <mutex>

namespace ole {
namespace {

// Stream names of the format are at most 31 characters.
constexpr std::size_t kMaxStreamName = 31;

// Concurrent first callers wait here until gsf_init has ended.
void InitLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { gsf_init(); });
}

template <class T>
struct Unref {
    void operator()(T* object) const {
        if (object != nullptr) {
            g_object_unref(object);
        }
    }
};
template <class T>
using GPtr = std::unique_ptr<T, Unref<T>>;

} // namespace

std::optional<Bytes> MakeCompoundFile(const std::map<std::string, Bytes>& streams) {
    InitLibrary();
    GPtr<GsfOutput> sink(gsf_output_memory_new());
    if (!sink) {
        return std::nullopt;
    }
    GPtr<GsfOutfile> file(gsf_outfile_msole_new(sink.get()));
    if (!file) {
        return std::nullopt;
    }
    bool ok = true;
    for (const auto& [name, bytes] : streams) {
        // The size counts bytes: a name of 31 passes, one of 32 fails the whole file.
        if (name.empty() || name.size() > kMaxStreamName) {
            ok = false;
            break;
        }
        GPtr<GsfOutput> stream(gsf_outfile_new_child(file.get(), name.c_str(), FALSE));
        if (!stream) {
            ok = false;
            break;
        }
        // An empty stream skips the write but is still created and closed, so it exists with
        // length 0.
        if (!bytes.empty() && !gsf_output_write(stream.get(), bytes.size(), bytes.data())) {
            ok = false;
        }
        if (!gsf_output_close(stream.get())) {
            ok = false;
        }
        if (!ok) {
            break;
        }
    }
    // The close stands first in the condition so that it runs even after a failure. It also
    // completes the container, so the sink's bytes are taken only afterwards.
    if (!gsf_output_close(GSF_OUTPUT(file.get())) || !ok) {
        return std::nullopt;
    }
    auto* memory = GSF_OUTPUT_MEMORY(sink.get());
    const guint8* data = gsf_output_memory_get_bytes(memory);
    const gsf_off_t size = gsf_output_size(sink.get());
    if (data == nullptr || size <= 0) {
        return std::nullopt;
    }
    // The data belongs to the sink, hence the copy before the sink is released.
    return Bytes(data, data + size);
}

std::optional<Bytes> ReadStream(const Bytes& compoundFile, const std::string& streamName) {
    if (compoundFile.empty() || compoundFile.size() > kMaxCompoundFileBytes) {
        return std::nullopt;
    }
    InitLibrary();
    // FALSE leaves the bytes with the caller: the input reads them in place and is released before
    // this function returns.
    GPtr<GsfInput> source(
        gsf_input_memory_new(compoundFile.data(), static_cast<gsf_off_t>(compoundFile.size()), FALSE));
    if (!source) {
        return std::nullopt;
    }
    GError* error = nullptr;
    GPtr<GsfInfile> file(gsf_infile_msole_new(source.get(), &error));
    if (error != nullptr) {
        g_error_free(error);
    }
    if (!file) {
        return std::nullopt;
    }
    GPtr<GsfInput> stream(gsf_infile_child_by_name(file.get(), streamName.c_str()));
    if (!stream) {
        return std::nullopt;
    }
    // A storage answers its number of children; a stream answers -1.
    if (GSF_IS_INFILE(stream.get()) && gsf_infile_num_children(GSF_INFILE(stream.get())) >= 0) {
        return std::nullopt;
    }
    const gsf_off_t size = gsf_input_size(stream.get());
    // Checked before the allocation: a 10,000-byte file whose stream claims 20,000 bytes is
    // refused without reserving them.
    if (size < 0 || static_cast<std::size_t>(size) > compoundFile.size()) {
        return std::nullopt;
    }
    Bytes bytes(static_cast<std::size_t>(size));
    // An empty stream gives empty Bytes, which callers can tell from the nullopt of a missing one.
    if (size > 0 && gsf_input_read(stream.get(), bytes.size(), bytes.data()) == nullptr) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace ole
