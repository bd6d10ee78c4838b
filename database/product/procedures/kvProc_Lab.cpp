// Shared pieces of the laboratory procedure bodies.
#include "database/product/procedures/kvProc_Lab.h"

namespace kvProc_Lab {

QString SeesAllAttachments()
{
    // The last test is a proof by example: if even one non-system attachment of a different user
    // is visible, the monitoring tables are not filtered for this user. With only the user's own
    // attachments in sight it yields 0, since nobody else being connected and others being hidden
    // look alike.
    return QStringLiteral("iif(current_user = 'SYSDBA' or current_role = 'RDB$ADMIN'"
                          " or current_user = (select MD.MON$OWNER from MON$DATABASE MD)"
                          " or exists(select 1 from MON$ATTACHMENTS MU where MU.MON$SYSTEM_FLAG = 0"
                          " and MU.MON$USER <> current_user), 1, 0)");
}

QString LockFree(const QString &col)
{
    // The null test comes first, so an empty column is free even when the second part cannot
    // decide. A missing attachment counts only together with the expression being 1; otherwise a
    // filled lock column stays taken.
    return QStringLiteral("(%1 is null or (%2 = 1 and not exists(select 1 from MON$ATTACHMENTS MA where MA.MON$ATTACHMENT_ID = %1)))")
        .arg(col, SeesAllAttachments());
}

const ValueGroup ResultGroups[] = {
    {"FETT", 1, "NUMERIC(9,2)"},   {"EIW", 2, "NUMERIC(9,2)"},    {"LAKT", 3, "NUMERIC(9,2)"},
    {"FFT", 4, "NUMERIC(9,2)"},    {"LAKT_FFT", 0, "NUMERIC(9,2)"}, {"ZELLEN", 5, "INTEGER"},
    {"KEIME", 6, "INTEGER"},       {"GPKT", 8, "NUMERIC(9,3)"},   {"HEMM", 9, "SMALLINT"},
    {"HEMM_D", 29, "SMALLINT"},    {"HARN", 10, "INTEGER"},       {"BS", 11, "SMALLINT"},
    {"STK", 12, "SMALLINT"},       {"PH", 13, "NUMERIC(4,2)"},    {"CLOST", 14, "NUMERIC(9,1)"},
    {"COLI", 15, "INTEGER"},       {"FFS", 16, "NUMERIC(9,4)"},   {"CASEIN", 17, "NUMERIC(4,2)"},
    {"ZS", 18, "NUMERIC(4,2)"},    {"IBC", 30, "INTEGER"},
};
// The count is computed here because the header declares the array without a size. There are 20
// groups.
const int ResultGroupCount = int(sizeof(ResultGroups) / sizeof(ResultGroups[0]));

QString ResultColumns()
{
    QStringList c;
    for (int i = 0; i < ResultGroupCount; ++i) {
        const ValueGroup &g = ResultGroups[i];
        const QString n = QString::fromLatin1(g.name);
        // ResultColumnNames puts LAKT_ART at the same place; change both together, because select
        // and into lists pair up by position.
        if (n == QLatin1String("LAKT_FFT"))
            c << QStringLiteral("LAKT_ART SMALLINT");
        c << n + QLatin1Char(' ') + QString::fromLatin1(g.type) << n + QStringLiteral("_BKZ SMALLINT")
          << n + QStringLiteral("_BGR SMALLINT");
    }
    return c.join(QStringLiteral(", "));
}

QString ClearGroups(const ValueGroup *groups, int count)
{
    QStringList c;
    for (int i = 0; i < count; ++i) {
        const QString n = QString::fromLatin1(groups[i].name);
        // Groups of kind 0 are cleared too, unlike in AssignGroups, so a computed LAKT_FFT does
        // not carry over from the row before.
        c << QStringLiteral("%1 = null; %1_BKZ = null; %1_BGR = null;").arg(n);
    }
    return c.join(QLatin1Char('\n'));
}

QString AssignGroups(const ValueGroup *groups, int count, const char *kindVar, const char *w, const char *b,
                     const char *g)
{
    QStringList c;
    for (int i = 0; i < count; ++i) {
        if (groups[i].kind == 0)
            continue;
        // The chained arg calls fill the lowest marker left, so the variable and the numeric kind
        // go in before the four texts. For kind 1 the result assigns FETT, FETT_BKZ and FETT_BGR.
        c << QStringLiteral("if (%1 = %2) then begin %3 = %4; %3_BKZ = %5; %3_BGR = %6; end")
                 .arg(QLatin1String(kindVar))
                 .arg(groups[i].kind)
                 .arg(QLatin1String(groups[i].name), QLatin1String(w), QLatin1String(b), QLatin1String(g));
    }
    // No final else follows, so a kind outside the table leaves the variables as they were.
    return c.join(QStringLiteral("\n      else "));
}

QString ResultColumnNames(const QString &prefix)
{
    QStringList c;
    // These 22 columns, three for each of the 20 groups, LAKT_ART and TYP make 84 names.
    const char *head[] = {"ID", "LIEF_MOLK", "UERGEBNIS_MW", "PMONAT", "PDATUM", "PZEIT", "UDATUM", "BARCODE_ID",
                          "BARCODE", "TOUR_ID", "TOUR", "PNR_TW", "BATCHLAB", "BATCH_LABOR", "PNR_LAB", "P_BKZ",
                          "P_BGR", "MMENGE", "MMENGE_BKZ", "MMENGE_BGR", "FW", "TEMP"};
    for (const char *h : head)
        c << prefix + QLatin1String(h);
    for (int i = 0; i < ResultGroupCount; ++i) {
        const QString n = QString::fromLatin1(ResultGroups[i].name);
        if (n == QLatin1String("LAKT_FFT"))
            c << prefix + QStringLiteral("LAKT_ART");
        c << prefix + n << prefix + n + QStringLiteral("_BKZ") << prefix + n + QStringLiteral("_BGR");
    }
    c << prefix + QStringLiteral("TYP");
    return c.join(QStringLiteral(", "));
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
