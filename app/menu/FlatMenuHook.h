#pragma once

#include "platform/gdi/Dc.h"

class QWidget;

// The flat look of every pop-up menu window of the program: once installed, each menu window is caught
// when it is first shown and gets a flat border in the menu colours, with the icon gutter running through
// it and, where the system draws no menu shadow of its own, a soft shadow of 4 pixels on its right and
// bottom. Removing the hook gives every caught menu its earlier look back.
void InstallFlatMenuHook();
void RemoveFlatMenuHook();
bool IsFlatMenuHookInstalled();
// True for a menu window the hook has caught.
bool IsFlatMenuWindow(const QWidget* widget);
// Whether the system draws menu shadows itself; then the menus keep their size and get no shadow here.
bool IsSystemDropShadowOn();
// Tests may say what the system does.
void SetSystemDropShadowForTests(int on); // 1 on, 0 off, -1 ask the system again

// The shadow along the right and bottom edges of the rectangle (left, top, right, bottom): the pixels
// already there are darkened, each channel c to c * f / 255, f from 198 nearest the menu to 245. On a
// context whose pixels cannot be read, the same darkening is laid on as translucent black.
void DrawMenuShadow(gdi::Dc& dc, int left, int top, int right, int bottom);
// The flat frame of a menu window of the size, with the shadow when the system has none.
void PaintFlatMenuFrame(gdi::Dc& dc, int width, int height, bool withShadow);
