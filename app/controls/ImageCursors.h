#pragma once

#include <QCursor>

// The cursors of the image views, drawn with the program's artwork; the hot spot is their centre.
QCursor ImageCursor(int cursorId);
