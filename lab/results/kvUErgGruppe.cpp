/*
 * Edits the results of a whole tour or laboratory file in memory and writes them back together.
 * SetMode fixes the kind of value, Laden fills Kopf and Zeilen for it, and the editing methods
 * change those two and keep Aktiv up to date. Speichern checks through Pruefen, writes the rows
 * marked Aktiv in a single transaction and only afterwards runs the ratings for the months
 * collected on the way. Because Laden builds its query from the mode, SetMode has to come first.
 */
#include "lab/results/kvUErgGruppe.h"

#include "database/product/kvConstPWert.h"
#include "foundation/kvException.h"
#include "lab/rating/dm_Bew.h"
#include "platform/fb/kv_fb_database.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"

#include <QDateTime>
#include <QStringList>
#include <algorithm>

namespace fm_ErfUErgebnis_Gr {
QString WertName(int kind) { return kvConstPWert::PWertName(kind); }
} // namespace fm_ErfUErgebnis_Gr

namespace {

using kv::fb::Statement;

[[noreturn]] void grInputError(const QString &msg) { throw EkvExceptionEingabe(nullptr, msg); }

// Keeps a null column apart from a stored 0, which is a genuine value here.
std::optional<int> grOptInt(const Statement &st, int i)
{
    return st.field(i).isNull() ? std::nullopt : std::optional<int>(st.field(i).asInteger());
}

void grBind(Statement &st, const QString &name, std::optional<int> v)
{
    if (v)
        st.param(name).setInteger(*v);
    else
        st.param(name).setNull();
}

// Reduces a day to its month, so 17.05. and 28.05. both become 01.05. and compare equal.
QDate firstOf(const QDate &d) { return QDate(d.year(), d.month(), 1); }

} // namespace

TUErgGruppe::TUErgGruppe(kv::fb::Database &db, int job) : db_(db), job_(job)
{
    kv::fb::Transaction tr(db_, QStringLiteral("UErgGruppe"), QStringLiteral("Create.tr"));
    Statement st(db_, tr, QStringLiteral("select DIFF_PROBENAHME from KV_LABOR where ID=1"));
    const QVariant v = st.scalar();
    DiffProbenahme = v.isValid() ? v.toInt() : 5;
}

// Returns false for an unchanged mode as well as a refused one. Loaded rows are left alone, so
// after a true result Laden must run again; until then Wert and Wert0 belong to the previous kind.
bool TUErgGruppe::SetMode(int mode)
{
    if (mode < 0 || mode > 8 || mode == mode_)
        return false;
    static const int kinds[] = {0, 24, 24, 11, 11, 9, 9, 29, 29};
    mode_ = mode;
    art_ = kinds[mode];
    return true;
}

QString TUErgGruppe::Caption() const
{
    const QString source = Tour() ? QStringLiteral("Tour") : QStringLiteral("Labordatei");
    // Mode 0 has kind 0 and lands here too, giving "Labordatei - Korrektur".
    if (Korrektur() || art_ == 0)
        return QStringLiteral("%1 - %2").arg(source, QStringLiteral("Korrektur"));
    return QStringLiteral("%1 - %2 %3").arg(source, QStringLiteral("Erfassung"), kvConstPWert::PWertText(art_, false));
}

QString TUErgGruppe::HelpKeyword() const
{
    const QString source = Tour() ? QStringLiteral("Tour") : QStringLiteral("Labordatei");
    if (Korrektur() || art_ == 0)
        return QStringLiteral("%1_%2").arg(source, QStringLiteral("Korrektur"));
    return QStringLiteral("%1_%2_%3").arg(source, QStringLiteral("Erfassung"), kvConstPWert::PWertText(art_, false));
}

void TUErgGruppe::Laden(int id, bool alleAuswaehlen)
{
    kv::fb::Transaction tr(db_, QStringLiteral("UErgGruppe"), QStringLiteral("Laden.tr"));
    // Also discards the correction inputs PDATUM_NEU, BKZ_NEU and BGR_NEU, so they have to be
    // entered after loading.
    Kopf = TGrKopf{};
    Zeilen.clear();
    if (Tour()) {
        Statement st(db_, tr, QStringLiteral("select BATCH_TW, TOUR_NR, FAHRER, FAHRZEUG, MOLKEREI, VPDATUM, BPDATUM, "
                                             "BATCH_LABOR, UDATUM from KVP_I_TWAGEN_KOPF(:ID, 1)"));
        st.param(QStringLiteral("ID")).setInteger(id);
        st.execute();
        if (st.next()) {
            Kopf.BATCH_TW = st.field(0).asString();
            Kopf.TOUR_NR = grOptInt(st, 1);
            Kopf.FAHRER = st.field(2).asString();
            Kopf.FAHRZEUG = st.field(3).asString();
            Kopf.MOLKEREI = grOptInt(st, 4);
            Kopf.VPDATUM = st.field(5).asDate();
            Kopf.BPDATUM = st.field(6).asDate();
            Kopf.BATCH_LABOR = st.field(7).asString();
            Kopf.UDATUM = st.field(8).asDate();
        }
    } else {
        Statement st(db_, tr, QStringLiteral("select BATCH_LABOR, UDATUM from KVP_I_BATCH_KOPF(:ID, 0)"));
        st.param(QStringLiteral("ID")).setInteger(id);
        st.execute();
        if (st.next()) {
            Kopf.BATCH_LABOR = st.field(0).asString();
            Kopf.UDATUM = st.field(1).asDate();
        }
    }
    Statement samples(db_, tr, Tour() ? QStringLiteral("select MOLKEREI_ID, LIEF_MOLK, UERGEBNIS from KVP_I_TOUR(:ID, null, null) order by PNR_TW")
                                      : QStringLiteral("select MOLKEREI_ID, LIEF_MOLK, UERGEBNIS from KVP_I_BATCH(:ID, null) order by PNR_LAB"));
    samples.param(QStringLiteral("ID")).setInteger(id);
    samples.execute();
    const QString wert = Korrektur() || art_ == 0 ? QString() : fm_ErfUErgebnis_Gr::WertName(art_);
    // A single arg call replaces all three %1 markers: HEMM becomes ", HEMM, HEMM_BKZ as BKZ,
    // HEMM_BGR as BGR". In correction mode the text is empty and fields 7 to 9 do not exist.
    const QString extra = wert.isEmpty() ? QString() : QStringLiteral(", %1, %1_BKZ as BKZ, %1_BGR as BGR").arg(wert);
    Statement res(db_, tr, QStringLiteral("select LIEF_MOLK, PDATUM, PZEIT, BARCODE, MMENGE, P_BKZ, P_BGR %1 "
                                          "from KVP_I_UERGEBNIS(:ID, null, null, null, 0, 0)").arg(extra));
    while (samples.next()) {
        // Samples without a result are left out, so ANZ_PROBEN below can be smaller than the
        // number of samples.
        if (samples.field(2).isNull())
            continue;
        TGrZeile z;
        z.ID = samples.field(2).asInteger();
        // Correction rows start ticked on request; in a value mode Aktiv is derived from changes,
        // and nothing has changed yet.
        z.Aktiv = Korrektur() && alleAuswaehlen;
        z.MOLKEREI_ID = samples.field(0).asInteger();
        res.param(QStringLiteral("ID")).setInteger(z.ID);
        res.execute();
        if (res.next()) {
            z.LIEF_MOLK = res.field(0).asInteger();
            z.PDATUM = res.field(1).asDate();
            if (!res.field(2).isNull())
                z.PZEIT = res.field(2).asTime();
            z.BARCODE = res.field(3).asString();
            // Fixed values carry four decimals: 12345000 reads as 1234.5.
            if (!res.field(4).isNull())
                z.MMENGE = double(res.field(4).asFixed()) / 10000.0;
            z.P_BKZ = res.field(5).asInteger();
            z.P_BGR = grOptInt(res, 6);
            if (!wert.isEmpty()) {
                z.Wert = z.Wert0 = grOptInt(res, 7);
                z.BKZ = z.BKZ0 = grOptInt(res, 8);
                z.BGR = z.BGR0 = grOptInt(res, 9);
            }
        }
        res.close();
        Zeilen.push_back(z);
    }
    Kopf.ANZ_PROBEN = int(Zeilen.size());
    tr.commit();
}

// Replaces any mark chosen earlier through SetKZ, so a special mark has to be set after the value.
// PostZeile comes last because it compares the mark and reason as well.
void TUErgGruppe::SetWert(TGrZeile &z, std::optional<int> wert)
{
    z.Wert = wert;
    if (!wert) {
        z.BKZ.reset();
        z.BGR.reset();
    } else {
        z.BKZ = art_ == 11 ? 1 : 2;
        z.BGR = 1;
    }
    PostZeile(z);
}

void TUErgGruppe::PostZeile(TGrZeile &z)
{
    // In correction mode Aktiv is the user's own selection and must not be recalculated.
    if (Korrektur() || art_ == 0)
        return;
    // an empty value differs from every stored one, 0 included
    bool differs = z.Wert != z.Wert0 || !z.Wert0.has_value() != !z.Wert.has_value();
    // Marks count only while there is a value; with both values empty there is nothing to store
    // them with. Typing the loaded value back with its loaded mark and reason switches Aktiv off
    // again.
    if (!differs && z.Wert)
        differs = z.BKZ != z.BKZ0 || z.BGR != z.BGR0;
    z.Aktiv = differs;
}

// Leaving mark 1 clears the forced reason 1 but keeps another one. Going from 1 to 2 thus empties
// the reason and Pruefen demands a new one, whereas from 2 to 3 a reason 4 survives.
void TUErgGruppe::SetBkzNeu(int bkz)
{
    Kopf.BKZ_NEU = bkz;
    if (bkz == 1)
        Kopf.BGR_NEU = 1;
    else if (Kopf.BGR_NEU == 1)
        Kopf.BGR_NEU.reset();
}

void TUErgGruppe::SetKZ(const std::vector<int> &rows, int bkz, int bgr)
{
    bool empty = false;
    for (int r : rows) {
        TGrZeile &z = Zeilen.at(r);
        if (!z.Wert) {
            empty = true;
            continue;
        }
        z.BKZ = bkz;
        z.BGR = bgr;
        PostZeile(z);
    }
    if (empty)
        grInputError(QStringLiteral("Bearbeitungskennzeichen wird bei Proben ohne Analysewert nicht eingetragen!"));
}

void TUErgGruppe::Pruefen() const
{
    bool any = false;
    for (const TGrZeile &z : Zeilen)
        any = any || z.Aktiv;
    if (!any)
        grInputError(Korrektur() ? QStringLiteral("Es wurden kein U-Ergebnis ausgewählt!")
                                 : QStringLiteral("Es wurden keine Wert erfasst/korrigiert!"));
    if (!Korrektur())
        return;
    if (Kopf.PDATUM_NEU.isValid() && Kopf.UDATUM.isValid()) {
        if (Kopf.UDATUM < Kopf.PDATUM_NEU)
            grInputError(QStringLiteral("P-Datum muss <= U-Datum sein!"));
        // With DiffProbenahme = 5 and U-Datum 10.05. the new date may lie from 05.05. to 10.05.;
        // 04.05. plus 5 days gives 09.05. and is refused.
        if (Kopf.UDATUM > Kopf.PDATUM_NEU.addDays(DiffProbenahme))
            grInputError(QStringLiteral("Die max. Probelaufzeit, Diff. P-Datum - U-Datum, ist überschritten."));
    }
    const bool mark = Kopf.BKZ_NEU >= 1 && Kopf.BKZ_NEU <= 3;
    // Two inputs pass: a mark 1 to 3 with a reason, the date being optional, or a date alone. A
    // reason without a mark is refused, since it would not be written.
    const bool complete = (mark && Kopf.BGR_NEU) || (!mark && !Kopf.BGR_NEU && Kopf.PDATUM_NEU.isValid());
    if (!complete)
        grInputError(QStringLiteral("Korrekturparameter sind unvollständig!"));
}

QString TUErgGruppe::Speichern(const QDateTime &now)
{
    Pruefen();
    // Translates BKZ_NEU to the stored mark: 2 becomes 7 and 3 becomes 6. A 0 means that marks
    // stay untouched, and the range test keeps the index inside the table.
    static const int marks[] = {0, 1, 7, 6};
    const int mark = Korrektur() && Kopf.BKZ_NEU >= 0 && Kopf.BKZ_NEU <= 3 ? marks[Kopf.BKZ_NEU] : 0;
    std::vector<std::pair<int, QDate>> ratings; // (membership, month), in the order of adding
    auto rate = [&](int lm, const QDate &day) {
        const std::pair<int, QDate> e{lm, firstOf(day)};
        // each month once: several results of one membership rate the same month
        if (std::find(ratings.begin(), ratings.end(), e) == ratings.end())
            ratings.push_back(e);
    };
    {
        kv::fb::Transaction tr(db_, QStringLiteral("UErgGruppe"), QStringLiteral("Speichern.tr"));
        tr.start();
        Statement hist(db_, tr, QStringLiteral("EXECUTE PROCEDURE KVP_APPEND_HIST_UERGEBNIS (:UERGEBNIS,:WAS,null)"));
        Statement arts(db_, tr, QStringLiteral("select ART from KV_UERG_AWERTE where UERGEBNIS=:U"));
        Statement artOne(db_, tr, QStringLiteral("select count(*) from KV_UERG_AWERTE where UERGEBNIS=:U and ART=:A"));
        // the columns a correction sets follow from its inputs alone
        QString set = QStringLiteral("KORR=:KORR, JOB=:JOB");
        // The conditions must match those at the binding in the loop, so that each parameter named
        // here gets a value and none is bound that the text lacks.
        if (Korrektur() && Kopf.PDATUM_NEU.isValid())
            set += QStringLiteral(", PDATUM=:PDATUM");
        if (Korrektur() && mark)
            set += QStringLiteral(", P_BKZ=:P_BKZ, P_BGR=:P_BGR");
        Statement upR(db_, tr, QStringLiteral("update KV_UERGEBNIS set %1 where ID=:ID").arg(set));
        Statement editAW(db_, tr, QStringLiteral("EXECUTE PROCEDURE KVP_EDIT_UERG_AWERTE(:UERGEBNIS,:BKZ,:BGR,:JOB,:KORR)"));
        Statement delAW(db_, tr, QStringLiteral("delete from KV_UERG_AWERTE where UERGEBNIS=:U and ART=:A"));
        Statement upAW(db_, tr, QStringLiteral("update KV_UERG_AWERTE set UDATUM=:UDATUM, KORR=:KORR, WERT=:WERT, BKZ=:BKZ, "
                                               "BGR=:BGR, JOB=:JOB where UERGEBNIS=:U and ART=:A"));
        Statement insAW(db_, tr, QStringLiteral("insert into KV_UERG_AWERTE(ID, UERGEBNIS, UDATUM, ART, WERT, BKZ, BGR, JOB, KORR) "
                                                "values(gen_id(KV_UERG_AWERTE, 1), :U, :UDATUM, :A, :WERT, :BKZ, :BGR, :JOB, :KORR)"));
        for (const TGrZeile &z : Zeilen) {
            if (!z.Aktiv)
                continue;
            // Bit 0 stands for the result row, bit n for its value of kind n. A correction with a
            // mark on a result with kinds 9 and 11 gives 1 + 512 + 2048 = 2561. Without a mark the
            // values stay as they are and was remains 1.
            qint64 was = 0;
            if (Korrektur()) {
                was = 1;
                if (mark != 0) {
                    arts.param(QStringLiteral("U")).setInteger(z.ID);
                    arts.execute();
                    while (arts.next())
                        was |= qint64(1) << arts.field(0).asInteger();
                    arts.close();
                }
            } else if (z.Wert) {
                artOne.param(QStringLiteral("U")).setInteger(z.ID);
                artOne.param(QStringLiteral("A")).setInteger(art_);
                was = 1 | (artOne.scalar().toInt() > 0 ? qint64(1) << art_ : 0);
            }
            // Runs ahead of the updates, while the rows still hold their old content.
            if (z.ID > 0 && was > 0) {
                hist.param(QStringLiteral("UERGEBNIS")).setInteger(z.ID);
                hist.param(QStringLiteral("WAS")).setInteger(int(was));
                hist.execute();
            }
            if (Korrektur()) {
                rate(z.LIEF_MOLK, z.PDATUM);
                upR.param(QStringLiteral("KORR")).setTimestamp(now);
                upR.param(QStringLiteral("JOB")).setInteger(job_);
                if (Kopf.PDATUM_NEU.isValid()) {
                    // the date alone: the time of the old sampling no longer holds
                    upR.param(QStringLiteral("PDATUM")).setTimestamp(QDateTime(Kopf.PDATUM_NEU, QTime(0, 0)));
                    // Moving a sample from 28.04. to 02.05. changes both months, so the new one is
                    // rated besides the old.
                    rate(z.LIEF_MOLK, Kopf.PDATUM_NEU);
                }
                if (mark) {
                    upR.param(QStringLiteral("P_BKZ")).setInteger(mark);
                    grBind(upR, QStringLiteral("P_BGR"), Kopf.BGR_NEU);
                }
                upR.param(QStringLiteral("ID")).setInteger(z.ID);
                upR.execute();
                // Some kind bit is set, which needs a mark; Pruefen has then made sure of a
                // reason, so the 0 of value_or does not come up.
                if (was >= 2) {
                    editAW.param(QStringLiteral("UERGEBNIS")).setInteger(z.ID);
                    editAW.param(QStringLiteral("BKZ")).setInteger(mark);
                    editAW.param(QStringLiteral("BGR")).setInteger(Kopf.BGR_NEU.value_or(0));
                    editAW.param(QStringLiteral("JOB")).setInteger(job_);
                    editAW.param(QStringLiteral("KORR")).setTimestamp(now);
                    editAW.execute();
                }
            } else if (!z.Wert) {
                delAW.param(QStringLiteral("U")).setInteger(z.ID);
                delAW.param(QStringLiteral("A")).setInteger(art_);
                delAW.execute();
                // a removed inhibitor finding changes the month's class as much as a new one
                if (art_ == 9)
                    rate(z.LIEF_MOLK, z.PDATUM);
            } else {
                upR.param(QStringLiteral("KORR")).setTimestamp(now);
                upR.param(QStringLiteral("JOB")).setInteger(job_);
                upR.param(QStringLiteral("ID")).setInteger(z.ID);
                upR.execute();
                // Kind 9 is the only value kind that triggers a rating; saving kinds 11 or 29
                // collects no month.
                if (art_ == 9)
                    rate(z.LIEF_MOLK, z.PDATUM);
                // Both statements get the same values, so the insert is ready if the update finds
                // no row; inserting only then avoids a second row for the same result and kind.
                for (Statement *st : {&upAW, &insAW}) {
                    st->param(QStringLiteral("U")).setInteger(z.ID);
                    st->param(QStringLiteral("A")).setInteger(art_);
                    st->param(QStringLiteral("UDATUM")).setDate(Kopf.UDATUM);
                    st->param(QStringLiteral("KORR")).setTimestamp(now);
                    st->param(QStringLiteral("WERT")).setFixed(qint64(*z.Wert) * 10000);
                    // A missing or non-positive mark or reason is stored as 1.
                    st->param(QStringLiteral("BKZ")).setInteger(z.BKZ && *z.BKZ > 0 ? *z.BKZ : 1);
                    st->param(QStringLiteral("BGR")).setInteger(z.BGR && *z.BGR > 0 ? *z.BGR : 1);
                    st->param(QStringLiteral("JOB")).setInteger(job_);
                }
                upAW.execute();
                if (upAW.rowsAffected() == 0)
                    insAW.execute();
            }
        }
        tr.commit();
    }
    // the rows are saved; from here on a failure only leaves months unrated
    for (TGrZeile &z : Zeilen)
        if (z.Aktiv && !Korrektur()) {
            // The saved state becomes the baseline, so a second save takes only newer edits.
            // Correction rows keep Aktiv and their loaded dates until Laden runs again.
            z.Wert0 = z.Wert;
            z.BKZ0 = z.BKZ;
            z.BGR0 = z.BGR;
            z.Aktiv = false;
        }
    QStringList failed;
    for (const auto &[lm, month] : ratings) {
        // Each month has its own try, so one failure does not keep the others from being rated.
        try {
            // The date passed is the last day of the month: 01.02.2024 plus a month minus a day is
            // 29.02.2024.
            dm_Bew::RunBewertung(db_, job_, 0, lm, 1, month.addMonths(1).addDays(-1), nullptr, true);
        } catch (const std::exception &e) {
            kv::fb::Transaction tr(db_, QStringLiteral("UErgGruppe"), QStringLiteral("Speichern.tr"));
            // The message shows the supplier's NUMMER, since lm is only the table's ID.
            Statement st(db_, tr, QStringLiteral("select NUMMER from KV_LIEF_MOLK where ID=:ID"));
            st.param(QStringLiteral("ID")).setInteger(lm);
            failed << QStringLiteral("Lieferant %1, %2: %3")
                          .arg(st.scalar().toString(), month.toString(QStringLiteral("MM/yy")), QString::fromUtf8(e.what()));
        }
    }
    if (failed.isEmpty())
        return {};
    return QStringLiteral("Die Änderungen wurden gespeichert, folgende Monate konnten nicht bewertet werden:\n")
           + failed.join(QLatin1Char('\n'));
}
