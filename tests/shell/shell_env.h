#pragma once
// The shell tests run in a home of their own: the settings file and the data folders lie in a
// temporary folder set up before anything reads them.
#include <QString>
#include <QWidget>

namespace shelltest {
QString home();
// Saves the window's picture under KV_UI_SHOTS (when set) as <name>.png; returns the picture's size.
QSize shot(QWidget *w, const QString &name);
} // namespace shelltest
