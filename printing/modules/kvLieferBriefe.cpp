#include "printing/modules/kvLieferBriefe.h"

#include "database/dm/dm_DB.h"
#include "database/product/kvFieldKeys.h"
#include "database/product/kvListe.h"
#include "database/product/kvTools.h"
#include "platform/core/kv_datetime.h"
#include "platform/core/kv_error.h"
#include "platform/core/kv_format.h"
#include "platform/core/kv_progress.h"
#include "platform/data/kv_memdata.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/report/kv_document.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <algorithm>
#include <functional>
#include <memory>

namespace fb = kv::fb;

namespace kvLieferBriefe {

QString AddressArgument(int dairy, int supplier)
{
    if (dairy <= 0)
        return QStringLiteral("null, null");
    return QString::number(dairy) + QLatin1Char(',') + (supplier > 0 ? QString::number(supplier) : QStringLiteral("null"));
}

QString IBriefCondition(int was, bool supplierChosen)
{
    QStringList parts;
    const bool info = was & 2, notif = was & 4;
    if (notif && !info)
        parts << QStringLiteral("ART<9");
    else if (info && !notif)
        parts << QStringLiteral("ART>8");
    if (supplierChosen)
        parts << QStringLiteral("AKTIV=1");
    return parts.isEmpty() ? QString() : QStringLiteral("where ") + parts.join(QStringLiteral(" and "));
}

QString TypText(int typ)
{
    switch (typ) {
    case 1: return QStringLiteral("Warnbrief");
    case 2: return QStringLiteral("Infobrief");
    case 3: return QStringLiteral("Notif.-brief");
    default: return {};
    }
}

QString InvalidAddressText(int versand, const QString &email, const QString &fax, const QString &faxLabel)
{
    QStringList bad;
    if ((versand & 2) && !email.contains(QLatin1Char('@')))
        bad << QStringLiteral("eMail Adresse");
    if ((versand & 4) && fax.trimmed().isEmpty())
        bad << faxLabel;
    return bad.join(QLatin1Char(','));
}

QString TDueLetter::SortMnrTour() const
{
    auto pad = [](int v) { return QStringLiteral("%1").arg(v, 4, 10, QLatin1Char('0')); };
    return MNummerS + pad(LTour) + pad(LPnrTw) + NummerS;
}

QString TDueLetter::DateText() const
{
    return Datum.toString(Typ > 2 ? QStringLiteral("MM/yyyy") : QStringLiteral("dd.MM.yy"));
}

QString TDueLetter::LineText() const
{
    return kv::Format(QStringLiteral("Lieferant %s/%s, %s:%s-%s"), {MNummerS, NummerS, TypText(Typ), ArtName, DateText()});
}

void SetChosenKinds(fb::Transaction &tr, const std::vector<std::pair<int, int>> &groupKind)
{
    fb::Statement del(dmDB->db, tr, QStringLiteral("delete from KV_TMP_BRIEFAUSW where GRUPPE is not null"));
    del.execute();
    fb::Statement ins(dmDB->db, tr, QStringLiteral("insert into KV_TMP_BRIEFAUSW (GRUPPE, ART) values (:G, :A)"));
    for (const auto &[g, a] : groupKind) {
        ins.param(QStringLiteral("G")).setInteger(g);
        ins.param(QStringLiteral("A")).setInteger(a);
        ins.execute();
    }
}

std::vector<TDueLetter> LoadDueLetters(fb::Transaction &tr, int address, bool isSupplier, const QDate &von, const QDate &bis)
{
    // the events of the information and notification letters (group 2)
    const QHash<int, QString> events = kvFieldKeys::Texts(dmDB->db, tr, QStringLiteral("ART"), QStringLiteral("IBRIEFE"));
    // the sample kinds of the warning letters (group 1), the mean-value kinds
    const QHash<int, QString> kinds = kvFieldKeys::SampleKindTexts(dmDB->db, tr, TKVProbenart::paMittelwert);
    fb::Statement q(dmDB->db, tr,
                    QStringLiteral("select * from KVP_I_OFFENE_LIEF_BRIEFE(:A, :S, :VON, :BIS, 1) "
                                   "order by GRUPPE, ART, M_NUMMER_S, NUMMER_S, DATUM"));
    q.param(QStringLiteral("A")).setInteger(address);
    q.param(QStringLiteral("S")).setInteger(isSupplier ? 1 : 0);
    q.param(QStringLiteral("VON")).setDate(von);
    q.param(QStringLiteral("BIS")).setDate(bis.isValid() ? bis : von);
    q.execute();
    std::vector<TDueLetter> rows;
    auto i = [&q](const char *n) { return q.field(QString::fromLatin1(n)).isNull() ? 0 : q.field(QString::fromLatin1(n)).asInteger(); };
    auto s = [&q](const char *n) { return q.field(QString::fromLatin1(n)).asString().trimmed(); };
    while (q.next()) {
        TDueLetter l;
        l.LiefMolk = i("LIEF_MOLK");
        l.NummerS = s("NUMMER_S");
        l.MNummerS = s("M_NUMMER_S");
        l.Typ = i("TYP");
        l.Gruppe = i("GRUPPE");
        l.Art = i("ART");
        l.Datum = q.field(QStringLiteral("DATUM")).value().toDate();
        l.UErgebnis = i("UERGEBNIS");
        l.Bewertung = i("BEWERTUNG");
        l.Liste = i("LISTE");
        l.Versand = i("VERSAND");
        l.Fax = s("FAX");
        l.EMail = s("EMAIL");
        l.LTour = i("L_TOUR");
        l.LPnrTw = i("L_PNR_TW");
        l.LProbeTour = s("L_PROBE_TOUR");
        l.ArtName = l.Gruppe == 1 ? kinds.value(l.Art) : events.value(l.Art);
        rows.push_back(l);
    }
    return rows;
}

namespace {
// Staged faxes become pages before anything else is said; false when some stay pending.
// Unreadable fax folders count only for a run that staged faxes.
bool convertFaxes(bool faxesSent)
{
    try {
        return dm_Liste::GetListeModule()->NoFaxJobsPending();
    } catch (const std::exception &) {
        return !faxesSent;
    }
}

// A staged fax: the line that names its letter, its page template, and the kinds that went out
// beside it (1 paper, 2 e-mail); the letter's row, what of it is due (not gone out before, or
// sent again now), and the mark its row holds.
struct TFax {
    QString line, pageTemplate;
    int sentBeside = 0;
    int id = 0, open = 0, held = 0;
    bool made = false;
};
using TFaxed = std::vector<TFax>;

// A letter's row and the kinds of it that have not gone out.
using TOpenMarks = std::vector<std::pair<int, int>>;

// The faxes' marks: a fax not made leaves open what it did not send beside.
void markFaxes(TOpenMarks &marks, const TFaxed &faxed)
{
    for (const TFax &f : faxed)
        if (const int left = f.open & ~(f.sentBeside | (f.made ? 4 : 0)); left != f.held)
            marks.push_back({f.id, left});
}

// Written after the letters went out, so that a repetition asked for repeats only what did not go
// out. In a transaction of their own that waits a while for a letter row another workstation holds
// (a result's change updates its letters), and tried once more after a conflict; when they still
// cannot be written, errors says so beside the letters it lists.
void writeOpenMarks(const TOpenMarks &marks, QStringList &errors)
{
    if (marks.empty())
        return;
    fb::TransactionParams waiting;
    waiting.lockTimeout = kMarkLockTimeout;
    QString failure;
    for (int attempt = 0; attempt < 2; ++attempt) {
        fb::Transaction t(dmDB->db, QStringLiteral("kvLieferBriefe"), QStringLiteral("writeOpenMarks"), waiting);
        try {
            fb::Statement u(dmDB->db, t, QStringLiteral("update KV_BRIEF_VERSAND set VERSAND_OFFEN=:O where ID=:ID"));
            for (const auto &[id, open] : marks) {
                if (open)
                    u.param(QStringLiteral("O")).setInteger(open);
                else
                    u.param(QStringLiteral("O")).setNull();
                u.param(QStringLiteral("ID")).setInteger(id);
                u.execute();
            }
            t.commit();
            return;
        } catch (const std::exception &e) {
            t.rollbackIfActive();
            failure = QString::fromUtf8(e.what());
        }
    }
    errors << kv::Format(QStringLiteral("Es konnte nicht gespeichert werden, welche Lieferantenbriefe nicht ausgegeben wurden (%s); eine "
                                        "\"Wiederholung Lieferantenbriefe\" gibt daher alle Briefe des Druckjobs erneut aus."),
                         {failure});
}

QString sentBesideText(int kinds)
{
    QStringList done;
    if (kinds & 1)
        done << QStringLiteral("Brief gedruckt");
    if (kinds & 2)
        done << QStringLiteral("eMail gesendet");
    return done.join(QStringLiteral(" und "));
}

// A staged fax counts as made once its pages exist. One not made is taken back, so that no later
// conversion sends it beside the copy of its repetition, and listed with `notMade`.
// False when some fax stays pending.
bool countFaxes(TRunResult &r, TFaxed &faxed, bool faxesSent, const std::function<QString(const TFax &)> &notMade)
{
    const bool converted = convertFaxes(faxesSent);
    for (TFax &f : faxed) {
        if (QFileInfo::exists(f.pageTemplate)) {
            TdmListe::TakeBackFax(f.pageTemplate);
            r.Errors << notMade(f);
        } else {
            f.made = true;
            ++r.Created;
        }
    }
    return converted;
}

// A run that fails or is cancelled on its way still lists what it could not send: those letters are
// stored as sent, and only a repetition sends them (a fax not made is taken back).
[[noreturn]] void rethrowListing(const QStringList &lines, const QString &done)
{
    const QString listed = lines.isEmpty() ? QString() : QStringLiteral("\n\n") + lines.join(QLatin1Char('\n'));
    try {
        throw;
    } catch (const kv::EAbort &) {
        if (lines.isEmpty())
            throw;
        throw kv::Exception(QStringLiteral("Abgebrochen.") + done + listed);
    } catch (const std::exception &e) {
        throw kv::Exception(QString::fromUtf8(e.what()) + done + listed);
    }
}

// Asked between two letters: the run stops there as if its letters had ended.
bool cancelled(kv::Progress *progress)
{
    if (!progress)
        return false;
    try {
        progress->Cancelled();
        return false;
    } catch (const kv::EAbort &) {
        return true;
    }
}

QString progressText(const TDueLetter &l)
{
    return kv::Format(QStringLiteral("%s %s - Lieferant %s/%s"), {TypText(l.Typ), l.ArtName, l.MNummerS, l.NummerS});
}
} // namespace

TRunResult CreateLetters(fb::Transaction &tr, std::vector<TDueLetter> letters, bool byDairyAndTour, kv::Progress *progress)
{
    if (byDairyAndTour)
        std::stable_sort(letters.begin(), letters.end(),
                         [](const TDueLetter &a, const TDueLetter &b) { return a.SortMnrTour() < b.SortMnrTour(); });
    TRunResult r;
    bool faxes = false;
    // the letters' PDFs share one heap: given back after each, every letter faulted it in afresh
    kv::report::PdfHeap pdfHeap;
    // one module for the run, put back before every letter into the state of a new one (its
    // setters would keep the letter before's dairy, entries and variables); it keeps only what
    // reads the same for every letter: prepared statements, the lists' layouts, keys and texts.
    // Its queries run in the run's transaction, so that the letters are committed in groups.
    // Without waiting: a letter whose result another workstation is changing is refused at once
    // (its row lock, see the letter's day) rather than holding the run until that change ends.
    fb::Transaction store(dmDB->db, QStringLiteral("kvLieferBriefe"), QStringLiteral("CreateLetters.store"),
                          fb::TransactionParams::noWait());
    std::unique_ptr<TdmPR_Lieferant> module;
    // Letters are committed in groups, each group before any of its letters is printed or sent:
    // stored before sent as with one commit per letter, at a fraction of the synchronous writes.
    struct TPending {
        TdmPR_Lieferant::TStoredLetter stored;
        QString line;
    };
    std::vector<TPending> group;
    TFaxed faxed;
    TOpenMarks open;
    // a letter whose paper or e-mail went out lacks only its fax, and is repeated by fax alone
    const auto faxNotMade = [](const TFax &f) {
        if (f.sentBeside)
            return kv::Format(QStringLiteral("%s (Fax nicht ausgegeben, %s: Fax nicht bereitgestellt; bitte mit \"Wiederholung "
                                             "Lieferantenbriefe\", Versandart nur \"Fax\", wiederholen)"),
                              {f.line, sentBesideText(f.sentBeside)});
        return kv::Format(QStringLiteral("%s (nicht ausgegeben: Fax nicht bereitgestellt; bitte mit \"Wiederholung "
                                         "Lieferantenbriefe\" wiederholen)"),
                          {f.line});
    };
    auto outputGroup = [&] {
        if (group.empty())
            return;
        store.commitIfActive();
        std::vector<TPending> committed;
        committed.swap(group);
        for (const TPending &p : committed) {
            QString error, faxTemplate;
            int wentOut = 0;
            if (TdmPR_Lieferant::OutputLetter(p.stored, &error, &faxTemplate, &wentOut)) {
                if (faxTemplate.isEmpty())
                    ++r.Created;
                else
                    faxed.push_back({p.line, faxTemplate, p.stored.David.Versand & 3, p.stored.ID, p.stored.David.Versand & 7});
            } else {
                open.push_back({p.stored.ID, p.stored.David.Versand & 7 & ~wentOut});
                r.Errors << kv::Format(QStringLiteral("%s (nicht ausgegeben: %s; bitte mit \"Wiederholung Lieferantenbriefe\" wiederholen)"),
                                       {p.line, error});
            }
        }
    };
    // what was stored before a failure goes out as it would have one by one; the failed letter itself wrote nothing
    auto outputBeforeFailure = [&] {
        try {
            outputGroup();
        } catch (...) {
            group.clear();
            store.rollbackIfActive();
        }
    };
    if (progress)
        progress->Start(int(letters.size()));
    try {
        for (const TDueLetter &l : letters) {
            // the letters stored before a cancel are committed and go out below like any others
            if (cancelled(progress)) {
                r.Cancelled = true;
                break;
            }
            if (progress) {
                progress->SetText(progressText(l));
                progress->Step();
            }
            if (const QString bad = InvalidAddressText(l.Versand, l.EMail, l.Fax, QStringLiteral("Fax-Nr.")); !bad.isEmpty()) {
                r.Errors << kv::Format(QStringLiteral("%s (ungültige %s)"), {l.LineText(), bad});
                continue;
            }
            if (r.DruckJob == 0) {
                r.DruckJob = kvTools::AppendJob(tr, dmDB->GetAnmeldung(1), true, kv::TDateTime::fromDateTime(QDateTime::currentDateTime()), -1);
                tr.commitRetaining();
            }
            TBriefParameter b;
            b.Gruppe = l.Gruppe;
            b.Art = l.Art;
            b.IstUErgebnis = l.UErgebnis > 0;
            b.Bezug = b.IstUErgebnis ? l.UErgebnis : l.Bewertung;
            b.Datum = l.Datum;
            b.David.Versand = l.Versand;
            b.David.EMail = l.EMail;
            b.David.Fax = l.Fax;
            b.DruckJob = r.DruckJob;
            faxes = faxes || (l.Versand & 4);
            if (!module) {
                module = std::make_unique<TdmPR_Lieferant>();
                module->SetDataModuleTransaction(&store);
            }
            module->ResetForLetter();
            TPending p;
            TdmPR_Lieferant::TLetter made = TdmPR_Lieferant::TLetter::None;
            try {
                made = module->StoreLetter(l.LiefMolk, l.Liste, b, p.stored);
            } catch (const fb::Error &e) {
                // only the refused letter's row is undone; it stays due
                if (!fb::isConflict(e))
                    throw;
                r.Errors << kv::Format(QStringLiteral("%s (nicht erstellt: das Ergebnis wird an einem anderen Arbeitsplatz gerade "
                                                      "geändert; der Brief bleibt fällig)"),
                                       {l.LineText()});
                continue;
            }
            if (made == TdmPR_Lieferant::TLetter::InWork) {
                r.Errors << kv::Format(QStringLiteral("%s (nicht erstellt: Briefe dieser Art werden für den Lieferanten gerade an einem "
                                                      "anderen Arbeitsplatz erstellt)"),
                                       {l.LineText()});
                continue;
            }
            if (made == TdmPR_Lieferant::TLetter::Created) {
                p.line = l.LineText();
                group.push_back(std::move(p));
            }
            if (int(group.size()) >= kLetterGroup)
                outputGroup();
        }
        outputGroup();
    } catch (const std::exception &) {
        outputBeforeFailure();
        countFaxes(r, faxed, faxes, faxNotMade);
        markFaxes(open, faxed);
        writeOpenMarks(open, r.Errors);
        rethrowListing(r.Errors, kv::Format(QStringLiteral("\n\n%d Lieferantenbriefe wurden erstellt."), {r.Created}));
    }
    const bool converted = countFaxes(r, faxed, faxes, faxNotMade);
    markFaxes(open, faxed);
    writeOpenMarks(open, r.Errors);
    if (!converted)
        r.Errors.prepend(dm_Liste::FaxFailureText());
    return r;
}

TRepeatPlan PlanRepeat(fb::Transaction &tr, int druckJob, int kinds)
{
    fb::Statement q(dmDB->db, tr,
                    QStringLiteral("select count(*), sum(iif(bin_and(coalesce(V.VERSAND_OFFEN, 0), :K1) <> 0, 1, 0)) "
                                   "from KV_BRIEF_VERSAND V where V.DRUCKJOB = :J and bin_and(V.VERSAND, :K2) <> 0"));
    q.param(QStringLiteral("J")).setInteger(druckJob);
    q.param(QStringLiteral("K1")).setInteger(kinds & 7);
    q.param(QStringLiteral("K2")).setInteger(kinds & 7);
    q.execute();
    TRepeatPlan p;
    if (q.next()) {
        const int all = q.field(0).isNull() ? 0 : q.field(0).asInteger();
        const int open = q.field(1).isNull() ? 0 : q.field(1).asInteger();
        p.OnlyNotSent = open > 0;
        p.Letters = p.OnlyNotSent ? open : all;
    }
    return p;
}

TRunResult RepeatJob(fb::Transaction &tr, int druckJob, int kinds, kv::Progress *progress)
{
    TRunResult r;
    r.DruckJob = druckJob;
    const bool onlyNotSent = PlanRepeat(tr, druckJob, kinds).OnlyNotSent;
    TOpenMarks marks;
    kv::report::PdfHeap pdfHeap;
    fb::Statement q(dmDB->db, tr,
                    QStringLiteral("SELECT A.LIEF_MOLK, A.NUMMER_S, A.M_NUMMER_S, A.BRIEF_VERSAND, A.BRIEF_NAME, A.TYP, A.GRUPPE, A.ART, "
                                   "A.ART_NAME, A.DATUM, A.UERGEBNIS, A.BEWERTUNG, A.VERSAND, A.DRUCKFORMAT, A.DRUCKJOB, A.FAX, "
                                   "A.EMAIL, B.DRUCK, B.DRUCK_E, B.VERSAND_OFFEN FROM KVP_I_DRUCKJOB_LIEF_BRIEFE(:DRUCKJOB) A "
                                   "left join KV_BRIEF_VERSAND B on A.BRIEF_VERSAND=B.ID order by A.BRIEF_VERSAND"));
    q.param(QStringLiteral("DRUCKJOB")).setInteger(druckJob);
    q.execute();
    TMemData doc;
    doc.AddField(QStringLiteral("DRUCK"), ftBlob);
    doc.AddField(QStringLiteral("DRUCK_E"), ftBlob);
    doc.Open();
    TdmListe *lm = dm_Liste::GetListeModule();
    // a faxed letter is sent once its pages are made
    TFaxed faxed;
    const auto faxNotMade = [](const TFax &f) {
        if (f.sentBeside)
            return kv::Format(QStringLiteral("%s (Fax nicht bereitgestellt; %s)"), {f.line, sentBesideText(f.sentBeside)});
        return kv::Format(QStringLiteral("%s (Fax nicht bereitgestellt)"), {f.line});
    };
    try {
        while (q.next()) {
            // each letter is printed and sent whole, so a cancel leaves nothing half-sent
            if (cancelled(progress)) {
                r.Cancelled = true;
                break;
            }
            if (progress)
                progress->Step();
            const int versand = q.field(QStringLiteral("VERSAND")).isNull() ? 0 : q.field(QStringLiteral("VERSAND")).asInteger();
            const int open = q.field(QStringLiteral("VERSAND_OFFEN")).isNull() ? 0 : q.field(QStringLiteral("VERSAND_OFFEN")).asInteger();
            // after a run that left letters unsent, only those, in what of them did not go out
            const int resend = (onlyNotSent ? open : versand) & kinds & 7;
            if (!resend)
                continue;
            const int id = q.field(QStringLiteral("BRIEF_VERSAND")).asInteger();
            TDueLetter l;
            l.MNummerS = q.field(QStringLiteral("M_NUMMER_S")).asString().trimmed();
            l.NummerS = q.field(QStringLiteral("NUMMER_S")).asString().trimmed();
            l.Typ = q.field(QStringLiteral("TYP")).asInteger();
            l.ArtName = q.field(QStringLiteral("ART_NAME")).asString().trimmed();
            l.Datum = q.field(QStringLiteral("DATUM")).value().toDate();
            // the repetition lists dates in full
            const QString line = kv::Format(QStringLiteral("Lieferant %s/%s, %s:%s-%s"),
                                            {l.MNummerS, l.NummerS, TypText(l.Typ), l.ArtName, l.Datum.toString(QStringLiteral("dd.MM.yyyy"))});
            if (q.field(QStringLiteral("DRUCK")).isNull()) {
                r.Errors << kv::Format(QStringLiteral("%s (Briefinhalt ist gelöscht)"), {line});
                continue;
            }
            TDavidParameter d;
            d.Format = quint8(kvListe::NormDruckformat(q.field(QStringLiteral("DRUCKFORMAT")).isNull() ? 0 : q.field(QStringLiteral("DRUCKFORMAT")).asInteger()));
            d.EMail = q.field(QStringLiteral("EMAIL")).asString().trimmed();
            d.Fax = q.field(QStringLiteral("FAX")).asString().trimmed();
            d.Versand = resend;
            if (const QString bad = InvalidAddressText(d.Versand, d.EMail, d.Fax, QStringLiteral("stFax-Nr.")); !bad.isEmpty()) {
                r.Errors << kv::Format(QStringLiteral("%s (ungültige %s)"), {line, bad});
                continue;
            }
            if (progress)
                progress->SetText(progressText(l));
            d.Name = kv::Format(QStringLiteral("%s_%d"), {q.field(QStringLiteral("BRIEF_NAME")).asString().trimmed(),
                                                          q.field(QStringLiteral("BRIEF_VERSAND")).asInteger()});
            doc.Append();
            doc.FieldByName(QStringLiteral("DRUCK"))->SetValue(q.field(QStringLiteral("DRUCK")).value());
            doc.FieldByName(QStringLiteral("DRUCK_E"))->SetValue(q.field(QStringLiteral("DRUCK_E")).value());
            doc.Post();
            // afterwards the mark says which of the chosen kinds did not go out, also after a
            // repetition of the whole job, whose letters carried no mark
            const int due = open | resend;
            int wentOut = 0;
            try {
                if (d.Versand & 1) {
                    lm->PrintBlob(*doc.FieldByName(QStringLiteral("DRUCK")), 3);
                    wentOut = 1;
                }
                // the fax or e-mail sent again is the one sent first: the electronic rendering where there is one
                QString pageTemplate;
                if (d.Versand & 6) {
                    const TField *e = doc.FieldByName(QStringLiteral("DRUCK_E"));
                    pageTemplate = TdmPR_Lieferant::SendKinds(e->IsNull() ? *doc.FieldByName(QStringLiteral("DRUCK")) : *e, d, wentOut);
                }
                if (pageTemplate.isEmpty()) {
                    ++r.Created;
                    if ((due & ~d.Versand) != open)
                        marks.push_back({id, due & ~d.Versand});
                } else {
                    faxed.push_back({line, pageTemplate, d.Versand & 3, id, due, open});
                }
            } catch (const kv::EAbort &) {
                throw;
            } catch (const std::exception &e) {
                // a document that cannot be read (damaged, of a former installation) is named, the run goes on
                r.Errors << kv::Format(QStringLiteral("%s (%s)"), {line, QString::fromUtf8(e.what())});
                if ((due & ~wentOut) != open)
                    marks.push_back({id, due & ~wentOut});
            }
            doc.Delete();
        }
    } catch (const std::exception &) {
        // the faxes staged before a failure go out now or are taken back, never later beside a
        // repetition's copy
        if (!faxed.empty()) {
            try {
                countFaxes(r, faxed, true, faxNotMade);
            } catch (const std::exception &) {
            }
        }
        markFaxes(marks, faxed);
        writeOpenMarks(marks, r.Errors);
        rethrowListing(r.Errors, QString());
    }
    if (kinds & 4 && !countFaxes(r, faxed, !faxed.empty(), faxNotMade) && !faxed.empty())
        r.Errors.prepend(dm_Liste::FaxFailureText());
    markFaxes(marks, faxed);
    writeOpenMarks(marks, r.Errors);
    return r;
}

} // namespace kvLieferBriefe
