/*
 * Wraps a viewer host for one kind; the factory returns null when the host made no widget for that
 * kind.
 */
#include "app/archive/viewers/ArchiveWindowViewer.h"

ArchiveWindowViewer::ArchiveWindowViewer(int kind, QWidget* parent) : m_host(parent) {
    m_host.CreateViewerControl(kind);
}

std::unique_ptr<ArchiveViewer> CreateArchiveWindowViewer(int kind, QWidget* parent) {
    auto viewer = std::make_unique<ArchiveWindowViewer>(kind, parent);
    if (viewer->Widget() == nullptr) {
        return nullptr;
    }
    return viewer;
}
