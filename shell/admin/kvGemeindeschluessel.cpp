/*
 * Turns the bytes of the municipality directory into a flat list of entries and writes that list
 * to KV_GEMEINDESCHL. Importieren runs the chain: DateiImVerzeichnis finds the file, Lesen checks
 * and parses it, Schreiben replaces the rows inside the transaction that Importieren commits.
 * Between parsing and writing, ownership is a list index; Schreiben turns it into a database id by
 * adding the first id of a reserved block. The list therefore has to reach Schreiben in the order
 * in which Lesen built it.
 */
#include "shell/admin/kvGemeindeschluessel.h"
#include "platform/core/kv_syserror.h"

#include "foundation/HVS_Str.h"
#include "foundation/kvException.h"
#include "platform/core/kv_ansi.h"
#include "platform/core/kv_lines.h"
#include "platform/core/kv_progress.h"
#include "platform/fb/kv_fb_batch.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>

namespace kvGemeindeschluessel {

const QString DateiName = QStringLiteral("Gemeindeverzeichnis.csv");

namespace {

constexpr int kNamePos = 7;
constexpr int kPlzPos = 13;
constexpr int kMaxListed = 20;

// Digits alone count: a sign or a blank, which toLongLong would accept, is refused by the loop. A
// digit string too long for qint64 also gives false, though *value is then set to 0; after the
// earlier exits *value stays untouched.
bool wholeNumber(const QString &s, qint64 *value = nullptr)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    bool ok = false;
    const qint64 v = s.toLongLong(&ok);
    if (value)
        *value = v;
    return ok;
}

// One line of the file after the header. Skipped lines stay in the list with typ 0, and readRun
// steps over them.
struct TLine {
    int number = 0;
    int typ = 0; // 0: skipped
    QStringList fields;
};

// A run of lines at one level (typ 0: the first line fixes it); returns the index after it.
qsizetype readRun(const std::vector<TLine> &lines, qsizetype pos, int typ, int owner, std::vector<TEintrag> &out)
{
    int last = -1;
    while (pos < qsizetype(lines.size())) {
        const TLine &l = lines[size_t(pos)];
        if (l.typ == 0) {
            ++pos;
            continue;
        }
        if (typ == 0)
            typ = l.typ;
        // Owners for the levels 1, 2, 3, 3, 5, 2 come out as -1, 0, 1, 1, 3, 0: the 5 hangs
        // directly on the second 3 because no 4 stands between them, and the last 2 goes back to
        // the 1 at index 0. Levels may thus be left out.
        if (l.typ > typ) {
            // a deeper run belongs to the last row of this level (or, before it, to our owner)
            pos = readRun(lines, pos, l.typ, last >= 0 ? last : owner, out);
            continue;
        }
        // The line is not consumed here; the caller gets its index and places it at its own level.
        if (l.typ < typ)
            return pos;
        TEintrag e;
        e.Zeile = l.number;
        e.Typ = l.typ;
        // The key's column moves with the level: column 2 for level 1, up to column 6 for level 5,
        // counted from 0. The result can be ignored because Lesen has already refused files where
        // this fails.
        wholeNumber(l.fields.value(l.typ + 1), &e.Schluessel);
        e.Name = l.fields.value(kNamePos);
        // A short line has no such column; value() then yields an empty string, which is no whole
        // number, so PLZ stays empty instead of refusing the file.
        if (wholeNumber(l.fields.value(kPlzPos)))
            e.PLZ = l.fields.value(kPlzPos);
        e.Owner = owner;
        out.push_back(e);
        last = int(out.size()) - 1;
        ++pos;
    }
    return pos;
}

} // namespace

// The result serves as nesting depth in readRun and as the base of the key's column, so the
// numbers must rise with depth and match the file's columns.
int TypOfKind(int kind)
{
    switch (kind) {
    case 10: return 1;
    case 20: return 2;
    case 40: return 3;
    case 50: return 4;
    case 60: return 5;
    default: return 0;
    }
}

std::vector<TEintrag> Lesen(const QByteArray &bytes)
{
    const QStringList text = kv::splitLines(kv::fromAnsi(bytes));
    std::vector<TLine> lines;
    lines.reserve(size_t(text.size()));
    QStringList faults;
    int faultCount = 0;
    // Counting goes on past the limit while the texts stop: 23 faults give 20 listed lines and
    // "... und 3 weitere".
    auto fault = [&](int number, const QString &why) {
        if (++faultCount <= kMaxListed)
            faults << QStringLiteral("Zeile %1: %2").arg(number).arg(why);
    };
    for (qsizetype i = 1; i < text.size(); ++i) {
        TLine l;
        l.number = int(i) + 1;
        HVS_Str::SplitCsvLine(text[i], l.fields, u'"', u',', false);
        bool isNumber = false;
        const int kind = l.fields.value(0).toInt(&isNumber);
        l.typ = isNumber ? TypOfKind(kind) : 0;
        if (l.typ != 0) {
            // Lines are split one by one, so a quoted field cannot run on into the next line;
            // doubled quotes keep the count even. The chain reports one fault per line, the quote
            // first because an open quote can also upset the field count.
            if (text[i].count(u'"') % 2 != 0)
                fault(l.number, QStringLiteral("Anführungszeichen nicht geschlossen"));
            else if (l.fields.size() <= kNamePos)
                fault(l.number, QStringLiteral("zu wenige Felder"));
            else if (!wholeNumber(l.fields.value(l.typ + 1)))
                fault(l.number, QStringLiteral("Nummer \"%1\" ist keine ganze Zahl").arg(l.fields.value(l.typ + 1)));
        }
        lines.push_back(std::move(l));
    }
    if (faultCount > 0) {
        if (faultCount > kMaxListed)
            faults << QStringLiteral("... und %1 weitere").arg(faultCount - kMaxListed);
        throw kv::Exception(QStringLiteral("Die Datei '%1' ist fehlerhaft und wurde nicht übernommen:\n%2")
                                .arg(DateiName, faults.join(QLatin1Char('\n'))));
    }
    std::vector<TEintrag> out;
    out.reserve(lines.size());
    // a run that ends on a higher level starts the next one at the top
    qsizetype pos = 0;
    // A call consumes at least its first line, since that line sets the level, so the loop ends. A
    // file beginning 3, 1 takes two calls, and both entries have no owner.
    while (pos < qsizetype(lines.size()))
        pos = readRun(lines, pos, 0, -1, out);
    return out;
}

QString DateiImVerzeichnis(const QString &folder, QObject *window)
{
    const QDir dir(folder.trimmed());
    // The empty name needs its own test: QDir takes it as the current directory, which would
    // exist.
    if (folder.trimmed().isEmpty() || !dir.exists())
        throw EkvExceptionEingabe(window, QStringLiteral("Verzeichnis ist nicht vorhanden!"));
    for (const QString &name : dir.entryList(QDir::Files | QDir::Readable))
        if (name.compare(DateiName, Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    throw EkvExceptionEingabe(window, QStringLiteral("Datei '%1' ist nicht im Verzeichnis vorhanden!").arg(DateiName));
}

int Schreiben(kv::fb::Transaction &tr, const std::vector<TEintrag> &entries, kv::Progress &progress)
{
    kv::fb::Database &db = tr.database();
    kv::fb::Statement del(db, tr, QStringLiteral("DELETE FROM KV_GEMEINDESCHL"));
    del.execute();
    del.close();
    // With no entries the delete still stands in tr, and no ids are drawn.
    if (entries.empty())
        return 0;
    // one generator step reserves the ids of all rows
    kv::fb::Statement gen(db, tr, QStringLiteral("select gen_id(KV_GEMEINDESCHL, %1) from RDB$DATABASE").arg(entries.size()));
    const qint64 lastId = gen.scalar().toLongLong();
    gen.close();
    // gen_id returns the value after the step: with the generator at 100 and 3 entries it gives
    // 103, so the rows get 101 to 103.
    const qint64 firstId = lastId - qint64(entries.size()) + 1;
    progress.Start(int(entries.size()), QStringLiteral("Gemeindeverzeichnis wird übernommen"));
    // the rows go to the engine in blocks, not one round trip each
    kv::fb::Batch ins(db, tr,
                      QStringLiteral("insert into KV_GEMEINDESCHL (ID, OWNER, SCHLUESSEL, NAME, PLZ, TYP) "
                                     "values (:ID, :OWNER, :SCHLUESSEL, :NAME, :PLZ, :TYP)"));
    for (size_t i = 0; i < entries.size(); ++i) {
        const TEintrag &e = entries[i];
        ins.param(QStringLiteral("ID")).setBigInt(firstId + qint64(i));
        // Ids follow the list index, so the owner's id is known without reading anything back:
        // index 0 becomes 101 when firstId is 101. No owner is stored as 0, not null.
        ins.param(QStringLiteral("OWNER")).setBigInt(e.Owner >= 0 ? firstId + e.Owner : 0);
        ins.param(QStringLiteral("SCHLUESSEL")).setBigInt(e.Schluessel);
        if (e.Name.isEmpty())
            ins.param(QStringLiteral("NAME")).setNull();
        else
            ins.param(QStringLiteral("NAME")).setString(e.Name);
        if (e.PLZ.isEmpty())
            ins.param(QStringLiteral("PLZ")).setNull();
        else
            ins.param(QStringLiteral("PLZ")).setString(e.PLZ);
        ins.param(QStringLiteral("TYP")).setInteger(e.Typ);
        ins.add();
        if (i % 256 == 0)
            progress.Cancelled();
        progress.Step();
    }
    // Sends the rows still waiting in the last block; it has to happen before the caller commits.
    ins.flush();
    return int(entries.size());
}

int Importieren(kv::fb::Database &db, const QString &folder, kv::Progress &progress, QObject *window)
{
    const QString file = DateiImVerzeichnis(folder, window);
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw kv::Exception(QStringLiteral("Die Datei '%1' kann nicht gelesen werden: %2").arg(file, kv::FileErrorText(f)));
    const std::vector<TEintrag> entries = Lesen(f.readAll());
    kv::fb::Transaction tr(db, QStringLiteral("kvGemeindeschluessel"), QStringLiteral("Importieren.tr"));
    // Declared after tr, so it runs while tr still exists. After the commit there is no active
    // transaction left for it to roll back.
    const auto rollback = qScopeGuard([&] { tr.rollbackIfActive(); });
    const int n = Schreiben(tr, entries, progress);
    tr.commit();
    return n;
}

} // namespace kvGemeindeschluessel
