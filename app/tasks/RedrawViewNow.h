#pragma once

class QWidget;

// Draws a view at once, without waiting for the next paint of the window.
void RedrawViewNow(QWidget* view);
