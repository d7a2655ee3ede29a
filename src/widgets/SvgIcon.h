#pragma once

#include <QIcon>
#include <QString>

// An icon of the program's own from its SVG file, read the first time it is
// shown or measured: neither Qt's icon plugin nor the file is loaded before
// then, so a window starts without waiting for icons it does not show yet.
QIcon svgIcon(const QString &path);
