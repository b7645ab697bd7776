/*
 * Connects image operations to the windows their caller supplies, and keeps those windows off
 * threads that collect messages. A DeferredMessages puts itself in a thread-local pointer; while
 * that is set, ImageMessageBox stores messages instead of showing them and Progress opens nothing.
 * Collectors nest, each restoring its predecessor, so they must be destroyed on the thread that
 * made them, in reverse order.
 */
#include "common/image/ImageServices.h"

namespace image {

namespace {

thread_local DeferredMessages* t_deferred = nullptr;

} // namespace

Progress::Progress(const ImageServices* services, const std::string& text) {
    if (services == nullptr || !services->progress || t_deferred != nullptr) {
        return;
    }
    m_window = services->progress();
    if (m_window) {
        m_window->Open(text);
    }
}

Progress::~Progress() {
    if (m_window) {
        m_window->Close();
    }
}

void Progress::SetPos(int percent) {
    if (m_window) {
        m_window->SetPos(percent);
    }
}

bool PromptJpegOptions(const ImageServices* services, JpegOptions& options, bool& doNotShowAgain) {
    doNotShowAgain = false;
    return services != nullptr && services->jpegOptionsPrompt ? services->jpegOptionsPrompt(options, doNotShowAgain)
                                                              : false;
}

int ImageMessageBox(std::string_view text, std::string_view title, unsigned flags) {
    if (DeferredMessages* deferred = t_deferred) {
        ui::ShownMessage message{std::string(text), std::string(title), flags, 0};
        // Nobody can be asked here, so the codec goes on with the default button of the flags as
        // its answer.
        message.answer = message.DefaultButton();
        deferred->m_messages.push_back(message);
        return message.answer;
    }
    return ui::MessageBox(text, title, flags);
}

DeferredMessages::DeferredMessages() : m_outer(t_deferred) {
    t_deferred = this;
}

DeferredMessages::~DeferredMessages() {
    t_deferred = m_outer;
}

std::vector<ui::ShownMessage> DeferredMessages::Take() {
    // The moved-from vector is empty, so messages arriving later form a new batch.
    return std::move(m_messages);
}

void DeferredMessages::ShowAll(const std::vector<ui::ShownMessage>& messages) {
    for (const auto& m : messages) {
        ui::MessageBox(m.text, m.title, m.flags);
    }
}

} // namespace image
