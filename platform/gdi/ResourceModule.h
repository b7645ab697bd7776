#pragma once

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/ResourceTable.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace gdi {

// Bitmaps by numeric id: the program's own table, or a resource module (a shared library of ours)
// loaded by absolute path. One module is the current one, from which LoadBitmap(id) draws.
class ResourceModule {
public:
    // A module over a table compiled into the program.
    ResourceModule(const VelmResourceEntry* table, int count);
    ~ResourceModule();
    ResourceModule(const ResourceModule&) = delete;
    ResourceModule& operator=(const ResourceModule&) = delete;

    // Loads the library at the absolute path and reads its table; null with the reason in error when
    // the file is missing, is not a library, or has no table.
    static std::unique_ptr<ResourceModule> Load(const std::string& absolutePath, std::string& error);

    bool HasBitmap(int id) const;
    // The bitmap of the id, null when there is none or its bytes do not decode. Each is decoded once: the
    // skinned windows draw their bitmaps at every paint, and a busy machine takes long to decode a picture.
    // The bitmaps handed out share the decoded pixels until one of them is changed.
    Bitmap LoadBitmap(int id) const;
    std::vector<int> Ids() const;

    static void SetCurrent(const ResourceModule* module);
    static const ResourceModule* Current();

private:
    ResourceModule() = default;
    const VelmResourceEntry* Find(int id) const;

    void* m_handle = nullptr;
    const VelmResourceEntry* m_table = nullptr;
    int m_count = 0;
    mutable std::mutex m_decodedMutex;
    mutable std::unordered_map<int, QImage> m_decoded;
};

// The bitmap of the id from the current resource module.
Bitmap LoadBitmap(int id);

} // namespace gdi
