// Shared pieces of the laboratory procedure bodies.
#include "database/kvProc_Lab.h"

namespace kvProc_Lab {

void SetText(THvsIBDef &def, const char *name, const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    // A raw literal that opens with a line break gives an empty first line. Blank lines go at both
    // ends, while those inside the text stay.
    while (!lines.isEmpty() && lines.first().trimmed().isEmpty())
        lines.removeFirst();
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    kvSchema::SetProcedureText(def, QString::fromLatin1(name), lines);
}

QString LockFree(const QString &col)
{
    // Both markers take the column name, since a single arg call replaces each occurrence of %1.
    return QStringLiteral("(%1 is null or not exists(select 1 from MON$ATTACHMENTS MA where MA.MON$ATTACHMENT_ID = %1))")
        .arg(col);
}

void FillAll(THvsIBDef &def)
{
    FillTours(def);
    FillBarcodes(def);
    FillSampleViews(def);
    FillResults(def);
    FillRatings(def);
    FillLetterSettings(def);
    FillLetters(def);
    FillInterchange(def);
    FillStatistics(def);
}

} // namespace kvProc_Lab
