/*
 * Holds the process-wide table of dialog templates by id, guarded by a mutex and created on first
 * use.
 */
#include "platform/ui/DialogTemplate.h"

#include <map>
#include <memory>
#include <mutex>

namespace ui {
namespace {
struct Registry {
    std::mutex mutex;
    std::map<int, std::unique_ptr<DialogTemplate>> templates;
};
Registry& Templates() {
    static Registry r;
    return r;
}
} // namespace

void DialogTemplates::Add(DialogTemplate tpl) {
    std::lock_guard lock(Templates().mutex);
    auto& slot = Templates().templates[tpl.id];
    // Overwriting in place keeps pointers handed out by Find valid, but their contents change, so
    // templates should not be replaced while in use.
    if (slot) {
        *slot = std::move(tpl);
    } else {
        slot = std::make_unique<DialogTemplate>(std::move(tpl));
    }
}

const DialogTemplate* DialogTemplates::Find(int id) {
    std::lock_guard lock(Templates().mutex);
    auto it = Templates().templates.find(id);
    return it == Templates().templates.end() ? nullptr : it->second.get();
}

} // namespace ui
