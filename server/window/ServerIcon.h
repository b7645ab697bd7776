#pragma once

#include <QIcon>

// The data service's icon (window, notification area, About box).
QIcon ServerIcon();
