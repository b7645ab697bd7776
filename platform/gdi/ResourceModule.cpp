/*
 * Serves PNG pictures by id from a table that is compiled in or comes from a shared library. Load
 * opens the library and asks its exported function for the table; the module then keeps the
 * handle, because the table lives in the library's memory. LoadBitmap finds an entry, decodes it
 * and keeps the result under a mutex. The free LoadBitmap goes through g_current, which does not
 * own the module it points to.
 */
#include "platform/gdi/ResourceModule.h"

#include <atomic>
#include <dlfcn.h>

namespace gdi {
namespace {
std::atomic<const ResourceModule*> g_current{nullptr};
}

ResourceModule::ResourceModule(const VelmResourceEntry* table, int count)
    : m_table(table), m_count(table ? count : 0) {}

ResourceModule::~ResourceModule() {
    // Destroying a module that has already been replaced must not clear its successor.
    if (g_current.load() == this) {
        g_current = nullptr;
    }
    if (m_handle != nullptr) {
        dlclose(m_handle);
    }
}

std::unique_ptr<ResourceModule> ResourceModule::Load(const std::string& absolutePath, std::string& error) {
    if (absolutePath.empty() || absolutePath.front() != '/') {
        error = "not an absolute path: " + absolutePath;
        return nullptr;
    }
    // RTLD_NOW makes a library with unresolved symbols fail here, not at a later call; RTLD_LOCAL
    // keeps the equally named table functions of several modules apart.
    void* handle = dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        error = why ? why : "cannot load " + absolutePath;
        return nullptr;
    }
    auto fn = reinterpret_cast<VelmResourceTableFn>(dlsym(handle, VELM_RESOURCE_TABLE_SYMBOL));
    int count = 0;
    const VelmResourceEntry* table = fn ? fn(&count) : nullptr;
    if (table == nullptr || count <= 0) {
        // No module owns the handle yet, so it is closed here.
        dlclose(handle);
        error = "no resource table in " + absolutePath;
        return nullptr;
    }
    std::unique_ptr<ResourceModule> module(new ResourceModule());
    module->m_handle = handle;
    module->m_table = table;
    module->m_count = count;
    return module;
}

const VelmResourceEntry* ResourceModule::Find(int id) const {
    for (int i = 0; i < m_count; ++i) {
        // With duplicate ids the first entry wins.
        if (m_table[i].id == id) {
            return &m_table[i];
        }
    }
    return nullptr;
}

bool ResourceModule::HasBitmap(int id) const {
    return Find(id) != nullptr;
}

Bitmap ResourceModule::LoadBitmap(int id) const {
    // Held during decoding too, so two threads asking for the same id do not both decode it.
    std::lock_guard lock(m_decodedMutex);
    if (const auto it = m_decoded.find(id); it != m_decoded.end()) {
        return Bitmap(it->second);
    }
    const VelmResourceEntry* e = Find(id);
    QImage image;
    if (e != nullptr && e->data != nullptr && e->size != 0 &&
        !image.loadFromData(e->data, static_cast<int>(e->size), "PNG")) {
        image = QImage();
    }
    // Kept in the bitmap's own pixel format, so that the bitmaps handed out need no conversion either.
    const Bitmap bitmap(image);
    // Failures are kept as well: an unknown id or undecodable picture stores a null image and is
    // not tried again.
    m_decoded.emplace(id, bitmap.Image());
    return bitmap;
}

std::vector<int> ResourceModule::Ids() const {
    std::vector<int> ids;
    for (int i = 0; i < m_count; ++i) {
        ids.push_back(m_table[i].id);
    }
    return ids;
}

void ResourceModule::SetCurrent(const ResourceModule* module) {
    g_current = module;
}

const ResourceModule* ResourceModule::Current() {
    return g_current.load();
}

Bitmap LoadBitmap(int id) {
    const ResourceModule* current = ResourceModule::Current();
    return current ? current->LoadBitmap(id) : Bitmap();
}

} // namespace gdi
