#pragma once

#include "app/archive/viewers/ArchiveViewerHost.h"
#include "app/archive/window/ArchiveWindowHooks.h"

// The archive window's viewer of one kind (2 Excel, 3 Word, 4 PDF): the Office or PDF viewer of a viewer
// host. Going away, it closes its document ("Close" or "CloseFile") and removes the viewer.
class ArchiveWindowViewer : public ArchiveViewer {
public:
    ArchiveWindowViewer(int kind, QWidget* parent);
    ~ArchiveWindowViewer() override = default;

    QWidget* Widget() override { return m_host.Viewer(); }
    bool HoldsDocument() const override { return m_host.HoldsDocument(); }
    ArchiveViewerHost& Host() { return m_host; }

protected:
    [[nodiscard]] bool DoInvoke(const std::string& method, const std::vector<std::string>& arguments,
                                std::string& error) override {
        return m_host.InvokeViewer(method, arguments, error);
    }
    [[nodiscard]] bool DoText(std::string& text, std::string& error) override { return m_host.ViewerText(text, error); }

private:
    ArchiveViewerHost m_host;
};

// The window's viewers, or null for a kind that has none.
std::unique_ptr<ArchiveViewer> CreateArchiveWindowViewer(int kind, QWidget* parent);
