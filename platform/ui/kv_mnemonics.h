#pragma once
// Alt and a letter must reach one control: the access keys a window answers at this moment
// (those of shown, enabled controls) and the letters two of them share.
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace kvui {

struct TAccessKey {
    QChar Letter;  // upper case
    QString Text;  // the caption as written, with its '&'
};

// The access keys of the window's shown, enabled buttons, labels with a buddy, group boxes, tabs
// of shown tab bars and entries of its menu bar.
QList<TAccessKey> ShownAccessKeys(QWidget *window);
// One line per letter that more than one of them take ("Alt+S: &Speichern, &S-Klassen").
QStringList AccessKeyClashes(QWidget *window);

} // namespace kvui
