/*
 * Keeps earlier images in slots below m_position and undone ones from it upwards, moving ownership
 * between the slots and the view.
 */
#include "app/archive/images/ImageHistory.h"

#include <utility>

namespace imageview {

// After three pushes and one undo the position is 2; the next push clears slots 2 to 7 and fills
// slot 2.
void ImageHistory::Push(std::unique_ptr<CHImg> current) {
    if (m_position == kSlots) {
        for (int i = 1; i < kSlots; ++i) {
            m_slots[static_cast<std::size_t>(i - 1)] = std::move(m_slots[static_cast<std::size_t>(i)]);
        }
        m_slots[kSlots - 1].reset();
        m_position = kSlots - 1;
    }
    for (int i = m_position; i < kSlots; ++i) {
        m_slots[static_cast<std::size_t>(i)].reset();
    }
    if (current) {
        current->FreeDisplayCopy();
    }
    m_slots[static_cast<std::size_t>(m_position++)] = std::move(current);
}

void ImageHistory::Undo(std::unique_ptr<CHImg>& current) {
    if (m_position <= 0) {
        return;
    }
    if (current) {
        current->FreeDisplayCopy();
    }
    --m_position;
    std::swap(current, m_slots[static_cast<std::size_t>(m_position)]);
}

// An empty slot would leave the view without an image, so check CanRedo first.
void ImageHistory::Redo(std::unique_ptr<CHImg>& current) {
    if (m_position >= kSlots) {
        return;
    }
    std::swap(current, m_slots[static_cast<std::size_t>(m_position)]);
    ++m_position;
}

void ImageHistory::Reset() {
    for (auto& slot : m_slots) {
        slot.reset();
    }
    m_position = 0;
}

} // namespace imageview
