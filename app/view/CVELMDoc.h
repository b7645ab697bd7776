#pragma once

// The document of the main window: it holds nothing and is never saved or loaded; it is there because
// the main window is a document window with its view.
class CVELMDoc {
public:
    static constexpr const char* kTemplateStrings = "VELM\n\nVELM\n\n\nVELM.Document\nVELM Document";

    bool OnNewDocument() { return true; }
    // Reads and writes nothing.
    void Serialize() {}
};
