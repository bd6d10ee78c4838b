/*
 * Writes the order files for additional analyses of a laboratory batch. The samples come as TProbe
 * records, either from the database through LoadBatch or from an open dataset through RowsOf.
 * Export then goes through the kinds chosen as bits, has BuildLines format each one and writes a
 * file per kind. It returns the bits of the kinds that gave no file, which FehlerZeilen turns into
 * text. The urea file also needs the supplier set that HatAutoanalyzerProben can fill.
 */
#include "lab/results/fm_ZuAnalyseExport.h"
#include "platform/core/kv_syserror.h"

#include "platform/core/kv_ansi.h"
#include "platform/core/kv_error.h"
#include "platform/data/kv_dataset.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>

namespace fm_ZuAnalyseExport {

namespace {

// 5 March 2024 gives "050324"; an invalid date gives an empty string, which the fixed-width
// callers must allow for.
QString ddmmyy(const QDate &d) { return d.isValid() ? d.toString(QStringLiteral("ddMMyy")) : QString(); }
QString dotted(const QDate &d) { return d.isValid() ? d.toString(QStringLiteral("dd.MM.yy")) : QString(); }
// Fills up but does not cut: "7" to three places is "007", "1234" stays, and an empty string
// becomes "000".
QString zeroLeft(const QString &s, int n) { return s.size() >= n ? s : QString(n - s.size(), QLatin1Char('0')) + s; }
// a longer value is not cut and shifts what follows
QString padRight(const QString &s, int n) { return s.leftJustified(n, QLatin1Char(' '), false); }
QString padLeft(const QString &s, int n) { return s.rightJustified(n, QLatin1Char(' '), false); }

QString batchNameOf(kv::fb::Transaction &tr, int batch)
{
    kv::fb::Statement st(tr.database(), tr, QStringLiteral("select BATCH_LABOR from KV_BATCHLAB where ID=:ID"));
    st.param(QStringLiteral("ID")).setInteger(batch);
    QString name = st.scalar().toString().trimmed();
    // without its extension
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // Only a dot after the last path separator starts an extension: "AB123.txt" becomes "AB123",
    // while "a.b/cd" keeps its dot. Without a dot the index is -1 and nothing is cut.
    if (dot > qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))))
        name.truncate(dot);
    return name.left(8);
}

// The column widths add up to 124 (11 + 27 + 16 + 8 + 43 + 19), the width BuildLines gives the
// heading; change both together. A missing bottle number appears as "000".
QString ureaLine(const TProbe &p, const QString &batchName)
{
    return padRight(QStringLiteral("20001"), 11) + padRight(ddmmyy(p.PDATUM), 27)
           + padRight(zeroLeft(p.PNR_LAB ? QString::number(*p.PNR_LAB) : QString(), 3), 16)
           + padRight(zeroLeft(p.BARCODE.trimmed(), 8), 8) + padRight(batchName, 43) + padRight(QStringLiteral("0"), 19);
}

void writeLines(const QString &path, const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &l : lines)
        bytes += kv::toAnsi(l) + "\r\n";
    // QSaveFile replaces the target only on commit, so a failed write leaves an earlier file of
    // the same name as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw kv::Exception(QStringLiteral("Datei \"%1\" kann nicht geschrieben werden: %2").arg(path, kv::FileErrorText(f)));
}

} // namespace

// The index must be 0 to 2 and is not checked. A further kind needs an entry here, in KindExt and
// in KindName, and a wider mask in Export.
QString KindCaption(int index)
{
    static const char *const c[] = {"Harnstoff (Autoanalyzer)", "Clostridien", "Leukose-und Brucellose"};
    return QString::fromUtf8(c[index]);
}

QString KindExt(int index)
{
    static const char *const c[] = {"ar0", "clo", "leu"};
    return QString::fromLatin1(c[index]);
}

QString KindName(int index)
{
    static const char *const c[] = {"Harnstoff", "Clostridien", "Leukose-und Brucellose"};
    return QString::fromUtf8(c[index]);
}

// The fields are read by position, so the select list and the indexes must change together.
// LIEF_MOLK in the record is the number from LM.NUMMER, not the key in B.LIEF_MOLK. The left joins
// keep samples without a membership; their supplier fields simply stay unset.
std::vector<TProbe> LoadBatch(kv::fb::Transaction &tr, int batch)
{
    std::vector<TProbe> out;
    kv::fb::Statement st(tr.database(), tr,
                         QStringLiteral("select B.P_BKZ, B.LIEF_MOLK, B.PDATUM, B.UDATUM, B.PNR_LAB, B.BARCODE, "
                                        "LM.LIEFERANT, LM.NUMMER, A.KURZ from KVP_I_BATCH(:ID, 0) B "
                                        "left join KV_LIEF_MOLK LM on LM.ID = B.LIEF_MOLK "
                                        "left join KV_ADRESSE A on A.ID = LM.MOLKEREI"));
    st.param(QStringLiteral("ID")).setInteger(batch);
    st.execute();
    while (st.next()) {
        TProbe p;
        p.P_BKZ = st.field(0).asInteger();
        if (!st.field(6).isNull())
            p.LIEFERANT_ID = st.field(6).asInteger();
        if (!st.field(7).isNull())
            p.LIEF_MOLK = QString::number(st.field(7).asInteger());
        p.PDATUM = st.field(2).asDate();
        p.UDATUM = st.field(3).asDate();
        if (!st.field(4).isNull())
            p.PNR_LAB = st.field(4).asInteger();
        p.BARCODE = st.field(5).asString();
        p.MOLKEREI = st.field(8).asString();
        p.BATCHLAB = batch;
        out.push_back(p);
    }
    return out;
}

std::vector<TProbe> RowsOf(TDataSet &rows)
{
    // A row still being edited is posted first, so its new values are exported too.
    if (IsEditState(rows.State()))
        rows.Post();
    std::vector<TProbe> out;
    const TBookmark mark = rows.GetBookmark();
    const bool filtered = rows.Filtered();
    // the files and their counters follow the bottles, not the order the user sorted the grid by
    const QString sorted = rows.SortedField();
    const bool descending = rows.SortedDescending(), noCase = rows.SortedCaseInsensitive();
    rows.DisableControls();
    // Set up before sorting and filter are touched, so they come back on an exception as well. The
    // bookmark follows once the rows are arranged as before, and the controls are enabled last so
    // they do not show the steps between.
    const auto back = qScopeGuard([&] {
        if (!sorted.isEmpty())
            rows.SetSortedField(sorted, descending, noCase);
        rows.SetFiltered(filtered);
        if (mark && rows.BookmarkValid(mark))
            rows.GotoBookmark(mark);
        rows.EnableControls();
    });
    if (!sorted.isEmpty())
        rows.SetSortedField(QString());
    rows.SetFiltered(false);
    // FindField may find nothing, as the datasets need not have all of these columns; a missing or
    // null field leaves the default in the record.
    auto field = [&](const char *name) { return rows.FindField(QLatin1String(name)); };
    TField *bkz = field("P_BKZ"), *lief = field("LIEFERANT_ID"), *lm = field("LIEF_MOLK"), *pd = field("PDATUM"),
           *ud = field("UDATUM"), *pnr = field("PNR_LAB"), *bc = field("BARCODE"), *molk = field("MOLKEREI"),
           *batch = field("BATCHLAB");
    for (rows.First(); !rows.Eof(); rows.Next()) {
        TProbe p;
        p.P_BKZ = bkz && !bkz->IsNull() ? bkz->AsInteger() : 0;
        if (lief && !lief->IsNull())
            p.LIEFERANT_ID = lief->AsInteger();
        p.LIEF_MOLK = lm ? lm->DisplayText() : QString();
        if (pd && !pd->IsNull())
            p.PDATUM = pd->AsDateTime().date();
        if (ud && !ud->IsNull())
            p.UDATUM = ud->AsDateTime().date();
        if (pnr && !pnr->IsNull())
            p.PNR_LAB = pnr->AsInteger();
        p.BARCODE = bc ? bc->AsString() : QString();
        p.MOLKEREI = molk ? molk->DisplayText() : QString();
        p.BATCHLAB = batch && !batch->IsNull() ? batch->AsInteger() : 0;
        out.push_back(p);
    }
    return out;
}

QSet<int> AutoanalyzerLieferanten(kv::fb::Transaction &tr)
{
    QSet<int> ids;
    kv::fb::Statement st(tr.database(), tr, QStringLiteral("select ID from KV_LIEFERANT where AUTOANALYZER=1"));
    st.execute();
    while (st.next())
        ids.insert(st.field(0).asInteger());
    return ids;
}

// Uses the same test as the urea branch of BuildLines, so true means that file gets at least one
// line; keep the two alike. When enabled, it also replaces the contents of suppliers, even if the
// answer is false.
bool HatAutoanalyzerProben(bool enabled, QSet<int> *suppliers, kv::fb::Transaction &tr, const std::vector<TProbe> &rows)
{
    if (!enabled)
        return false;
    QSet<int> own;
    QSet<int> &list = suppliers ? *suppliers : own;
    list = AutoanalyzerLieferanten(tr);
    if (list.isEmpty())
        return false;
    for (const TProbe &p : rows)
        if (p.P_BKZ < 6 && p.LIEFERANT_ID && list.contains(*p.LIEFERANT_ID))
            return true;
    return false;
}

// Headings are added only when there are sample lines, so an empty result means that nothing fits
// this kind; Export depends on that.
QStringList BuildLines(int kind, const QString &batchName, const QSet<int> &suppliers, const std::vector<TProbe> &rows)
{
    QStringList lines;
    int counter = 0;
    for (const TProbe &p : rows) {
        switch (kind) {
        case kHarnstoff:
            if (p.P_BKZ < 6 && p.LIEFERANT_ID && suppliers.contains(*p.LIEFERANT_ID))
                lines << ureaLine(p, batchName);
            break;
        case kClostridien: {
            ++counter;
            // The parts make 40 columns: 2 for the question mark and blank, 3 + 1 for the counter,
            // 6 + 1 for the supplier, 8 + 1 and 8 + 2 for the dates, 8 for the barcode. A missing
            // date leaves 32 and a counter of 1000 makes 41, and both are refused below.
            const QString line = QStringLiteral("? %1 %2 %3 %4  %5")
                                     .arg(zeroLeft(QString::number(counter), 3), padLeft(p.LIEF_MOLK, 6),
                                          dotted(p.PDATUM), dotted(p.UDATUM), padLeft(p.BARCODE.trimmed(), 8));
            // the import reads only lines of exactly 40 columns: a longer one would be lost there
            if (line.size() != 40)
                throw kv::Exception(QStringLiteral("Clostridien: Probe %1 (Lieferant %2, Barcode %3) passt nicht in "
                                                   "die Auftragszeile.")
                                        .arg(counter).arg(p.LIEF_MOLK, p.BARCODE.trimmed()));
            lines << line;
            break;
        }
        case kLeukose:
            // The order of the values must match the heading added at the end. A missing bottle
            // number leaves its column empty.
            lines << QStringLiteral("%1;%2;%3;%4;%5;%6;%7")
                         .arg(ddmmyy(p.PDATUM), ddmmyy(p.UDATUM), p.PNR_LAB ? QString::number(*p.PNR_LAB) : QString(),
                              p.LIEF_MOLK, p.BARCODE, batchName, p.MOLKEREI);
            break;
        }
    }
    if (!lines.isEmpty() && kind == kHarnstoff)
        lines.prepend(padRight(QStringLiteral("0123KASS.-NR."), 124));
    if (!lines.isEmpty() && kind == kLeukose)
        lines.prepend(QStringLiteral("P-Datum;U-Datum;Flasche;Erzeuger;Barcode;Batch;Molkerei"));
    return lines;
}

QStringList FehlerZeilen(int failed)
{
    QStringList lines;
    // Bit k stands for kind k: failed = 5, which is 1 + 4, names the first and the third.
    for (int k = 0; k < kKindCount; ++k)
        if (failed & (1 << k))
            lines << QStringLiteral("- Zusatzanlyse %1").arg(KindName(k));
    return lines;
}

QString FileName(const QString &folder, int batch, const QString &dairy, int kind)
{
    QString d = dairy;
    // a dairy's name is data: it cannot name another folder
    for (QChar &c : d)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QChar(0))
            c = QLatin1Char('_');
    if (d == QLatin1String("..") || d == QLatin1String("."))
        d = QStringLiteral("_");
    QString f = folder;
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    // Batch 123, dairy "Nord/Ost" and kind 0 give "123_Nord_Ost.ar0". Dairy and extension go into
    // one arg call, so a percent sign followed by a digit in the name is not taken as a
    // placeholder.
    return f + QStringLiteral("%1_%2.%3").arg(batch).arg(d, KindExt(kind));
}

int Export(int kinds, const QString &folder, const QSet<int> &suppliers, kv::fb::Transaction &tr,
           const std::vector<TProbe> &rows, QStringList *errors)
{
    int failed = 0;
    const QString dir = folder.trimmed();
    if (dir.isEmpty() || !QDir().mkpath(dir)) {
        if (errors)
            *errors << QStringLiteral("Verzeichnis \"%1\" kann nicht angelegt werden!").arg(dir);
        // Without a folder every chosen kind has failed; the mask drops bits beyond the three
        // kinds.
        return kinds & 7;
    }
    // The first row speaks for all, so the rows should come from one batch; its name goes into the
    // urea and the Leukose lines.
    const int batch = rows.empty() ? 0 : rows.front().BATCHLAB;
    const QString batchName = rows.empty() ? QString() : batchNameOf(tr, batch);
    // The first dairy name found goes into the file names; if no row has one, that part stays
    // empty, as in "123_.clo".
    QString dairy;
    for (const TProbe &p : rows)
        if (!p.MOLKEREI.isEmpty()) {
            dairy = p.MOLKEREI;
            break;
        }
    for (int k = 0; k < kKindCount; ++k) {
        if (!(kinds & (1 << k)))
            continue;
        QStringList lines;
        try {
            lines = BuildLines(k, batchName, suppliers, rows);
        } catch (const kv::Exception &e) {
            // A sample that cannot be formatted costs only its own kind; the others are still
            // written.
            if (errors)
                *errors << e.message();
            failed |= 1 << k;
            continue;
        }
        // No matching samples also counts as failed, but adds no text to errors. An exception from
        // writeLines is not caught here and ends the run, with the files written before it left in
        // place.
        if (lines.isEmpty())
            failed |= 1 << k;
        else
            writeLines(FileName(dir, batch, dairy, k), lines);
    }
    return failed;
}

} // namespace fm_ZuAnalyseExport
