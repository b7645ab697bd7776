#pragma once

// Templates of the image windows: the full-screen preview and its toolbar, the JPEG options and the page
// image dialog.
inline constexpr int IDD_DLG_IMAGE_PREVIEW = 150;
inline constexpr int IDD_DLG_JPEG_OPTIONS = 161;
inline constexpr int IDD_DLG_MAKE_IMAGES = 258;
inline constexpr int IDD_IMAGE_PREVIEW_VIEW = 271;

void RegisterImageTemplates();
