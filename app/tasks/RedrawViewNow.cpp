/*
 * Repaints synchronously, skipping a null or invisible view.
 */
#include "app/tasks/RedrawViewNow.h"

#include <QWidget>

void RedrawViewNow(QWidget* view) {
    if (view != nullptr && view->isVisible()) {
        view->repaint();
    }
}
