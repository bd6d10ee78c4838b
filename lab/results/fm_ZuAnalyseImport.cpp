#include "lab/results/fm_ZuAnalyseImport.h"

#include "database/product/kvTools.h"
#include "platform/core/kv_ansi.h"
#include "platform/core/kv_datetime.h"
#include "platform/core/kv_error.h"
#include "platform/core/kv_progress.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <algorithm>

namespace fm_ZuAnalyseImport {

namespace {

// Delphi's StrToInt: leading blanks and a sign, then digits to the end
std::optional<int> integerAsItStands(const QString &s)
{
    int i = 0;
    while (i < s.size() && s[i] == QLatin1Char(' '))
        ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')))
        neg = s[i++] == QLatin1Char('-');
    if (i == s.size())
        return std::nullopt;
    int v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < QLatin1Char('0') || s[i] > QLatin1Char('9'))
            return std::nullopt;
        v = v * 10 + (s[i].unicode() - '0');
    }
    return neg ? -v : v;
}

QString trimRight(const QString &s)
{
    int n = s.size();
    while (n > 0 && s[n - 1].isSpace())
        --n;
    return s.left(n);
}

// "ddmmyy" for six characters, else the short date "dd.mm.yy", both fixed to the German form
std::optional<QDate> dateOf(const QString &text)
{
    try {
        const QDate d = kvTools::ParseDDMMYY(text).date();
        if (d.isValid())
            return d;
    } catch (const kv::Exception &) {
    }
    return std::nullopt;
}

QStringList splitLines(const QByteArray &data)
{
    const QString text = kv::fromAnsi(data);
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines << text.mid(start, i - start);
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

} // namespace

QString KindCaption(int index)
{
    return index == kHarnstoff ? QStringLiteral("Harnstoff (Autoanalyzer)") : QStringLiteral("Clostridien");
}

QString KindExt(int index) { return index == kHarnstoff ? QStringLiteral("ar0") : QStringLiteral("clo"); }
int KindArt(int index) { return index == kHarnstoff ? 10 : 14; }

TDatei ReadFile(int kind, const QByteArray &data)
{
    TDatei out;
    const QStringList lines = splitLines(data);
    for (int n = 0; n < lines.size(); ++n) {
        const QString &l = lines[n];
        TWert w;
        w.Zeile = n + 1;
        w.ART = KindArt(kind);
        std::optional<int> value;
        if (kind == kHarnstoff) {
            if (l.size() != 124 || !l.startsWith(QLatin1String("20001")))
                continue;
            ++out.Gelesen;
            value = integerAsItStands(l.mid(105, 3));
            if (!value) {
                out.Verworfen.emplace_back(w.Zeile, QStringLiteral("kein Harnstoffwert"));
                continue;
            }
            const auto d = dateOf(l.mid(11, 6));
            if (!d) {
                out.Verworfen.emplace_back(w.Zeile, QStringLiteral("ungültiges P-Datum \"%1\"").arg(l.mid(11, 6)));
                continue;
            }
            w.PDATUM = *d;
            w.BARCODE = trimRight(l.mid(54, 8));
        } else {
            if (l.size() != 40 || !l[0].isDigit() || l[0].unicode() > '9')
                continue;
            ++out.Gelesen;
            value = l[0].unicode() - '0';
            const auto d = dateOf(l.mid(13, 8));
            if (!d) {
                out.Verworfen.emplace_back(w.Zeile, QStringLiteral("ungültiges P-Datum \"%1\"").arg(l.mid(13, 8)));
                continue;
            }
            w.PDATUM = *d;
            w.LIEF_NUMMER = integerAsItStands(trimRight(l.mid(6, 6))).value_or(0);
            w.BARCODE = trimRight(l.mid(32, 8));
        }
        w.ID = out.Gelesen;
        w.WERT = *value;
        out.Werte.push_back(w);
    }
    return out;
}

std::vector<TAuswahl> FillFileList(const QString &folder, int kinds)
{
    std::vector<TAuswahl> out;
    const QDir dir(folder);
    for (int k = 0; k < kKindCount; ++k) {
        if (!(kinds & (1 << k)))
            continue;
        for (const QString &n : dir.entryList({QStringLiteral("*.") + KindExt(k)}, QDir::Files, QDir::Name))
            out.push_back({n, k});
    }
    return out;
}

TZuAnalyseImport::TZuAnalyseImport(kv::fb::Transaction &tr, int job) : tr_(tr), job_(job) {}

int TZuAnalyseImport::ImportFile(const QString &name, const QByteArray &data, int kind, int index)
{
    auto &db = tr_.database();
    const TDatei file = ReadFile(kind, data);
    {
        kv::fb::Statement del(db, tr_, QStringLiteral("delete from KV_TMP_ZUANALYSE"));
        del.execute();
    }
    QHash<int, int> lineOf;
    {
        kv::fb::Statement ins(db, tr_,
                              QStringLiteral("insert into KV_TMP_ZUANALYSE(ID, BARCODE, PDATUM, LIEF_NUMMER, ART, WERT) "
                                             "values(:ID, :BARCODE, :PDATUM, :LIEF_NUMMER, :ART, :WERT)"));
        for (const TWert &w : file.Werte) {
            ins.param(QStringLiteral("ID")).setInteger(w.ID);
            if (w.BARCODE.isEmpty())
                ins.param(QStringLiteral("BARCODE")).setNull();
            else
                ins.param(QStringLiteral("BARCODE")).setString(w.BARCODE);
            ins.param(QStringLiteral("PDATUM")).setDate(w.PDATUM);
            if (w.LIEF_NUMMER)
                ins.param(QStringLiteral("LIEF_NUMMER")).setInteger(*w.LIEF_NUMMER);
            else
                ins.param(QStringLiteral("LIEF_NUMMER")).setNull();
            ins.param(QStringLiteral("ART")).setInteger(w.ART);
            ins.param(QStringLiteral("WERT")).setFixed(qint64(w.WERT) * 10000);
            ins.execute();
            lineOf.insert(w.ID, w.Zeile);
            PrintMask |= 1 << kind;
        }
    }
    int stored = 0;
    {
        kv::fb::Statement fill(db, tr_,
                               QStringLiteral("select ANZAHL from KVP_ZUANALYSE_SPEICHERN(:KORR_ZEIT, :ID_DNAME, :DNAME, :JOB)"));
        fill.param(QStringLiteral("KORR_ZEIT")).setTimestamp(QDateTime::currentDateTime());
        fill.param(QStringLiteral("ID_DNAME")).setInteger(index);
        fill.param(QStringLiteral("DNAME")).setString(name);
        fill.param(QStringLiteral("JOB")).setInteger(job_);
        const QVariant n = fill.scalar();
        stored = n.isValid() ? n.toInt() : 0;
    }
    if (stored != file.Gelesen) {
        Fehler << QStringLiteral("- %1 -").arg(name);
        Fehler << (kind == kHarnstoff ? QStringLiteral("%1 von %2 Harnstoffuntersuchungen konnten übernommen werden.")
                                      : QStringLiteral("%1 von %2 Clostridienuntersuchungen konnten übernommen werden."))
                      .arg(stored)
                      .arg(file.Gelesen);
        // every line not stored, with its reason, in file order
        std::vector<std::pair<int, QString>> lines = file.Verworfen;
        kv::fb::Statement miss(db, tr_,
                               QStringLiteral("select ID, BARCODE, PDATUM from KV_TMP_ZUANALYSE_WERT "
                                              "where PRT = :PRT and UERGEBNIS is null order by ID"));
        miss.param(QStringLiteral("PRT")).setInteger(index);
        miss.execute();
        while (miss.next())
            lines.emplace_back(lineOf.value(miss.field(0).asInteger()),
                               QStringLiteral("keine Probe zu Barcode \"%1\" vom %2")
                                   .arg(miss.field(1).asString(), miss.field(2).asDate().toString(QStringLiteral("dd.MM.yy"))));
        std::sort(lines.begin(), lines.end());
        for (const auto &[line, reason] : lines)
            Fehler << QStringLiteral("  %1, Zeile %2: %3").arg(name).arg(line).arg(reason);
    }
    Gespeichert += stored;
    return stored;
}

void TZuAnalyseImport::Import(const QString &folder, const std::vector<TAuswahl> &files, kv::Progress *progress)
{
    kv::SilentProgress silent;
    kv::Progress &p = progress ? *progress : silent;
    p.Start(4 * int(files.size()), QStringLiteral("Import Zusatzanalysedatei"));
    QString dir = folder;
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    int index = 0;
    for (const TAuswahl &f : files) {
        ++index;
        // names come from the folder listing; nothing may reach outside it
        if (f.Name.contains(QLatin1Char('/')) || f.Name == QLatin1String("..") || f.Name.isEmpty())
            throw kv::Exception(QStringLiteral("Datei \"%1\" ist ungültig!").arg(f.Name));
        QFile file(dir + f.Name);
        if (!file.open(QIODevice::ReadOnly))
            throw kv::Exception(QStringLiteral("Datei \"%1\" kann nicht gelesen werden: %2").arg(f.Name, file.errorString()));
        const QByteArray data = file.readAll();
        p.Step();
        p.SetText(f.Name);
        p.Cancelled();
        p.Step();
        ImportFile(f.Name, data, f.Kind, index);
        p.Step(2);
        p.Cancelled();
    }
    Done = true;
}

bool LoadLstArt(kv::fb::Transaction &tr)
{
    kv::fb::Statement st(tr.database(), tr, QStringLiteral("select IMPZUANALYSE_LST_ART from KV_LABOR where ID=1"));
    return st.scalar().toInt() == 1;
}

void SaveLstArt(kv::fb::Transaction &tr, bool pdf, int job)
{
    kv::fb::Statement st(tr.database(), tr,
                         QStringLiteral("update KV_LABOR set IMPZUANALYSE_LST_ART=:V, JOB=:JOB where ID=1"));
    st.param(QStringLiteral("V")).setInteger(pdf ? 1 : 0);
    st.param(QStringLiteral("JOB")).setInteger(job);
    st.execute();
}

} // namespace fm_ZuAnalyseImport
