/*
 * Reads, checks and stores the values edited on the settings pages. The database functions work in
 * the caller's transaction: they start it and never commit, so several calls can be kept or rolled
 * back together. Input checks throw EkvExceptionEingabe with a text for the user, while the load
 * functions return plain lists or rows. Most tables are written row by row with bound parameters,
 * and job is stored with the rows that carry a JOB column.
 */
#include "shell/settings/kvEinstellungen.h"

#include "database/dm/dm_DB.h"
#include "foundation/kvException.h"
#include "platform/core/kv_format.h"
#include "platform/fb/kv_fb_database.h"
#include "platform/fb/kv_fb_error.h"
#include "platform/fb/kv_fb_statement.h"

namespace kvEinstellungen {

using kv::fb::Statement;

namespace {
kv::fb::Database &dbOf(Transaction &tr) { return tr.database(); }
} // namespace

QStringList SchluesselGruppen(Transaction &tr)
{
    QStringList out;
    tr.start();
    // The rows with SCHLUESSEL=-1 carry the texts of the groups. Equal texts are listed once.
    Statement q(dbOf(tr), tr, QStringLiteral("select TXT from KV_SCHLUESSEL where SCHLUESSEL=-1 order by TXT"));
    q.execute();
    while (q.next()) {
        const QString t = q.field(0).asString();
        if (!out.contains(t))
            out << t;
    }
    return out;
}

int SchluesselGruppe(Transaction &tr, const QString &text)
{
    tr.start();
    Statement q(dbOf(tr), tr, QStringLiteral("select GRUPPE from KV_SCHLUESSEL where SCHLUESSEL=-1 and TXT=:TXT"));
    q.param(QStringLiteral("TXT")).setString(text);
    const QVariant v = q.scalar();
    // -1 means that no group has this text.
    return v.isNull() ? -1 : v.toInt();
}

int NextSchluessel(Transaction &tr, int gruppe)
{
    tr.start();
    Statement q(dbOf(tr), tr, QStringLiteral("select max(SCHLUESSEL) from KV_SCHLUESSEL where GRUPPE=:G"));
    q.param(QStringLiteral("G")).setInteger(gruppe);
    // The -1 row of the group counts too: a group with nothing else gives 0, one whose highest key
    // is 4 gives 5. With no row at all max is null, which reads as 0 and gives 1.
    return q.scalar().toInt() + 1;
}

QString SchluesselPostError(const std::exception &e)
{
    const auto *err = dynamic_cast<const kv::fb::Error *>(&e);
    if (!err)
        return {};
    // A duplicate shows up either as a unique violation or as a database exception naming
    // KV_ERROR_SCHLUESSEL. Other errors give an empty text, so the caller can tell that there is
    // no special message for them.
    if (kv::fb::isUniqueViolation(*err) ||
        (err->hasCode(kv::fb::code::exceptionRaised) && err->message().contains(QLatin1String("KV_ERROR_SCHLUESSEL"))))
        return QStringLiteral("Zeichen schon vorhanden.");
    return {};
}

QString TestBarcode(const QString &typed)
{
    const QString t = typed.trimmed();
    // Compared with 0 to 9 directly, so digits of other scripts are refused as well.
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            throw EkvExceptionEingabe(nullptr, QStringLiteral("Barcode darf nur Ziffern enthalten!"));
    QString digits = t;
    // Leading zeros do not count towards the length: " 0042 " becomes "42" and is returned as
    // "00000042", and ten characters such as "0000000012" still pass. "0000" ends up empty and is
    // refused, as are nine digits that start with 1.
    while (digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    if (digits.isEmpty() || digits.size() > 8)
        throw EkvExceptionEingabe(nullptr, QStringLiteral("Barcode muss > 0 und max. 8-stellig sein!"));
    return digits.rightJustified(8, QLatin1Char('0'));
}

QStringList LoadTestBarcodes(Transaction &tr)
{
    QStringList out;
    tr.start();
    Statement q(dbOf(tr), tr, QStringLiteral("select NUMMER from KV_BARCODE where STATUS=2 order by NUMMER"));
    q.execute();
    while (q.next())
        out << q.field(0).asString();
    return out;
}

void SaveTestBarcodes(Transaction &tr, const QStringList &numbers, const QStringList &reset, int job)
{
    tr.start();
    // each number bound on its own: a stored number that is no number cannot break the statement
    {
        // The reset runs before the new numbers are written, so a number in both lists ends with
        // STATUS=2.
        Statement q(dbOf(tr), tr, QStringLiteral("update KV_BARCODE set STATUS=1, JOB=:JOB where NUMMER=:NUMMER"));
        for (const QString &n : reset) {
            q.param(QStringLiteral("JOB")).setInteger(job);
            q.param(QStringLiteral("NUMMER")).setString(n);
            q.execute();
        }
    }
    Statement upd(dbOf(tr), tr, QStringLiteral("update KV_BARCODE set STATUS=2, JOB=:JOB where NUMMER=:NUMMER"));
    Statement ins(dbOf(tr), tr,
                  QStringLiteral("insert into KV_BARCODE (ID, NUMMER, STATUS, JOB) values (gen_id(KV_BARCODE, 1), :NUMMER, 2, :JOB)"));
    for (const QString &n : numbers) {
        upd.param(QStringLiteral("JOB")).setInteger(job);
        upd.param(QStringLiteral("NUMMER")).setString(n);
        upd.execute();
        // An existing number is only switched over; the insert runs just for numbers the table
        // does not have yet.
        if (upd.rowsAffected() > 0)
            continue;
        ins.param(QStringLiteral("JOB")).setInteger(job);
        ins.param(QStringLiteral("NUMMER")).setString(n);
        ins.execute();
    }
}

QString ScanCodeText(const QVariant &code)
{
    if (!code.isValid() || code.isNull())
        return {};
    // Two upper-case hex digits after the sign: 10 gives "#0A", 255 gives "#FF". A null code gives
    // an empty text, which keeps it apart from "#00".
    return QStringLiteral("#%1").arg(code.toInt(), 2, 16, QLatin1Char('0')).toUpper();
}

int ScanCodeFromText(const QString &text)
{
    QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('#')))
        t.remove(0, 1);
    bool ok = false;
    // A single digit is padded: "#a" becomes "0a" and gives 10. Padding would also turn an empty
    // text into "00", so emptiness is tested on t itself. Longer texts are not cut and fail the
    // size test.
    const int v = t.rightJustified(2, QLatin1Char('0')).toInt(&ok, 16);
    if (!ok || t.isEmpty() || t.size() > 2)
        throw EkvExceptionEingabe(nullptr, kv::Format(QStringLiteral("\"%s\" ist kein gültiger Scancode (zwei Hexadezimalziffern)"), {text}));
    return v;
}

QList<TPUebernArt> LoadPUebernArt(Transaction &tr, int puebern)
{
    QList<TPUebernArt> out;
    tr.start();
    // The left join keeps a row whose ART has no match in KV_SCHL_PWERT; its scan code is then
    // null.
    Statement q(dbOf(tr), tr,
                QStringLiteral("select A.ID, A.PUEBERN, A.ART, A.AKTIV, P.SCANCODE from KV_PUEBERN_ART A "
                               "left join KV_SCHL_PWERT P on P.ID=A.ART where A.PUEBERN=:ID order by A.ART"));
    q.param(QStringLiteral("ID")).setInteger(puebern);
    q.execute();
    while (q.next()) {
        TPUebernArt r;
        r.ID = q.field(0).asInteger();
        r.PUebern = q.field(1).asInteger();
        r.Art = q.field(2).asInteger();
        // Null stays a null QVariant here and does not turn into 0.
        r.Aktiv = q.field(3).isNull() ? QVariant() : QVariant(q.field(3).asInteger());
        r.ScanCode = q.field(4).isNull() ? QVariant() : QVariant(q.field(4).asInteger());
        out << r;
    }
    return out;
}

QVariant KindScanCode(Transaction &tr, int art)
{
    tr.start();
    Statement q(dbOf(tr), tr, QStringLiteral("select SCANCODE from KV_SCHL_PWERT where ID=:ID"));
    q.param(QStringLiteral("ID")).setInteger(art);
    const QVariant v = q.scalar();
    // The result is null both for an unknown ID and for a row without a code.
    return v.isNull() ? QVariant() : QVariant(v.toInt());
}

int WritePUebernArt(Transaction &tr, const TPUebernArt &row, int job)
{
    tr.start();
    int id = row.ID;
    // An ID of 0 or less marks a new row. Its number is drawn before the insert, so that it can be
    // returned to the caller.
    if (id <= 0) {
        Statement g(dbOf(tr), tr, QStringLiteral("select gen_id(KV_PUEBERN_ART, 1) from RDB$DATABASE"));
        id = g.scalar().toInt();
        Statement ins(dbOf(tr), tr,
                      QStringLiteral("insert into KV_PUEBERN_ART (ID, PUEBERN, ART, AKTIV, JOB) values (:ID, :PUEBERN, :ART, :AKTIV, :JOB)"));
        ins.param(QStringLiteral("ID")).setInteger(id);
        ins.param(QStringLiteral("PUEBERN")).setInteger(row.PUebern);
        ins.param(QStringLiteral("ART")).setInteger(row.Art);
        // A null AKTIV is stored as 0, here and in the update, so a row loaded with null does not
        // keep it.
        ins.param(QStringLiteral("AKTIV")).setInteger(row.Aktiv.isNull() ? 0 : row.Aktiv.toInt());
        ins.param(QStringLiteral("JOB")).setInteger(job);
        ins.execute();
    } else {
        Statement upd(dbOf(tr), tr,
                      QStringLiteral("update KV_PUEBERN_ART set PUEBERN=:PUEBERN, ART=:ART, AKTIV=:AKTIV, JOB=:JOB where ID=:ID"));
        upd.param(QStringLiteral("ID")).setInteger(id);
        upd.param(QStringLiteral("PUEBERN")).setInteger(row.PUebern);
        upd.param(QStringLiteral("ART")).setInteger(row.Art);
        upd.param(QStringLiteral("AKTIV")).setInteger(row.Aktiv.isNull() ? 0 : row.Aktiv.toInt());
        upd.param(QStringLiteral("JOB")).setInteger(job);
        upd.execute();
        // No row hit means that it was deleted in the meantime; throwing here also keeps the scan
        // code below unwritten.
        if (upd.rowsAffected() == 0)
            throw kv::fb::Error(QStringLiteral("Die Probenart für Datenübernahme wurde inzwischen gelöscht."));
    }
    // The scan code belongs to the KV_SCHL_PWERT row, not to this one, so the new value applies to
    // each KV_PUEBERN_ART row with the same ART. A null code clears it.
    Statement scan(dbOf(tr), tr, QStringLiteral("update KV_SCHL_PWERT set SCANCODE=:SCANCODE where ID=:ID"));
    scan.param(QStringLiteral("SCANCODE")).setValue(row.ScanCode);
    scan.param(QStringLiteral("ID")).setInteger(row.Art);
    scan.execute();
    return id;
}

void DeletePUebernArt(Transaction &tr, int id)
{
    tr.start();
    // Removes only this row; the scan code in KV_SCHL_PWERT stays. An ID that no longer exists is
    // no error.
    Statement del(dbOf(tr), tr, QStringLiteral("delete from KV_PUEBERN_ART where ID=:ID"));
    del.param(QStringLiteral("ID")).setInteger(id);
    del.execute();
}

QStringList LoadPflichtfelder(Transaction &tr)
{
    QStringList out;
    tr.start();
    Statement q(dbOf(tr), tr,
                QStringLiteral("select FIELD_NAME from KV_TAB_EINST where TAB_TYP=1 and STATUS=1 order by FIELD_NAME"));
    q.execute();
    // Names are trimmed and put in upper case, the form in which SavePflichtfelder compares them.
    while (q.next())
        out << q.field(0).asString().trimmed().toUpper();
    return out;
}

void SavePflichtfelder(Transaction &tr, const QStringList &fields, int job)
{
    tr.start();
    // an empty choice removes every required field, and a kept row is required again
    {
        // With A and B stored, B not at STATUS 1, and B and C chosen, A is deleted, B is set to 1
        // and C is inserted. The chosen names must be trimmed and in upper case, because contains
        // compares exactly.
        Statement keep(dbOf(tr), tr, QStringLiteral("select FIELD_NAME from KV_TAB_EINST where TAB_TYP=1"));
        keep.execute();
        QStringList stored;
        while (keep.next())
            stored << keep.field(0).asString().trimmed().toUpper();
        // The names are read completely and the cursor is closed before rows of the same table are
        // deleted.
        keep.close();
        Statement drop(dbOf(tr), tr, QStringLiteral("delete from KV_TAB_EINST where TAB_TYP=1 and FIELD_NAME=:F"));
        for (const QString &s : stored)
            if (!fields.contains(s)) {
                drop.param(QStringLiteral("F")).setString(s);
                drop.execute();
            }
    }
    // Rows already at STATUS 1 are not touched and so keep their JOB.
    Statement upd(dbOf(tr), tr,
                  QStringLiteral("update KV_TAB_EINST set STATUS=1, JOB=:JOB where TAB_TYP=1 and FIELD_NAME=:F and STATUS<>1"));
    // The insert does nothing when the name is already there, so both statements can run for each
    // field without counting rows. The cast gives the parameter a type, which Firebird cannot
    // infer in a select list.
    Statement ins(dbOf(tr), tr,
                  QStringLiteral("insert into KV_TAB_EINST (ID, TAB_TYP, FIELD_NAME, STATUS, JOB) "
                                 "select gen_id(KV_TAB_EINST, 1), 1, cast(:F as varchar(31)), 1, :JOB from RDB$DATABASE "
                                 "where not exists (select 1 from KV_TAB_EINST where TAB_TYP=1 and FIELD_NAME=:F)"));
    for (const QString &f : fields) {
        upd.param(QStringLiteral("JOB")).setInteger(job);
        upd.param(QStringLiteral("F")).setString(f);
        upd.execute();
        ins.param(QStringLiteral("JOB")).setInteger(job);
        ins.param(QStringLiteral("F")).setString(f);
        ins.execute();
    }
}

bool IsDesigned(const TcxStyle &style, const TAnzeigeFarbeRec &designed, bool designedAktiv)
{
    // Tag 1 stands for an active style. Active state, both colours and bold must all match the
    // design.
    return (style.Tag == 1) == designedAktiv && style.Color == designed.Farbe && style.FontColor == designed.TextFarbe &&
           style.Bold == designed.Fett;
}

void SaveAnzeigeStyle(Transaction &tr, const TcxStyle &style, const TAnzeigeFarbeRec &designed, bool designedAktiv,
                      int job)
{
    tr.start();
    // Only deviations are stored: a style set back to its design loses its row instead of getting
    // a copy of the design values.
    if (IsDesigned(style, designed, designedAktiv)) {
        Statement q(dbOf(tr), tr, QStringLiteral("delete from KV_ANZEIGE_EINST where ID=:ID"));
        q.param(QStringLiteral("ID")).setInteger(designed.ID);
        q.execute();
        return;
    }
    Statement q(dbOf(tr), tr,
                QStringLiteral("update or insert into KV_ANZEIGE_EINST (ID, NAME, STATUS, FARBE_HG, FARBE_TEXT, TEXT_STYLE, JOB) "
                               "values (:ID, :NAME, :STATUS, :FARBE_HG, :FARBE_TEXT, :TEXT_STYLE, :JOB) matching (ID)"));
    q.param(QStringLiteral("ID")).setInteger(designed.ID);
    q.param(QStringLiteral("NAME")).setString(designed.Caption);
    // Inactive and not bold are stored as null, not as 0.
    if (style.Tag == 1)
        q.param(QStringLiteral("STATUS")).setInteger(1);
    else
        q.param(QStringLiteral("STATUS")).setNull();
    q.param(QStringLiteral("FARBE_HG")).setInteger(style.Color);
    q.param(QStringLiteral("FARBE_TEXT")).setInteger(style.FontColor);
    if (style.Bold)
        q.param(QStringLiteral("TEXT_STYLE")).setInteger(1);
    else
        q.param(QStringLiteral("TEXT_STYLE")).setNull();
    q.param(QStringLiteral("JOB")).setInteger(job);
    q.execute();
}

void CheckLiefersperre(const QDate &bewMonat, const QDate &liefersperre)
{
    if (!bewMonat.isValid() || !liefersperre.isValid())
        throw EkvExceptionEingabe(nullptr, QStringLiteral("Eingabe Bewertungsmonat oder Liefersperrdatum fehlt!"));
    // The last day of the month itself is still allowed: for any day in February 2024 the limit is
    // 29.02.2024, so 28.02.2024 is refused and 29.02.2024 passes.
    const QDate last(bewMonat.year(), bewMonat.month(), bewMonat.daysInMonth());
    if (liefersperre < last)
        throw EkvExceptionEingabe(nullptr, QStringLiteral("Liefersperre liegt vor der Bewertung!"));
}

} // namespace kvEinstellungen
