#include "common/image/ImageServices.h"

#include <mutex>

namespace image {

namespace {

std::mutex g_mutex;
ProgressFactory g_progress;
JpegOptionsPrompt g_prompt;
JpegOptions g_defaultOptions;
JpegOptions* g_options = &g_defaultOptions;
thread_local DeferredMessages* t_deferred = nullptr;

} // namespace

JpegOptions& ApplicationJpegOptions() {
    std::lock_guard lock(g_mutex);
    return *g_options;
}

void SetApplicationJpegOptions(JpegOptions* options) {
    std::lock_guard lock(g_mutex);
    g_options = options ? options : &g_defaultOptions;
}

void SetProgressFactory(ProgressFactory factory) {
    std::lock_guard lock(g_mutex);
    g_progress = std::move(factory);
}

Progress::Progress(bool shown, const std::string& text) {
    if (!shown || t_deferred != nullptr) {
        return;
    }
    ProgressFactory factory;
    {
        std::lock_guard lock(g_mutex);
        factory = g_progress;
    }
    if (factory) {
        m_window = factory();
        if (m_window) {
            m_window->Open(text);
        }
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

void SetJpegOptionsPrompt(JpegOptionsPrompt prompt) {
    std::lock_guard lock(g_mutex);
    g_prompt = std::move(prompt);
}

bool PromptJpegOptions(JpegOptions& options, bool& doNotShowAgain) {
    JpegOptionsPrompt prompt;
    {
        std::lock_guard lock(g_mutex);
        prompt = g_prompt;
    }
    doNotShowAgain = false;
    return prompt ? prompt(options, doNotShowAgain) : false;
}

int ImageMessageBox(std::string_view text, std::string_view title, unsigned flags) {
    if (DeferredMessages* deferred = t_deferred) {
        ui::ShownMessage message{std::string(text), std::string(title), flags, 0};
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
    return std::move(m_messages);
}

void DeferredMessages::ShowAll(const std::vector<ui::ShownMessage>& messages) {
    for (const auto& m : messages) {
        ui::MessageBox(m.text, m.title, m.flags);
    }
}

} // namespace image
