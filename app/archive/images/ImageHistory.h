#pragma once

#include "common/image/CHImg.h"

#include <array>
#include <memory>

// The turns the image browser view can take back: eight earlier images and the position among them.
// The current image stays with the view; undo and redo exchange it with a slot.
namespace imageview {

class ImageHistory {
public:
    static constexpr int kSlots = 8;

    // Keeps the current image before it is replaced: a full history drops its oldest image, and the
    // images that a redo would have brought back are deleted.
    void Push(std::unique_ptr<CHImg> current);
    bool CanUndo(bool imageShown) const { return imageShown && m_position > 0; }
    bool CanRedo(bool imageShown) const {
        return imageShown && m_position < kSlots && m_slots[static_cast<std::size_t>(m_position)] != nullptr;
    }
    void Undo(std::unique_ptr<CHImg>& current);
    void Redo(std::unique_ptr<CHImg>& current);
    // Deletes every image and starts again at position 0.
    void Reset();

    int Position() const { return m_position; }
    const CHImg* Slot(int i) const { return m_slots[static_cast<std::size_t>(i)].get(); }

private:
    std::array<std::unique_ptr<CHImg>, kSlots> m_slots;
    int m_position = 0;
};

} // namespace imageview
