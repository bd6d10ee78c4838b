#pragma once
// The tool bar pictures of the preview and the editors, drawn here instead of bitmap resources.
#include <QIcon>
#include <QString>

namespace kvPrintIcons {
// Known names: first, last, prior, next, page, width, zoomin, zoomout, print, pdf, edit, close,
// open, save, new, ok, discard, delete; anything else is drawn as its text.
QIcon Icon(const QString &name, int size = 24);
}
