/*
 * Rates a dairy's memberships, or a single one, for a month and stores the rows in KV_BEWERTUNG
 * with links to the results used. RunBewertung creates a TdmBew, whose Bewerten does the run in
 * one transaction: it checks the rules, bulk-loads settings, stored rows and results, then takes
 * the memberships in ID order. SetLiefMolk selects a membership's rules; RateMembership keeps,
 * deletes or writes its row. The maps filled by LoadRunRows mirror stored rows and change with
 * them. An exception rolls the whole run back.
 */
#include "lab/rating/dm_Bew.h"

#include "database/dm/dm_DB.h"
#include "database/product/kvConstPWert.h"
#include "database/product/kvConstSchluessel.h"
#include "foundation/kvException.h"
#include "platform/core/kv_eventpump.h"
#include "platform/core/kv_progress.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"

#include <QStringList>

using kv::fb::Statement;
using namespace kvBewEngine;

namespace {

// Rating rows are found by equality on the first of the month, so a date such as 17.03. has to
// become 01.03. before it is used as a month.
QDate firstOfMonth(const QDate &d) { return QDate(d.year(), d.month(), 1); }

// Keeps NULL apart from 0: a stored state that is missing must not come back as state 0 when the
// row is written again.
std::optional<int> optInt(const kv::fb::Field &f)
{
    if (f.isNull())
        return std::nullopt;
    return f.asInteger();
}

QDate optDate(const kv::fb::Field &f) { return f.isNull() ? QDate() : f.asDate(); }

void setOpt(kv::fb::Param &p, const std::optional<int> &v)
{
    if (v)
        p.setInteger(*v);
    else
        p.setNull();
}

} // namespace

namespace dm_Bew {

int PWertAtPos(int pos) { return kvBewEngine::PWertAtPos(pos); }
int PosOfPWert(int kind) { return kvBewEngine::PosOfPWert(kind); }
bool AnyAbove(const std::vector<double> &values, double limit) { return kvBewEngine::AnyAbove(values, limit); }

// The TdmBew lives for one run, so its transaction, rule cache and loaded rows are gone when the
// count is returned.
int RunBewertung(kv::fb::Database &db, int job, int dairy, int membership, int status, const QDate &month,
                 kv::Progress *progress, bool force, const QDate &today)
{
    TdmBew dm(db, job, today);
    return dm.Bewerten(dairy, membership, force, progress, status, month);
}

// Takes database, login number and current date from the central data module, which must exist by
// then.
int RunBewertung(int dairy, int membership, int status, const QDate &month, kv::Progress *progress, bool force)
{
    return RunBewertung(dmDB->db, dmDB->GetAnmeldung(1), dairy, membership, status, month, progress, force,
                        dmDB->Today());
}

// Returns the message for the first obstacle found, or an empty string when the rating can run.
// The checks build on one another: the laboratory has a state, the state has rules, no rule names
// a mean that cannot be computed, and at least one rule has a usable mean.
QString FehlendeBewertungsregeln(kv::fb::Transaction &tr)
{
    Statement land(tr.database(), tr, QStringLiteral("select A.LAND from KV_LABOR L join KV_ADRESSE A on A.ID=L.ID where L.ID=1"));
    const QVariant l = land.scalar();
    land.close();
    if (l.isNull() || l.toInt() == 0)
        return QStringLiteral("Für das Labor ist kein Bundesland eingestellt: ohne die Regeln des Bundeslands wird "
                              "nicht bewertet.\nDas Bundesland wird unter Organisation > Einstellungen, Seite \"Labor\", "
                              "gewählt; die Liste der Bundesländer füllt Organisation > \"Gemeindeverzeichnis importieren\".");
    Statement rules(tr.database(), tr,
                    QStringLiteral("select count(*) from KV_BLAND B join KV_BLAND_MW M on M.BLAND=B.ID where B.LAND=:LAND"));
    rules.param(QStringLiteral("LAND")).setInteger(l.toInt());
    const int count = rules.scalar().toInt();
    rules.close();
    if (count == 0)
        return QStringLiteral("Für das Bundesland des Labors sind keine Bewertungsregeln (Mittelwerte) eingestellt: "
                              "es wird nicht bewertet.\nDie Regeln werden unter Organisation > Einstellungen, Seite "
                              "\"Bundesland\", eingetragen.");
    // Looks the name up when a message needs it, so a run without obstacles does not pay for the
    // query. A state with key 9 and name N reads "N (9)"; without a name it is just "9".
    auto landText = [&] {
        Statement name(tr.database(), tr,
                       QStringLiteral("select NAME from KVP_I_GEMEINDESCHL(1, null, null, null, null, null, null, null, null) "
                                      "where LAND=:LAND"));
        name.param(QStringLiteral("LAND")).setInteger(l.toInt());
        const QString land = name.scalar().toString();
        return land.isEmpty() ? QString::number(l.toInt()) : QStringLiteral("%1 (%2)").arg(land).arg(l.toInt());
    };
    // A mean kind that names a mean the rating cannot compute would rate every supplier with the
    // mean 0. None at all (empty or 0) leaves that kind unrated, as a kind without rule does: a
    // laboratory that measures lactose leaves the fat-free dry matter without mean kind.
    Statement kinds(tr.database(), tr,
                    QStringLiteral("select M.ART, M.MW from KV_BLAND B join KV_BLAND_MW M on M.BLAND=B.ID "
                                   "where B.LAND=:LAND order by M.ART"));
    kinds.param(QStringLiteral("LAND")).setInteger(l.toInt());
    kinds.execute();
    int withMean = 0;
    while (kinds.next()) {
        const int art = kinds.field(0).asInteger();
        const int mw = kinds.field(1).isNull() ? 0 : kinds.field(1).asInteger();
        // Skipped rules do not count towards withMean, so a state whose rules are all of this sort
        // ends in the message after the loop.
        if (!kvBewEngine::KindHasMean(art) || mw == 0)
            continue;
        ++withMean;
        if (kvConstSchluessel::MittelwertartRechnet(mw))
            continue;
        // The first such kind ends the check; with the order by ART it is the one with the lowest
        // kind number.
        return QStringLiteral("Für das Bundesland %1 ist für %2 die Mittelwertart \"%3\" eingestellt: sie ergibt keinen "
                              "Mittelwert, es wird nicht bewertet.\nDie Mittelwertart (\"R\", \"A\" oder \"GE\") wird "
                              "unter Organisation > Einstellungen, Seite \"Bundesland\", gewählt.")
            .arg(landText(), kvConstPWert::PWertText(art, false), kvConstSchluessel::MittelwertartText(mw));
    }
    // rules that all lack a mean kind (or give one only to a kind that has no mean) rate nobody, as
    // no rules do
    if (withMean == 0)
        return QStringLiteral("Für das Bundesland %1 ist bei keiner Bewertungsregel eine Mittelwertart eingestellt: es wird "
                              "nicht bewertet.\nDie Mittelwertart (\"R\", \"A\" oder \"GE\") wird unter Organisation > "
                              "Einstellungen, Seite \"Bundesland\", gewählt.")
            .arg(landText());
    return {};
}

QString FehlendesSperrdatumText(const QDate &month)
{
    return QStringLiteral("Für Bewertungsmonat %1 fehlt im Liefersperrplan das Sperrdatum!\nDas Sperrdatum wird unter "
                          "Organisation > Einstellungen, Seite \"Bundesland\", Reiter \"Liefersperre\", eingetragen.")
        .arg(month.toString(QStringLiteral("MM/yy")));
}

// The month must be the first of a month, as it is compared for equality. The condition on
// BEW_MONAT also drops the rows the outer joins would fill with NULL, so a month that is not in
// the plan gives no row. Both that and a NULL date return an invalid QDate.
QDate GetSperrdatum(kv::fb::Transaction &tr, const QDate &month)
{
    Statement q(tr.database(), tr,
                QStringLiteral("select LIEFERSPERRE from KV_LABOR l left join KV_ADRESSE a on l.ID=a.ID "
                               "left join KV_BLAND b on A.Land=b.LAND left join KV_BLAND_LSPERRE m on b.ID=m.BLAND "
                               "where m.BEW_MONAT=:MONAT"));
    q.param(QStringLiteral("MONAT")).setDate(month);
    q.execute();
    QDate d;
    if (q.next() && !q.field(0).isNull())
        d = q.field(0).asDate();
    q.close();
    return d;
}

// Passes the two states to the stop plan as one flag number: 32 when nzz is a stop state, 64 when
// nkz is, 96 when both are. The procedure is called with 0 too, when neither state is a stop.
void UpdateLieferSperre(kv::fb::Transaction &tr, int membership, const QDate &month, const QDate &sperrdatum,
                        std::optional<int> nzz, std::optional<int> nkz, int job)
{
    int flags = 0;
    if (nzz && kvConstSchluessel::IsLiefersperre(*nzz))
        flags += 32;
    if (nkz && kvConstSchluessel::IsLiefersperre(*nkz))
        flags += 64;
    Statement q(tr.database(), tr,
                QStringLiteral("execute procedure KVP_UPD_LSPERRE(:LIEF_MOLK, :MONAT, :SPERRE, :ART, :JOB)"));
    q.param(QStringLiteral("LIEF_MOLK")).setInteger(membership);
    q.param(QStringLiteral("MONAT")).setDate(month);
    // a month without a stop date enters no stop (rather than one dated 30.12.1899)
    if (sperrdatum.isValid())
        q.param(QStringLiteral("SPERRE")).setDate(sperrdatum);
    else
        q.param(QStringLiteral("SPERRE")).setNull();
    q.param(QStringLiteral("ART")).setInteger(flags);
    q.param(QStringLiteral("JOB")).setInteger(job);
    q.execute();
    q.close();
}

} // namespace dm_Bew

// The statements of a run, prepared once and executed per membership (or per membership with
// stop-plan rows). Everything else a run needs of a membership is read for all of them at once.
struct TdmBew::TStatements {
    // The statements are bound to tr, so they have to be destroyed before it is committed or
    // rolled back; Bewerten resets q_ first on both paths.
    TStatements(kv::fb::Database &db, kv::fb::Transaction &tr)
        : findLSperre(db, tr, QStringLiteral("select SPERRE, FREIGABE from KVP_I_LIEFERANT_LSPERRE(:LIEF_MOLK)")),
          findFreigabe(db, tr, QStringLiteral("Select IS_MON_WIEDERZUL, PART from KVP_TEST_WIEDERZULASSUNG(:LIEF_MOLK,:DATUM)")),
          freigaben(db, tr, QStringLiteral("select PART,FREIGABE from KV_LIEF_SPERRE where LIEF_MOLK=:LIEF_MOLK and "
                                           "FREIGABE between :VON and :BIS order by LIEF_MOLK, Freigabe desc")),
          delBew(db, tr, QStringLiteral("delete from KV_BEWERTUNG where ID=:ID")),
          insBew(db, tr, bewSql(true)), updBew(db, tr, bewSql(false)),
          setStates(db, tr, QStringLiteral("update KV_BEWERTUNG set N_ZZ=:N_ZZ, N_KZ=:N_KZ, JOB=:JOB where ID=:ID")),
          insStates(db, tr, QStringLiteral("insert into KV_BEWERTUNG(ID,LIEF_MOLK,BDATUM,N_ZZ,N_KZ,JOB) "
                                           "values(gen_id(KV_BEWERTUNG,1),:LIEF_MOLK,:BDATUM,:N_ZZ,:N_KZ,:JOB) returning ID")),
          insProbe(db, tr, QStringLiteral("insert into KV_BEW_PROBE(ID, BEWERTUNG, UERGEBNIS, AART, JOB) "
                                          "values(gen_id(KV_BEW_PROBE, 1), :BEWERTUNG, :UERGEBNIS, :AART, :JOB)")),
          updProbe(db, tr, QStringLiteral("update KV_BEW_PROBE set AART=:AART, JOB=:JOB where ID=:ID")),
          delProbe(db, tr, QStringLiteral("delete from KV_BEW_PROBE where ID=:ID")),
          delProben(db, tr, QStringLiteral("delete from KV_BEW_PROBE where BEWERTUNG=:ID"))
    {
    }
    // Builds the insert and the update from one column list, so that WriteRow can set the same
    // parameter names on either. For columns A and B the insert gets "A,B" and ":A,:B" (the first
    // colon stands in the template, the rest come from the separator), the update "A=:A,B=:B". A
    // new column belongs in this list and in WriteRow.
    static QString bewSql(bool insert)
    {
        QStringList cols;
        for (int c = 0; c < mcCount; ++c)
            cols << QLatin1String(MeanColumnName(c));
        cols << QStringLiteral("GT_KLASSE") << QStringLiteral("BEZ_KLASSE") << QStringLiteral("S_KLASSE")
             << QStringLiteral("ZZ_ABZUG") << QStringLiteral("N_ZZ") << QStringLiteral("N_KZ")
             << QStringLiteral("BEW_STATUS") << QStringLiteral("JOB");
        if (insert)
            return QStringLiteral("insert into KV_BEWERTUNG(ID,LIEF_MOLK,BDATUM,%1) values(gen_id(KV_BEWERTUNG,1),:LIEF_MOLK,:BDATUM,:%2) returning ID")
                .arg(cols.join(QLatin1Char(',')), cols.join(QStringLiteral(",:")));
        QStringList sets;
        for (const QString &c : cols)
            sets << c + QStringLiteral("=:") + c;
        return QStringLiteral("update KV_BEWERTUNG set %1 where ID=:ID").arg(sets.join(QLatin1Char(',')));
    }
    Statement findLSperre, findFreigabe, freigaben, delBew, insBew, updBew, setStates, insStates, insProbe, updProbe,
        delProbe, delProben;
};

// Creates the transaction without starting it; Bewerten does that, and the loading methods rely on
// it being active.
TdmBew::TdmBew(kv::fb::Database &db, int job, const QDate &today)
    : db_(db), tr_(std::make_unique<kv::fb::Transaction>(db, this, QStringLiteral("tr"))), job_(job), today_(today)
{
}

TdmBew::~TdmBew()
{
    // Statements go before their transaction. One that is still open here is rolled back, so an
    // unfinished run leaves no rows behind.
    q_.reset();
    if (tr_->active())
        tr_->rollback();
}

void TdmBew::SetMonat(const QDate &month)
{
    // The stop date is read again only when the month changes. It belongs to monat_, so the month
    // must be changed through this method and with the transaction started.
    if (month != monat_) {
        monat_ = month;
        sperrdatum_ = dm_Bew::GetSperrdatum(*tr_, month);
    }
}

void TdmBew::LoadLandSettings()
{
    // Starts from defaults so that kinds without a rule keep no settings from an earlier load. The
    // query gives one row per kind, with the laboratory's own values repeated on each.
    landSettings_ = TSettings();
    landSettings_.GK2 = 0;
    Statement q(db_, *tr_,
                QStringLiteral("SELECT L.GK1_KZ, L.GK2_KZ, L.ZZ_Noti, L.KZ_Noti, M.* from KV_LABOR L "
                               "join KV_ADRESSE A on A.ID=L.ID join KV_BLAND B on B.LAND=A.LAND "
                               "join KV_BLAND_MW M on M.BLAND=B.ID where L.ID=:ID order by l.ID"));
    q.param(QStringLiteral("ID")).setInteger(1);
    q.execute();
    while (q.next()) {
        // Positions run from 1 to PosCount; 0 means that the rating has no place for this kind,
        // and the rule is passed over.
        const int pos = PosOfPWert(q.field(QStringLiteral("ART")).asInteger());
        if (pos == 0)
            continue;
        auto i = [&](const char *n) { const auto f = q.field(QLatin1String(n)); return f.isNull() ? 0 : f.asInteger(); };
        auto d = [&](const char *n) { const auto f = q.field(QLatin1String(n)); return f.isNull() ? 0.0 : f.asDouble(); };
        TPosSettings &s = landSettings_.Pos[pos];
        s.Mw = i("MW");
        s.AnzProben = i("ANZ_PROBEN");
        // Both month counts start equal. SklMon may later be replaced by a supplier rule, while
        // AnzMon keeps the state's value.
        s.AnzMon = s.SklMon = i("ANZ_MON");
        s.Besserstellung = i("BESSERSTELLUNG") == 1;
        s.MaaMin = d("MAA_MIN");
        s.MaaMax = d("MAA_MAX");
        landSettings_.GK1 = i("GK1_KZ");
        landSettings_.GK2 = i("GK2_KZ");
        // A GK2 of NULL or 0 is turned into 9999 here, so the engine does not see 0 once a rule
        // row has been read.
        if (landSettings_.GK2 == 0)
            landSettings_.GK2 = 9999;
        landSettings_.ZZNoti = i("ZZ_NOTI");
        landSettings_.KZNoti = i("KZ_NOTI");
    }
    q.close();
    // settings_ is the working copy that changes with the supplier; landSettings_ stays as read
    // and serves to reset it.
    settings_ = landSettings_;
}

// Fills one of two rule lists. For a supplier, id is the membership ID and the procedure finds the
// rules; otherwise id is a dairy, whose rules are read from the tables. Only the supplier case
// touches settings_, so it needs LoadLandSettings to have run.
void TdmBew::LoadSKlRegeln(int id, bool supplier)
{
    TARecSKl &set = supplier ? supplierRules_ : laborRules_;
    set.clear();
    std::unique_ptr<Statement> q;
    if (supplier) {
        q = std::make_unique<Statement>(db_, *tr_, QStringLiteral("select * from KVP_I_LIEF_SKL(:ID)"));
    } else {
        // A dairy may have several rule sets; the one with the lowest ID counts. Without a set the
        // ID becomes 0.
        Statement m(db_, *tr_, QStringLiteral("select min(ID) from KV_MOLK_SKL where MOLKEREI=:M"));
        m.param(QStringLiteral("M")).setInteger(id);
        const QVariant v = m.scalar();
        id = v.isNull() ? 0 : v.toInt();
        q = std::make_unique<Statement>(db_, *tr_, QStringLiteral("select * from KV_MOLK_SKL_ART where MOLK_SKL=:ID order by ART"));
    }
    q->param(QStringLiteral("ID")).setInteger(id);
    q->execute();
    // Goes back to the state's month counts first. If the state has 2 months and the last
    // supplier's rule had set 3, a supplier without such a rule would otherwise be rated with 3.
    if (supplier)
        for (int p = 1; p <= PosCount; ++p)
            settings_.Pos[p].SklMon = landSettings_.Pos[p].AnzMon;
    while (q->next()) {
        TSKlRegel r;
        const auto art = q->field(QStringLiteral("ART"));
        r.Art = art.isNull() ? 0 : kvConstPWert::ValidPWert(art.asInteger());
        if (r.Art != 0) {
            // Reads a condition as operator and limit. A NULL limit means there is no condition:
            // both targets stay as they are and the result is false. Limits are kept as integers
            // with four decimals, so 3.5 becomes 35000 and comparisons do not suffer from binary
            // fractions.
            auto rule = [&](const char *opName, const char *limitName, int &op, int64_t &limit) {
                const auto l = q->field(QLatin1String(limitName));
                if (l.isNull())
                    return false;
                const auto o = q->field(QLatin1String(opName));
                op = kvConstSchluessel::ValidOperator(o.isNull() ? 0 : o.asInteger());
                limit = l.asScaled(4);
                return true;
            };
            auto small = [&](const char *n) { const auto f = q->field(QLatin1String(n)); return f.isNull() ? 0 : f.asInteger(); };
            rule("AMW_VBED", "AMW_VWERT", r.AmwOp, r.Amw);
            // The number of months has a meaning only together with a limit for this mean, so it
            // is not read without one.
            if (rule("MMW_VBED", "MMW_VWERT", r.MmwOp, r.Mmw))
                r.MmwMon = small("MMW_ANZ_MON");
            rule("AEW_VBED", "AEW_VWERT", r.AewOp, r.Aew);
            rule("VEW_VBED", "VEW_VWERT", r.VewOp, r.Vew);
            r.VerglMw = kvConstSchluessel::ValidVerknuepfung(small("VERGL_MW"));
            r.VerglEw = kvConstSchluessel::ValidVerknuepfung(small("VERGL_EW"));
            r.VerglMwEw = kvConstSchluessel::ValidVerknuepfung(small("VERGL_MW_EW"));
            // A supplier rule with its own month count overrides the state's for that kind. If
            // several rules name the same kind, the last one read wins.
            if (supplier && r.MmwMon > 0 && PosOfPWert(r.Art) > 0)
                settings_.Pos[PosOfPWert(r.Art)].SklMon = r.MmwMon;
        }
        // A row with a missing or unknown kind is kept too, with kind 0 and its conditions not
        // filled in.
        set.push_back(r);
    }
    q->close();
}

void TdmBew::SetMolkerei(int dairy)
{
    // Memberships of the same dairy follow one another in most runs of a single dairy, so the two
    // switches are read only when the dairy changes. A NULL or missing switch counts as off.
    if (dairy == molkerei_)
        return;
    molkerei_ = dairy;
    Statement a(db_, *tr_, QStringLiteral("select BKLASSE_BESSERST_EWERTE from KV_MOLKEREI where ID=:ID"));
    a.param(QStringLiteral("ID")).setInteger(dairy);
    besserstEwerte_ = a.scalar().toInt() == 1;
    Statement b(db_, *tr_, QStringLiteral("select M_MW_NACH_SPERRE from KVP_I_BLAND_EINST(:LABOR, :ID)"));
    b.param(QStringLiteral("LABOR")).setInteger(1);
    b.param(QStringLiteral("ID")).setInteger(dairy);
    // LoadFreigaben looks for readmission dates only when this switch is on.
    nachSperre_ = b.scalar().toInt() == 1;
}

void TdmBew::SetLiefMolk(const TMember &member)
{
    if (member.Id == liefMolk_)
        return;
    // The dairy comes first, so its switches are in place for the membership about to be rated.
    SetMolkerei(member.Molkerei);
    liefMolk_ = member.Id;
    // The supplier rules depend only on the dairy and the supplier's own S-class: loaded once per
    // distinct pair through the procedure, then reused.
    const auto key = std::make_tuple(member.Molkerei, member.HasSupplier, member.SKlasse);
    // HasSupplier is part of the key because a missing supplier and a supplier without S-class
    // both have an empty SKlasse. Two members of dairy 3 with S-class 2 share one entry; the
    // second one causes no query.
    auto it = supplierRuleSets_.find(key);
    if (it == supplierRuleSets_.end()) {
        LoadSKlRegeln(member.Id, true);
        // LoadSKlRegeln leaves its result in two places, the rule list and the SklMon values in
        // settings_. Both go into the cache, or a later hit would combine these rules with another
        // supplier's month counts.
        TSupplierRules r;
        r.Rules = supplierRules_;
        for (int p = 1; p <= PosCount; ++p)
            r.SklMon[p] = settings_.Pos[p].SklMon;
        it = supplierRuleSets_.emplace(key, std::move(r)).first;
    }
    // Done after a load as well as after a hit, so both ways leave the same state for
    // RateMembership.
    supplierRules_ = it->second.Rules;
    for (int p = 1; p <= PosCount; ++p)
        settings_.Pos[p].SklMon = it->second.SklMon[p];
}

// The rating rows of the month and the month before, the links of the month's rows and the
// memberships with stop-plan rows, each in one query over the run's memberships.
void TdmBew::LoadRunRows(const QString &scope, int scopeId)
{
    // Cleared first, so that a second run on the same object does not see rows of another month or
    // scope.
    monthRows_.clear();
    prevStates_.clear();
    links_.clear();
    withStops_.clear();
    {
        // scope is one of two fixed conditions chosen in Bewerten; the ID itself is bound as a
        // parameter.
        Statement q(db_, *tr_, QStringLiteral("select B.LIEF_MOLK, B.BDATUM, B.ID, B.BEW_STATUS, B.N_ZZ, B.N_KZ from KV_BEWERTUNG B "
                                              "join KV_LIEF_MOLK L on L.ID=B.LIEF_MOLK where %1 and B.BDATUM in (:D1, :D2)").arg(scope));
        q.param(QStringLiteral("SCOPE")).setInteger(scopeId);
        q.param(QStringLiteral("D1")).setDate(monat_);
        q.param(QStringLiteral("D2")).setDate(monat_.addMonths(-1));
        q.execute();
        while (q.next()) {
            const int lm = q.field(0).asInteger();
            // One query serves two months. For a run of 01.03. the rows of 01.03. go to
            // monthRows_, those of 01.02. to prevStates_, where the two states are all that is
            // needed.
            if (q.field(1).asDate() == monat_) {
                TLoadedRow &r = monthRows_[lm];
                r.id = q.field(2).asInteger();
                r.status = optInt(q.field(3));
                r.nzz = optInt(q.field(4));
                r.nkz = optInt(q.field(5));
            } else {
                prevStates_[lm] = {optInt(q.field(4)), optInt(q.field(5))};
            }
        }
    }
    {
        // outer joins: the memberships and their month lead, whatever the statistics; else the
        // links of every month may be read to find this month's
        Statement q(db_, *tr_, QStringLiteral("select P.BEWERTUNG, P.UERGEBNIS, P.ID, P.AART from KV_LIEF_MOLK L "
                                              "join KV_BEWERTUNG B on B.LIEF_MOLK=L.ID left join KV_BEW_PROBE P on P.BEWERTUNG=B.ID "
                                              "where %1 and B.BDATUM=:D1 and P.ID is not null").arg(scope));
        q.param(QStringLiteral("SCOPE")).setInteger(scopeId);
        q.param(QStringLiteral("D1")).setDate(monat_);
        q.execute();
        // Grouped by the ID of the rating row, not by membership, because WriteLinks and the
        // delete steps know that ID. A NULL mask is taken as 0, so it differs from any mask that
        // WriteLinks stores.
        while (q.next())
            links_[q.field(0).asInteger()].push_back({q.field(1).asInteger(), q.field(2).asInteger(),
                                                      q.field(3).isNull() ? 0 : q.field(3).asBigInt()});
    }
    {
        // Memberships that are not in this set skip the stop-plan queries later, which saves
        // several statements per membership in a dairy-wide run.
        Statement q(db_, *tr_, QStringLiteral("select distinct S.LIEF_MOLK from KV_LIEF_SPERRE S "
                                              "join KV_LIEF_MOLK L on L.ID=S.LIEF_MOLK where %1").arg(scope));
        q.param(QStringLiteral("SCOPE")).setInteger(scopeId);
        q.execute();
        while (q.next())
            withStops_.insert(q.field(0).asInteger());
    }
}

void TdmBew::LoadFreigaben(const QDate &from, const QDate &to)
{
    // Reset before the early return, or the dates of the membership rated before would be used for
    // this one.
    r5_ = r6_ = QDate();
    if (!nachSperre_ || !withStops_.count(liefMolk_))
        return;
    Statement &q = q_->freigaben;
    q.param(QStringLiteral("LIEF_MOLK")).setInteger(liefMolk_);
    q.param(QStringLiteral("VON")).setDate(from);
    q.param(QStringLiteral("BIS")).setDate(to);
    q.execute();
    // Rows come newest first, so the first match for each part is its latest readmission in the
    // window. One row whose mask has both parts sets both dates; a part without a match keeps an
    // invalid date, for "no readmission".
    while (q.next()) {
        const int64_t part = q.field(0).isNull() ? 0 : q.field(0).asBigInt();
        const QDate f = q.field(1).asDate();
        if (!r5_.isValid() && MaskContains(part, 5))
            r5_ = f;
        if (!r6_.isValid() && MaskContains(part, 6))
            r6_ = f;
    }
    q.close();
}

// Reads the membership's stop and release dates and leaves the decision to the engine. Without
// stop-plan rows the query is skipped and both dates go in invalid. The database is asked on each
// call, because BeforePost may have entered a stop in the meantime.
bool TdmBew::InLiefersperre(bool fromNextMonth)
{
    QDate sperre, freigabe;
    if (withStops_.count(liefMolk_)) {
        Statement &q = q_->findLSperre;
        q.param(QStringLiteral("LIEF_MOLK")).setInteger(liefMolk_);
        q.execute();
        if (q.next()) {
            sperre = optDate(q.field(0));
            freigabe = optDate(q.field(1));
        }
        q.close();
    }
    return kvBewEngine::InLiefersperre(monat_, sperre, freigabe, fromNextMonth);
}

void TdmBew::PrevStates(std::optional<int> &nzz, std::optional<int> &nkz)
{
    // Without a row for the month before, both states are empty, which is not the same as a stored
    // 0.
    const auto it = prevStates_.find(liefMolk_);
    nzz = it == prevStates_.end() ? std::nullopt : it->second.first;
    nkz = it == prevStates_.end() ? std::nullopt : it->second.second;
}

// To be called before a rating row is written. Only status 2 touches the stop plan; a preliminary
// rating leaves it alone.
void TdmBew::BeforePost(int bewStatus, std::optional<int> nzz, std::optional<int> nkz)
{
    if (bewStatus == 2) {
        dm_Bew::UpdateLieferSperre(*tr_, liefMolk_, monat_, sperrdatum_, nzz, nkz, job_);
        // The procedure may have added a first row for this membership. Without this entry a later
        // InLiefersperre in the same run would skip its query and miss it.
        withStops_.insert(liefMolk_);
    }
}

// Writes the whole row: means and classes (nullopt: NULL), states and status; its ID.
int TdmBew::WriteRow(const TMonthRow *row, std::optional<int> nzz, std::optional<int> nkz, std::optional<int> status)
{
    // An ID in the loaded row decides between update and insert. The lookup creates an empty entry
    // for a new membership, which is filled in below. A null row writes NULL to the means and
    // classes, so that just states, status and job remain.
    TLoadedRow &loaded = monthRows_[liefMolk_];
    Statement &q = loaded.id ? q_->updBew : q_->insBew;
    for (int c = 0; c < mcCount; ++c) {
        kv::fb::Param &p = q.param(QLatin1String(MeanColumnName(c)));
        // Means are stored with four decimals: 3.71456 becomes 37145.6, is rounded to 37146 and
        // stored as 3.7146.
        if (row && row->Means[c])
            p.setScaled(kvBewEngine::Round(*row->Means[c] * 10000), 4);
        else
            p.setNull();
    }
    setOpt(q.param(QStringLiteral("GT_KLASSE")), row ? row->GtKlasse : std::nullopt);
    setOpt(q.param(QStringLiteral("BEZ_KLASSE")), row ? row->BezKlasse : std::nullopt);
    setOpt(q.param(QStringLiteral("S_KLASSE")), row ? row->SKlasse : std::nullopt);
    setOpt(q.param(QStringLiteral("ZZ_ABZUG")), row ? std::optional<int>(row->ZZAbzug) : std::nullopt);
    setOpt(q.param(QStringLiteral("N_ZZ")), nzz);
    setOpt(q.param(QStringLiteral("N_KZ")), nkz);
    setOpt(q.param(QStringLiteral("BEW_STATUS")), status);
    q.param(QStringLiteral("JOB")).setInteger(job_);
    // The update finds its row by ID, while the insert needs membership and month and returns the
    // new ID. These parameters exist in one of the two statements each.
    if (loaded.id) {
        q.param(QStringLiteral("ID")).setInteger(*loaded.id);
        q.execute();
    } else {
        q.param(QStringLiteral("LIEF_MOLK")).setInteger(liefMolk_);
        q.param(QStringLiteral("BDATUM")).setDate(monat_);
        q.execute();
        if (q.next())
            loaded.id = q.field(0).asInteger();
    }
    q.close();
    // The loaded row follows the database, so a later step for this membership sees what was just
    // written.
    loaded.status = status;
    loaded.nzz = nzz;
    loaded.nkz = nkz;
    return loaded.id.value_or(0);
}

void TdmBew::DeleteRow()
{
    // A membership without a stored row is normal here, also one whose entry was created by a
    // lookup and has no ID.
    const auto it = monthRows_.find(liefMolk_);
    if (it == monthRows_.end() || !it->second.id)
        return;
    // the links go with the row
    Statement &d = q_->delBew;
    d.param(QStringLiteral("ID")).setInteger(*it->second.id);
    d.execute();
    d.close();
    // The links are erased before the row's entry, since the ID is read from that entry.
    links_.erase(*it->second.id);
    monthRows_.erase(it);
}

// Enters a readmission in the month's row and returns the mask of the readmitted parts, 0 when
// there is none. The mask comes back even when an imported row is left alone, because the caller
// passes it on to the rating.
int64_t TdmBew::SetWiederzulassung(bool overwriteImported)
{
    if (!withStops_.count(liefMolk_))
        return 0;
    Statement &f = q_->findFreigabe;
    f.param(QStringLiteral("LIEF_MOLK")).setInteger(liefMolk_);
    f.param(QStringLiteral("DATUM")).setDate(monat_);
    f.execute();
    int64_t mask = 0;
    if (f.next() && !f.field(0).isNull() && f.field(0).asInteger() == 1)
        mask = f.field(1).isNull() ? 0 : f.field(1).asBigInt();
    f.close();
    if (mask == 0)
        return 0;
    TLoadedRow &row = monthRows_[liefMolk_];
    // An imported row has status 4 and keeps its states unless the caller allows the change. A row
    // that does not exist yet is created.
    if (overwriteImported || !row.id || row.status.value_or(0) != 4) {
        std::optional<int> pz, pk;
        PrevStates(pz, pk);
        // A readmitted part gets state 13; the other is carried forward from the month before.
        // With a mask that holds part 5 alone, nzz becomes 13 and nkz follows from its previous
        // state.
        const int nzz = MaskContains(mask, 5) ? 13 : NotifFortschreiben(pz);
        const int nkz = MaskContains(mask, 6) ? 13 : NotifFortschreiben(pk);
        BeforePost(row.status.value_or(0), nzz, nkz);
        // Both statements set just the states and the job. Means, classes and status of an
        // existing row stay; a new row has none until WriteRow fills it.
        Statement &u = row.id ? q_->setStates : q_->insStates;
        u.param(QStringLiteral("N_ZZ")).setInteger(nzz);
        u.param(QStringLiteral("N_KZ")).setInteger(nkz);
        u.param(QStringLiteral("JOB")).setInteger(job_);
        if (row.id) {
            u.param(QStringLiteral("ID")).setInteger(*row.id);
            u.execute();
        } else {
            u.param(QStringLiteral("LIEF_MOLK")).setInteger(liefMolk_);
            u.param(QStringLiteral("BDATUM")).setDate(monat_);
            u.execute();
            if (u.next())
                row.id = u.field(0).asInteger();
        }
        u.close();
        // RateMembership copies the loaded row after this call and takes its states from there.
        row.nzz = nzz;
        row.nkz = nkz;
    }
    return mask;
}

// Brings the row's links to the collected results with a mask: new ones inserted, changed masks
// updated, the rest deleted (a row whose results all carry mask 0 loses all of them).
void TdmBew::WriteLinks(int bewertung, const TCollected &c)
{
    // Example: stored are result 10 with mask 32 and result 11 with mask 64, collected are 10 with
    // 32 and 12 with 64. Result 10 causes no statement, 12 is inserted, and 11, not marked in
    // keep, is deleted.
    std::vector<TLink> &stored = links_[bewertung];
    std::vector<bool> keep(stored.size(), false);
    for (size_t i = 0; i < c.Ids.size(); ++i) {
        // Skipping the result leaves its stored link unmarked, so the last loop deletes it.
        if (c.Masks[i] == 0)
            continue;
        size_t k = 0;
        while (k < stored.size() && stored[k].Uergebnis != c.Ids[i])
            ++k;
        if (k < stored.size()) {
            keep[k] = true;
            // An unchanged link is not written, so it also keeps the job number of the run that
            // set it.
            if (stored[k].Aart == c.Masks[i])
                continue;
            Statement &u = q_->updProbe;
            u.param(QStringLiteral("AART")).setBigInt(c.Masks[i]);
            u.param(QStringLiteral("JOB")).setInteger(job_);
            u.param(QStringLiteral("ID")).setInteger(stored[k].Id);
            u.execute();
            stored[k].Aart = c.Masks[i];
            continue;
        }
        Statement &n = q_->insProbe;
        n.param(QStringLiteral("BEWERTUNG")).setInteger(bewertung);
        n.param(QStringLiteral("UERGEBNIS")).setInteger(c.Ids[i]);
        n.param(QStringLiteral("AART")).setBigInt(c.Masks[i]);
        n.param(QStringLiteral("JOB")).setInteger(job_);
        n.execute();
    }
    for (size_t k = 0; k < keep.size(); ++k) {
        if (keep[k])
            continue;
        Statement &d = q_->delProbe;
        d.param(QStringLiteral("ID")).setInteger(stored[k].Id);
        d.execute();
    }
    // the row is rated once per run: what it stores now is not needed again
    links_.erase(bewertung);
}

// Decides what becomes of one membership's row. The order matters: imported rows leave first, then
// memberships without results; readmission is entered before the stored row is copied; after that
// the month either just carries states forward or is rated in full. SetLiefMolk must have been
// called for this membership.
void TdmBew::RateMembership(int status, std::vector<TResult> &results)
{
    // Unless forced, an imported rating stays.
    if (!force_) {
        const auto it = monthRows_.find(liefMolk_);
        if (it != monthRows_.end() && it->second.status.value_or(0) == 4)
            return;
    }
    // The window spans three months, the rated one and the two before it: for March it runs from
    // 01.01. to 31.03.
    const QDate wEnd = monat_.addMonths(1).addDays(-1);
    const QDate wStart = monat_.addMonths(-2);
    LoadFreigaben(wStart, wEnd);
    // With no result in the whole window there is nothing to carry forward either, so an existing
    // row goes.
    if (results.empty()) {
        DeleteRow();
        return;
    }

    TCollected c = Collect(results, monat_, settings_, r5_, r6_);
    // A sample taken while the membership counts as stopped does not lead to a rating; the month
    // is then handled as one without samples.
    if (c.HasMonthSample && InLiefersperre(true))
        c.HasMonthSample = false;
    // An imported row gets this far only in a forced run. Its states may be overwritten here if no
    // sample follows; with a sample MonthRow decides about them.
    const int64_t readmission = SetWiederzulassung(force_ && !c.HasMonthSample);
    std::optional<int> prevNZZ, prevNKZ;
    PrevStates(prevNZZ, prevNKZ);
    // Copied after SetWiederzulassung, which may have created the row or changed its states. The
    // count avoids adding an empty entry for a membership without one.
    const TLoadedRow loaded = monthRows_.count(liefMolk_) ? monthRows_[liefMolk_] : TLoadedRow{};

    if (!c.HasMonthSample) {
        // a stored state outside the key group reads as 0, as when it is carried forward
        auto prev = [](const std::optional<int> &v) { return v ? kvConstSchluessel::ValidNotifizierung(*v) : 0; };
        // Without a sample the row exists to carry a state of 2 or more. With 1 and 0 in the month
        // before it is deleted, along with one the readmission may have just written; with 2 and 0
        // it is kept or created.
        if (prev(prevNZZ) < 2 && prev(prevNKZ) < 2) {
            DeleteRow();
            return;
        }
        // Status 3 protects the stored row from an unforced run.
        if (loaded.status.value_or(0) == 3 && !force_)
            return;
        std::optional<int> nzz = loaded.nzz, nkz = loaded.nkz;
        // After a readmission the states are already in the loaded row; carrying forward again
        // would overwrite the 13.
        if (readmission == 0) {
            nzz = NotifFortschreiben(prevNZZ);
            nkz = NotifFortschreiben(prevNKZ);
        }
        // The month has no sample to rate, so all links of the row go in one statement, and the
        // loaded ones with them.
        if (loaded.id) {
            Statement &d = q_->delProben;
            d.param(QStringLiteral("ID")).setInteger(*loaded.id);
            d.execute();
            d.close();
            links_.erase(*loaded.id);
        }
        BeforePost(status, nzz, nkz);
        WriteRow(nullptr, nzz, nkz, status);
        return;
    }

    TMonthInput in;
    // The input borrows pointers to members of this object; they must not change until MonthRow
    // has returned.
    in.Settings = &settings_;
    in.SupplierRules = &supplierRules_;
    in.LaborRules = &laborRules_;
    in.BesserstEwerte = besserstEwerte_;
    in.PrevNZZ = prevNZZ;
    in.PrevNKZ = prevNKZ;
    in.LoadedStatus = loaded.status;
    in.Force = force_;
    in.Status = status;
    in.Readmission = readmission;
    in.What = QStringLiteral("Lieferant/Molkerei-ID %1").arg(liefMolk_);
    // For a stored status 3 in an unforced run the test is false at once and the stop plan is not
    // queried.
    in.InSperre = (loaded.status.value_or(0) != 3 || force_) && InLiefersperre(false);
    const TMonthRow row = MonthRow(c, in);
    // WriteRow writes every column, so states and status that MonthRow does not want changed must
    // be passed in as they were stored.
    std::optional<int> nzz = loaded.nzz, nkz = loaded.nkz, st = loaded.status;
    if (row.WriteStates) {
        nzz = row.NZZ;
        nkz = row.NKZ;
        st = row.BewStatus;
    }
    // Uses the status the row will have, not the one requested for the run, so a kept status 2
    // still updates the stop plan.
    BeforePost(st.value_or(0), nzz, nkz);
    // The row comes first: an insert gives the ID that the links refer to.
    WriteLinks(WriteRow(&row, nzz, nkz, st), c);
}

// Deletes old letters of a dairy, by the two age limits set for the laboratory. A kind takes part
// when it is switched on and its number of months is above 0; if neither does, the procedure is
// not called.
void TdmBew::BriefeLoeschen(int dairy)
{
    Statement q(db_, *tr_, QStringLiteral("select WBRIEF_DEL_AKTIV, WBRIEF_DEL_MON, IBRIEF_DEL_AKTIV, IBRIEF_DEL_MON from KV_LABOR where ID=:ID"));
    q.param(QStringLiteral("ID")).setInteger(1);
    q.execute();
    if (!q.next())
        return;
    auto i = [&](int c) { return q.field(c).isNull() ? 0 : q.field(c).asInteger(); };
    const int wAktiv = i(0), wMon = i(1), iAktiv = i(2), iMon = i(3);
    q.close();
    int kinds = 0;
    if (wAktiv == 1 && wMon > 0)
        kinds |= 1;
    if (iAktiv == 1 && iMon >= 1)
        kinds |= 2;
    if (kinds == 0)
        return;
    Statement d(db_, *tr_, QStringLiteral("SELECT ANZ_BRIEFE from KVP_DEL_BRIEF_VERSAND(:ID,0,:W,:I,:KINDS)"));
    d.param(QStringLiteral("ID")).setInteger(dairy);
    // The cut-off counts back from the rated month, not from today: 6 months before 01.03. is
    // 01.09. of the year before. A kind that does not take part gets NULL, and its bit is missing
    // in KINDS.
    if (kinds & 1)
        d.param(QStringLiteral("W")).setDate(monat_.addMonths(-wMon));
    else
        d.param(QStringLiteral("W")).setNull();
    if (kinds & 2)
        d.param(QStringLiteral("I")).setDate(monat_.addMonths(-iMon));
    else
        d.param(QStringLiteral("I")).setNull();
    d.param(QStringLiteral("KINDS")).setInteger(kinds);
    d.execute();
    // A selectable procedure in Firebird runs on as its rows are fetched, so the loop has to reach
    // the end for all deletions to happen. The counts themselves are not needed.
    while (d.next()) {
    }
}

// Returns the number of memberships gone through, including those whose row was kept or deleted.
// The run is all or nothing, as the commit comes after the last membership.
int TdmBew::Bewerten(int dairy, int membership, bool force, kv::Progress *progress, int status, const QDate &month)
{
    tr_->start();
    try {
        // Needs the started transaction, because the change of month reads the stop date.
        SetMonat(firstOfMonth(month));
        const QDate lastDay = monat_.addMonths(1).addDays(-1);
        // A month can be rated finally from its last day on. For March, status 2 on 30.03. becomes
        // 1, on 31.03. it stays 2. This comes before the check of the stop date, so a preliminary
        // run does not need one.
        if (status == 2 && today_ < lastDay)
            status = 1;
        if (status == 2 && !sperrdatum_.isValid())
            throw EkvExceptionEingabe(nullptr, dm_Bew::FehlendesSperrdatumText(monat_));
        // without the state's rules every membership would pass unrated, and the run say it rated them
        if (const QString missing = dm_Bew::FehlendeBewertungsregeln(*tr_); !missing.isEmpty())
            throw EkvExceptionEingabe(nullptr, missing);
        force_ = force;
        // A membership ID takes precedence over the dairy. Both conditions use the same parameter
        // name, so the queries that follow bind one ID in either case.
        const QString scope = membership != 0 ? QStringLiteral("L.ID=:SCOPE") : QStringLiteral("L.MOLKEREI=:SCOPE");
        const int scopeId = membership != 0 ? membership : dairy;
        std::vector<TMember> members;
        {
            // The outer join keeps memberships without a supplier. The order by ID is needed by
            // the loop below, which reads the results in the same order.
            Statement l(db_, *tr_, QStringLiteral("Select L.ID, L.MOLKEREI, S.ID, S.SKLASSE from KV_LIEF_MOLK L "
                                                  "left join KV_LIEFERANT S on S.ID=L.LIEFERANT where %1 order by L.ID").arg(scope));
            l.param(QStringLiteral("SCOPE")).setInteger(scopeId);
            l.execute();
            while (l.next()) {
                TMember m;
                m.Id = l.field(0).asInteger();
                m.Molkerei = l.field(1).isNull() ? 0 : l.field(1).asInteger();
                m.HasSupplier = !l.field(2).isNull();
                m.SKlasse = optInt(l.field(3));
                members.push_back(m);
            }
        }
        // The state settings go first, because loading supplier rules resets month counts from
        // them. The laboratory's own rules are those of dairy 1 and stay the same for the whole
        // run.
        LoadLandSettings();
        LoadSKlRegeln(1, false);
        LoadRunRows(scope, scopeId);
        q_ = std::make_unique<TStatements>(db_, *tr_);

        // The results of every membership in one pass, in membership order and, as the result view
        // gives them, newest sampling time first with the values rounded to the view's columns.
        const QDate wStart = monat_.addMonths(-2);
        {
            // Serves to learn the scale of the view's columns; no rows are read from it. A kind
            // without a column gets -1 and is left out of the value query. More than four decimals
            // are cut to four, the precision used for limits and means.
            Statement v(db_, *tr_, QStringLiteral("select * from KVP_I_UERGEBNIS(null, null, null, null, 2, 0)"));
            for (int p = 1; p <= PosCount; ++p) {
                const int k = PWertAtPos(p);
                const int col = v.columnIndex(kvConstPWert::PWertName(k));
                kindDecimals_[k] = col < 0 ? -1 : std::min(v.column(col).scale, 4);
            }
        }
        QStringList kinds;
        for (int p = 1; p <= PosCount; ++p)
            if (kindDecimals_[PWertAtPos(p)] >= 0)
                kinds << QString::number(PWertAtPos(p));
        // "ART + 0": one look-up of a result's values, not one per kind in the index of result and kind;
        // an outer join: the memberships lead, not the months' results of every dairy
        Statement u(db_, *tr_, QStringLiteral("select L.ID, U.ID, cast(U.PDATUM as date), W.ART, W.WERT from KV_LIEF_MOLK L "
                                              "left join KV_UERGEBNIS U on U.LIEF_MOLK=L.ID "
                                              "left join KV_UERG_AWERTE W on W.UERGEBNIS=U.ID and W.BKZ<=5 and W.ART + 0 in (%2) "
                                              "where %1 and U.PDATUM >= :VON and U.PDATUM < :BIS and U.P_BKZ <= 5 "
                                              "and U.UERGEBNIS_MW is null order by 1, U.PDATUM desc, 2 desc")
                                   .arg(scope, kinds.join(QLatin1Char(','))));
        u.param(QStringLiteral("SCOPE")).setInteger(scopeId);
        // The upper bound is the first of the next month and excluded, so samples taken at any
        // time on the last day are included: for March, from 01.01. up to but not including 01.04.
        u.param(QStringLiteral("VON")).setDate(wStart);
        u.param(QStringLiteral("BIS")).setDate(monat_.addMonths(1));
        u.execute();
        bool more = u.next();
        std::vector<TResult> results;

        if (progress)
            progress->Start(int(members.size()));
        int counter = 0;
        for (const TMember &m : members) {
            // Called between memberships; an exception from it ends in the catch block and undoes
            // the run.
            if (progress)
                progress->Cancelled();
            ++counter;
            results.clear();
            // Members and result rows are walked in step. With members 4, 7 and 9 and rows for 4,
            // 4 and 9, member 4 takes two rows, 7 none, and 9 the last. The empty list for 7 makes
            // RateMembership delete its row.
            while (more && u.field(0).asInteger() < m.Id)
                more = u.next();
            while (more && u.field(0).asInteger() == m.Id) {
                const int id = u.field(1).asInteger();
                // A result comes as one row per value, so a new entry starts when the ID changes.
                // A result without values gives one row with NULL and still counts as a sample
                // with its date.
                if (results.empty() || results.back().Id != id) {
                    results.emplace_back();
                    results.back().Id = id;
                    results.back().PDatum = u.field(2).asDate();
                }
                const kv::fb::Field w = u.field(4);
                if (!w.isNull()) {
                    const int k = u.field(3).asInteger();
                    const int d = kindDecimals_[k];
                    // With two decimals a value of 4.26 is read as 426, raised to 42600 and
                    // divided to 4.26 again. Rounding happens at the column's scale, so the rating
                    // works with the number the view shows.
                    qint64 scaled = w.asScaled(d);
                    for (int i = d; i < 4; ++i)
                        scaled *= 10;
                    results.back().Values[k] = double(scaled) / 10000.0;
                }
                more = u.next();
            }
            // Must come before RateMembership, which takes membership, settings and supplier rules
            // from the object.
            SetLiefMolk(m);
            RateMembership(status, results);
            if (progress)
                progress->Step(1);
            // a dairy-wide run keeps the windows drawn
            if (counter % 100 == 0)
                kv::LetEventsThrough();
        }
        // The result query and the prepared statements are released before the commit, as they
        // belong to this transaction.
        u.close();
        q_.reset();
        // Letters are cleared only after a final run over a whole dairy. It is part of the same
        // transaction, so a failure here also takes back the ratings.
        if (status == 2 && membership == 0)
            BriefeLoeschen(dairy);
        tr_->commit();
        return counter;
    } catch (...) {
        // The same order as on success, statements first. The exception is passed on so that the
        // caller can show its message.
        q_.reset();
        if (tr_->active())
            tr_->rollback();
        throw;
    }
}
