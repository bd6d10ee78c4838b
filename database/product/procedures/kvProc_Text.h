#pragma once
// Procedure bodies are kept as one raw text each (parameters, results and body, as after
// "CREATE PROCEDURE name"); this turns such a text into the lines of the schema definition.
#include "database/product/kvSchema.h"

#include <QString>
#include <QStringList>

namespace kvProc_Text {

inline QStringList Lines(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.first().trimmed().isEmpty())
        lines.removeFirst();
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    return lines;
}

inline void Set(THvsIBDef &def, const char *name, const QString &text)
{
    kvSchema::SetProcedureText(def, QString::fromLatin1(name), Lines(text));
}

inline void Set(THvsIBDef &def, const char *name, const char *text) { Set(def, name, QString::fromUtf8(text)); }

} // namespace kvProc_Text
