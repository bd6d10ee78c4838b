#include "printing/modules/dm_PR_Lieferant.h"

#include "database/dm/dm_DB.h"
#include "database/product/kvConstPWert.h"
#include "database/product/kvFieldKeys.h"
#include "foundation/hvs_dbtools_wait.h"
#include "platform/core/kv_format.h"
#include "platform/data/kv_memdata.h"
#include "printing/hvsPrintDocument.h"
#include "platform/report/kv_writer.h"

#include <QScopeGuard>

namespace {

QDate monthStart(const QDate &d) { return d.isValid() ? QDate(d.year(), d.month(), 1) : QDate(); }
QDate monthEnd(const QDate &d) { return d.isValid() ? QDate(d.year(), d.month(), d.daysInMonth()) : QDate(); }

// Notification key -> number of the notification (2 and 5 the first ... 4 and 7 the third).
QString notificationNumber(const char *column)
{
    return kv::Format(QStringLiteral("case %s when 2 then 1 when 5 then 1 when 3 then 2 when 6 then 2 when 4 then 3 when 7 then 3 end"),
                      {QString::fromLatin1(column)});
}

const QStringList kHiddenBewert{QStringLiteral("LIEF_MOLK"), QStringLiteral("LAKT_ART")};
const QStringList kHiddenBewPos{QStringLiteral("DTYP"), QStringLiteral("LAKT_ART")};
const QStringList kHiddenLieferant{QStringLiteral("ID"),     QStringLiteral("LIEFERANT"), QStringLiteral("MOLKEREI"),
                                   QStringLiteral("AKTIV"),  QStringLiteral("LAND_S"),    QStringLiteral("RBEZ"),
                                   QStringLiteral("KREIS"), QStringLiteral("M_NR_KURZ")};
const QStringList kHiddenVerlauf{QStringLiteral("ID"),         QStringLiteral("LIEF_MOLK"), QStringLiteral("LAKT_ART"),
                                 QStringLiteral("GMW_ZELLEN_A"), QStringLiteral("GMW_ZELLEN"), QStringLiteral("GMW_KEIME_A"),
                                 QStringLiteral("GMW_KEIME"),  QStringLiteral("BEW_STATUS")};
const QStringList kHiddenUErg{QStringLiteral("ID"), QStringLiteral("LIEF_MOLK"), QStringLiteral("UERGEBNIS_MW"),
                              QStringLiteral("LAKT_ART"), QStringLiteral("TOUR_ID")};

TdmPR_Lieferant *&currentSupplierModule()
{
    static TdmPR_Lieferant *m = nullptr;
    return m;
}

} // namespace

namespace dm_PR_Lieferant {

bool IsLetterKey(int key) { return key == 15 || key == 16 || (key >= 23 && key <= 28); }
bool IsRatingKey(int key) { return key == 1 || key == 2 || key == 3 || key == 30 || key == 52; }

QString BewPosSelect(int key, bool letter, bool allePositionen)
{
    QString sql = QStringLiteral("select * from KVP_I_BEWERTUNG(:ID,:MONAT)");
    if (letter || !allePositionen)
        sql += key == 52 ? QStringLiteral(" where not (DTYP in (0,1))") : QStringLiteral(" where DTYP<>1");
    return sql + QStringLiteral(" order by DTYP, PDATUM desc");
}

QString BewertSelect()
{
    const QString zz = notificationNumber("N_ZZ"), kz = notificationNumber("N_KZ");
    const QString first = QStringLiteral("dateadd(1 - extract(day from BDATUM) day to BDATUM)");
    return kv::Format(QStringLiteral("SELECT ID, BEW_STATUS, LIEF_MOLK, BDATUM, LAKT_ART, MW_FETT, MW_EIW, MW_LAKT, MW_FFT, "
                                     "MW_LAKT_FFT, MW_HARN, GMW_ZELLEN_A, GMW_ZELLEN, MW_ZELLEN_A, MW_ZELLEN, GMW_KEIME_A, "
                                     "GMW_KEIME, MW_KEIME_A, MW_KEIME, MW_GPKT_A, MW_GPKT, GMW_GPKT_A, GMW_GPKT, HEMM_ANZ, "
                                     "GT_KLASSE, BEZ_KLASSE, S_KLASSE, ZZ_ABZUG, N_ZZ, N_KZ, "
                                     "%s as N_ZZ_NR, 4 - %s as N_ZZ_FRIST, dateadd(month, 5 - %s, %s) as N_ZZ_SPERRE, "
                                     "%s as N_KZ_NR, 4 - %s as N_KZ_FRIST, dateadd(month, 5 - %s, %s) as N_KZ_SPERRE "
                                     "FROM KVP_I_BEWERTUNG_MW(:ID, :MONAT, null)"),
                      {zz, zz, zz, first, kz, kz, kz, first});
}

QString SamplingTimeText(const QVariant &time)
{
    const QTime t = time.typeId() == QMetaType::QDateTime ? time.toDateTime().time() : time.toTime();
    return t.isValid() && t != QTime(0, 0) ? t.toString(QStringLiteral("hh:mm")) : QString();
}

bool ElectronicTemplateDiffers(bool electronic, int vorlageAktiv, int vorlage, int vorlageEAktiv, int vorlageE)
{
    if (electronic)
        return false;
    const int paper = vorlageAktiv == 1 ? vorlage : 0;
    if (vorlageEAktiv == 0)
        return paper > 0;
    return vorlageEAktiv == 1 && vorlageE != paper;
}

namespace {
void runSupplierPrint(const TPrParameter &param, ThvsPrint TdmPR_Lieferant::*layout)
{
    auto m = std::make_unique<TdmPR_Lieferant>();
    m->Prepare(param, (*m).*layout, nullptr);
    hvs_dbtools::RunWithWaitForm([&] { m->DoPrint(); });
}
} // namespace

void PrintLieferant(const TPrParameter &param) { runSupplierPrint(param, &TdmPR_Lieferant::prLieferant); }
void PrintLiefBrief(const TPrParameter &param) { runSupplierPrint(param, &TdmPR_Lieferant::prLiefBrief); }

TdmPR_Lieferant::TLetter PrintBriefe(int liefMolk, int listeID, const TBriefParameter &brief, QString *outputError)
{
    TdmPR_Lieferant m;
    return m.CreateLetters(liefMolk, listeID, brief, outputError);
}

void RegisterPrintRoutines()
{
    using dm_Liste::TPrintRoutine;
    dm_Liste::RegisterPrintRoutine(TPrintRoutine::PrintLieferant, PrintLieferant);
    dm_Liste::RegisterPrintRoutine(TPrintRoutine::PrintLiefBrief, PrintLiefBrief);
}

} // namespace dm_PR_Lieferant

using namespace dm_PR_Lieferant;

TdmPR_Lieferant::TdmPR_Lieferant()
    : qBewert(NewQuery(QStringLiteral("qBewert"), BewertSelect())),
      qBewPos(NewQuery(QStringLiteral("qBewPos"), BewPosSelect(0, true, false))),
      qLieferant(NewQuery(QStringLiteral("qLieferant"), QStringLiteral("SELECT * FROM KVP_I_LIEFERANT(null,:ID, :MONAT, null, 2)"))),
      qBewVerlauf(NewQuery(QStringLiteral("qBewVerlauf"),
                           QStringLiteral("select * from KVP_I_BEWERTUNG_MW(:ID,:MON_VON,:MON_BIS) ORDER by BDATUM desc"))),
      qUErg(NewQuery(QStringLiteral("qUErg"), QStringLiteral("select * from KVP_I_UERGEBNIS(null,:ID,:MON_VON,:MON_BIS,null,1) order by TYP"))),
      qLiefBerater(NewQuery(QStringLiteral("qLiefBerater"),
                            QStringLiteral("select first 1 B.* from KVP_I_LIEF_IEMPF(:ID) A left join KVP_I_ADRESSE(A.IEMPF,0) B "
                                           "on A.IEMPF=B.ID where A.Status=0 and A.TYP=2 order by A.NUMMER"))),
      qAkt_UErg(NewQuery(QStringLiteral("qAkt_UErg"), QStringLiteral("select * from KVP_I_UERGEBNIS(null, :LIEF_MOLK, :PDATUM, null, 2, 1)"))),
      qWBrief_Einst(NewQuery(QStringLiteral("qWBrief_Einst"),
                             QStringLiteral("SELECT ART, EW_VBED, EW_VWERT, EW_AKTIV, LISTE FROM KVP_I_WBRIEF_EINST(:LABOR,:MOLKEREI,null)"))),
      qListe(NewQuery(QStringLiteral("qListe"),
                      QStringLiteral("SELECT ID, VORLAGE, VORLAGE_AKTIV, VORLAGE_E, VORLAGE_E_AKTIV FROM KV_LISTE WHERE ID=:ID")))
{
    addEntries();
    for (ThvsPrint *p : {&prLieferant, &prLiefBrief})
        BindLayoutEvents(*p);
    bindEvents();
    currentSupplierModule() = this;
}

void TdmPR_Lieferant::addEntries()
{
    for (ThvsPrint *p : {&prLieferant, &prLiefBrief}) {
        AddEntry(*p, QStringLiteral("Bewertung"), qBewert, nullptr, true, kHiddenBewert);
        AddEntry(*p, QStringLiteral("Bew. U-Erg"), qBewPos, nullptr, false, kHiddenBewPos);
        AddEntry(*p, QStringLiteral("Lieferant"), qLieferant, nullptr, true, kHiddenLieferant);
        AddEntry(*p, QStringLiteral("Bew. Verlauf"), qBewVerlauf, nullptr, false, kHiddenVerlauf);
        AddEntry(*p, QStringLiteral("U-Ergebnisse"), qUErg, nullptr, false, kHiddenUErg);
        AddEntry(*p, QStringLiteral("Berater"), qLiefBerater, nullptr, true, {QStringLiteral("ID"), QStringLiteral("NUMMER")});
    }
    AddEntry(prLiefBrief, QStringLiteral("Akt. U-Ergebnis"), qAkt_UErg, nullptr, true, {QStringLiteral("LIEF_MOLK")});
}

void TdmPR_Lieferant::ResetForLetter()
{
    // what the setters remember, as a new module has it: every setter acts again
    ResetState();
    adresse_ = molkerei_ = 0;
    von_ = bis_ = QDate();
    elektronisch_ = allePositionen_ = false;
    letterId_ = 0;
    // the layouts' variables (another dairy's limits) and data-set entries (pruned by the last layout)
    for (TDataSet *ds : {static_cast<TDataSet *>(&qBewert), static_cast<TDataSet *>(&qBewPos), static_cast<TDataSet *>(&qLieferant),
                         static_cast<TDataSet *>(&qBewVerlauf), static_cast<TDataSet *>(&qUErg),
                         static_cast<TDataSet *>(&qLiefBerater), static_cast<TDataSet *>(&qAkt_UErg)})
        ds->Close();
    for (ThvsPrint *p : {&prLieferant, &prLiefBrief}) {
        p->Variables.Clear();
        p->DataSets.Clear();
    }
    addEntries();
}

TdmPR_Lieferant::~TdmPR_Lieferant()
{
    if (currentSupplierModule() == this)
        currentSupplierModule() = nullptr;
}

QString TdmPR_Lieferant::keyText(const QString &field, int key, bool text)
{
    const kvFieldKeys::TFieldKey *k = kvFieldKeys::Find(field);
    if (!k)
        return {};
    // the sample-value kinds are kept as group 0
    const int group = QLatin1String(k->ClassName) == QLatin1String("TkvsProbenart") ? 0 : k->Gruppe;
    auto &keys = cache_.Keys;
    auto it = keys.find({group, text});
    if (it == keys.end())
        it = keys.insert({group, text}, kvFieldKeys::Texts(dmDB->db, Trans(), field, {}, text));
    return it->value(key);
}

void TdmPR_Lieferant::bindEvents()
{
    // the key fields of the names given print their short names, or their long texts
    auto keyTexts = [this](TDataSet &ds, const QStringList &names, bool longText) {
        for (int i = 0; i < ds.FieldCount(); ++i)
            if (TField *f = ds.Fields(i); kvFieldKeys::Named(f->FieldName(), names))
                f->OnGetText = [this, longText](TField &s, QString &text, bool) {
                    text = s.IsNull() ? QString() : keyText(s.FieldName(), s.AsInteger(), longText);
                };
    };
    auto yesNo = [](TDataSet &ds) {
        for (const char *n : {"ZZ_ABZUG", "S_KLASSE"})
            if (TField *f = ds.FindField(QString::fromLatin1(n)))
                f->OnGetText = [](TField &s, QString &text, bool) {
                    text = s.IsNull() ? QString() : (s.AsInteger() == 1 ? QStringLiteral("ja") : QStringLiteral("nein"));
                };
    };
    auto rating = [keyTexts, yesNo](TDataSet &ds) {
        dm_PR_Base::ApplyStandardFormats(ds);
        keyTexts(ds, {QStringLiteral("N_ZZ"), QStringLiteral("N_KZ"), QStringLiteral("GT_KLASSE"), QStringLiteral("BEZ_KLASSE")}, false);
        keyTexts(ds, {QStringLiteral("BEW_STATUS")}, true);
        yesNo(ds);
        for (const char *n : {"N_ZZ_SPERRE", "N_KZ_SPERRE"})
            if (TField *f = ds.FindField(QString::fromLatin1(n)))
                f->DisplayFormat = QStringLiteral("dd.mm.yyyy");
    };
    qBewert.BeforeOpen = [this](TDataSet &) {
        TParams &p = qBewert.Params();
        p.ParamByName(QStringLiteral("ID")).SetAsInteger(adresse_);
        p.ParamByName(QStringLiteral("MONAT")).SetAsDate(monthStart(bis_));
    };
    qBewert.AfterOpen = rating;
    qBewVerlauf.AfterOpen = rating;
    qBewPos.BeforeOpen = [this](TDataSet &) {
        TParams &p = qBewPos.Params();
        p.ParamByName(QStringLiteral("ID")).SetAsInteger(adresse_);
        p.ParamByName(QStringLiteral("MONAT")).SetAsDate(monthStart(bis_));
    };
    auto positions = [keyTexts](TDataSet &ds) {
        dm_PR_Base::ApplyStandardFormats(ds);
        keyTexts(ds, dm_PR_Base::ValueKeyFields(), false);
    };
    qBewPos.AfterOpen = [positions](TDataSet &ds) {
        positions(ds);
        dm_PR_Base::RatingPositionTexts(ds);
    };
    auto monthParams = [this](TParams &p) {
        p.ParamByName(QStringLiteral("ID")).SetAsInteger(adresse_);
        p.ParamByName(QStringLiteral("MON_VON")).SetAsDate(monthStart(von_));
        p.ParamByName(QStringLiteral("MON_BIS")).SetAsDate(monthEnd(bis_));
    };
    qBewVerlauf.BeforeOpen = [this, monthParams](TDataSet &) { monthParams(qBewVerlauf.Params()); };
    qUErg.BeforeOpen = [this, monthParams](TDataSet &) { monthParams(qUErg.Params()); };
    qUErg.AfterOpen = [positions](TDataSet &ds) {
        positions(ds);
        // the sampling time is a column of its own (PDATUM is the day only); shown only when the sample has one
        if (TField *f = ds.FindField(QStringLiteral("PZEIT")))
            f->OnGetText = [](TField &s, QString &text, bool) { text = SamplingTimeText(s.IsNull() ? QVariant() : s.Value()); };
    };
    qAkt_UErg.BeforeOpen = [this](TDataSet &) {
        TParams &p = qAkt_UErg.Params();
        p.ParamByName(QStringLiteral("LIEF_MOLK")).SetAsInteger(adresse_);
        p.ParamByName(QStringLiteral("PDATUM")).SetAsDate(von_);
    };
    qAkt_UErg.AfterOpen = positions;
    qLieferant.BeforeOpen = [this](TDataSet &) {
        TParams &p = qLieferant.Params();
        p.ParamByName(QStringLiteral("ID")).SetAsInteger(adresse_);
        p.ParamByName(QStringLiteral("MONAT")).SetAsDate(monthStart(bis_));
    };
    qLiefBerater.BeforeOpen = [this](TDataSet &) { qLiefBerater.Params().ParamByName(QStringLiteral("ID")).SetAsInteger(adresse_); };
    qWBrief_Einst.BeforeOpen = [this](TDataSet &) {
        TParams &p = qWBrief_Einst.Params();
        p.ParamByName(QStringLiteral("LABOR")).SetAsInteger(1);
        p.ParamByName(QStringLiteral("MOLKEREI")).SetAsInteger(molkerei_);
    };
    qListe.BeforeOpen = [this](TDataSet &) { qListe.Params().ParamByName(QStringLiteral("ID")).SetAsInteger(liste_); };
    // bold rows: mean positions and results of cancelled samples
    for (ThvsPrint *p : {&prLieferant, &prLiefBrief})
        p->OnPrintGridCell = [](ThvsPrint &layout, TField *field, QString &, bool &) {
            if (!field || !field->DataSet())
                return;
            TDataSet *ds = field->DataSet();
            const TField *mark = ds->Name == QLatin1String("qBewPos") ? ds->FindField(QStringLiteral("ATYP"))
                                 : ds->Name == QLatin1String("qUErg") ? ds->FindField(QStringLiteral("P_BKZ"))
                                                                      : nullptr;
            const int bold = ds->Name == QLatin1String("qBewPos") ? 2 : 5;
            if (mark && !mark->IsNull() && mark->AsInteger() == bold)
                if (kv::report::Writer *w = layout.ActiveWriter())
                    w->setStyleBit(fsBold, true);
        };
}

void TdmPR_Lieferant::SetAdresse(int liefMolk)
{
    if (liefMolk == adresse_)
        return;
    adresse_ = liefMolk;
    molkerei_ = QueryInt(QStringLiteral("select MOLKEREI from KV_LIEF_MOLK where ID=:ID"), {{QStringLiteral("ID"), liefMolk}});
}

int TdmPR_Lieferant::listKeyOf(int listeID)
{
    auto it = cache_.Lists.find(listeID);
    if (it == cache_.Lists.end()) {
        TdmListe *lm = dm_Liste::GetListeModule();
        it = cache_.Lists.insert(listeID, {lm->GetListenSchluessel(listeID), lm->GetListeArt(listeID)});
    }
    return it->first;
}

const TdmListe::TStoredReport &TdmPR_Lieferant::storedReport()
{
    const QPair<int, bool> k(liste_, elektronisch_);
    auto it = cache_.Reports.find(k);
    if (it == cache_.Reports.end())
        it = cache_.Reports.insert(k, dm_Liste::GetListeModule()->ReadReport(liste_, elektronisch_));
    return *it;
}

void TdmPR_Lieferant::loadReport()
{
    // a layout that holds this report's items already (from the letter before) is not parsed
    // again; its data-set entries, new for every letter, are fitted to it as after a load
    const QPair<int, bool> k(liste_, elektronisch_);
    const auto held = cache_.Parsed.find(layout_);
    const bool itemsLoaded = held != cache_.Parsed.end() && *held == k;
    dm_Liste::GetListeModule()->ApplyReport(*layout_, storedReport(), itemsLoaded);
    cache_.Parsed.insert(layout_, k);
}

void TdmPR_Lieferant::SetListeOf(int listeID)
{
    if (listeID == liste_)
        return;
    liste_ = listeID;
    listKey_ = listKeyOf(listeID);
    listKind_ = cache_.Lists.value(listeID).second;
    if (!layout_)
        return;
    setWarningLetterVariables();
    dm_Liste::SetStdVariable(*layout_, 0, dmDB->LaborAdresse);
    dm_Liste::SetListVariables(*layout_, storedReport().Name, storedReport().Txt);
    loadReport();
    layout_->PrintPaper = true;
}

void TdmPR_Lieferant::setWarningLetterVariables()
{
    // the settings of this letter's dairy (read once per dairy)
    auto it = cache_.Warnings.find(molkerei_);
    if (it == cache_.Warnings.end()) {
        QList<QStringList> vars;
        qWBrief_Einst.Close();
        qWBrief_Einst.Open();
        for (qWBrief_Einst.First(); !qWBrief_Einst.Eof(); qWBrief_Einst.Next()) {
            const TField *art = qWBrief_Einst.FieldByName(QStringLiteral("ART"));
            if (art->IsNull())
                continue;
            const QString kind = keyText(QStringLiteral("ART"), art->AsInteger(), false);
            const TField *vbed = qWBrief_Einst.FieldByName(QStringLiteral("EW_VBED"));
            const TField *vwert = qWBrief_Einst.FieldByName(QStringLiteral("EW_VWERT"));
            vars << QStringList{QStringLiteral("WBrief GWVergl_") + kind, QStringLiteral("WBrief->GW-Vergl.") + kind,
                                vbed->IsNull() ? QString() : keyText(QStringLiteral("EW_VBED"), vbed->AsInteger(), false)};
            vars << QStringList{QStringLiteral("WBrief GW_") + kind, QStringLiteral("WBrief->GW-") + kind,
                                vwert->IsNull() ? QString()
                                                : kv::FormatFloat(kvConstPWert::PWertFormat(art->AsInteger(), false), vwert->AsFloat())};
        }
        qWBrief_Einst.Close();
        it = cache_.Warnings.insert(molkerei_, vars);
    }
    for (const QStringList &v : std::as_const(*it))
        dm_Liste::SetVariable(*layout_, v[0], v[1], v[2]);
}

void TdmPR_Lieferant::SetVonDatum(const QDate &date)
{
    if (date == von_)
        return;
    von_ = date;
    if (layout_)
        dm_Liste::SetVariable(*layout_, QStringLiteral("vonMonat"), QStringLiteral("von Ausw.Monat"), date.toString(QStringLiteral("MM/yyyy")));
}

void TdmPR_Lieferant::SetBisDatum(const QDate &date)
{
    if (date == bis_)
        return;
    bis_ = date;
    if (!layout_)
        return;
    dm_Liste::SetVariable(*layout_, QStringLiteral("Monat"), QStringLiteral("Monat"), monthStart(date).toString(QStringLiteral("MM/yyyy")));
    dm_Liste::SetVariable(*layout_, QStringLiteral("bisMonat"), QStringLiteral("bis Ausw.Monat"), date.toString(QStringLiteral("MM/yyyy")));
}

void TdmPR_Lieferant::SetElektronisch(bool on)
{
    if (on == elektronisch_)
        return;
    elektronisch_ = on;
    if (layout_ && liste_ > 0)
        loadReport();
}

void TdmPR_Lieferant::Prepare(const TPrParameter &param, ThvsPrint &layout, TDataSet *emptyCheck)
{
    SetElektronisch(param.Elektronisch);
    PrepareCommon(param, layout, emptyCheck);
    SetAdresse(param.Adresse);
    SetListeOf(param.Liste);
    const QDate start = !param.VonDatum.isValid() || listKey_ == 1 ? param.BisDatum : param.VonDatum;
    SetVonDatum(start);
    SetBisDatum(param.BisDatum);
    // the notification and exclusion letters of the month print no current result
    if (&layout == &prLiefBrief && listKey_ >= 25 && listKey_ <= 27)
        RemoveDataSet(&qAkt_UErg);
    dm_Liste::ApplyEmptyListText(layout);
    allePositionen_ = param.AllePositionen;
    qBewPos.SetSQL(BewPosSelect(listKey_, &layout == &prLiefBrief, allePositionen_));
}

void TdmPR_Lieferant::openDataSets()
{
    // a module that made a letter before reads the next one's rows afresh (the module's queries
    // keep their fields while the select stays)
    ThvsPrint &p = *layout_;
    for (int i = 0; i < p.DataSets.Count(); ++i)
        if (TDataSet *ds = p.DataSets.GetItem(i)->DataSet()) {
            ds->Close();
            ds->Open();
        }
}

bool TdmPR_Lieferant::electronicTemplateDiffers()
{
    if (elektronisch_)
        return false;
    qListe.Close();
    qListe.Open();
    auto v = [this](const char *n) { return qListe.FieldByName(QString::fromLatin1(n))->AsInteger(); };
    const bool differs = ElectronicTemplateDiffers(false, v("VORLAGE_AKTIV"), v("VORLAGE"), v("VORLAGE_E_AKTIV"), v("VORLAGE_E"));
    qListe.Close();
    return differs;
}

TdmPR_Lieferant::TLetter TdmPR_Lieferant::CreateLetters(int liefMolk, int listeID, const TBriefParameter &brief, QString *outputError)
{
    TStoredLetter stored;
    try {
        if (StoreLetter(liefMolk, listeID, brief, stored) != TLetter::Created)
            return TLetter::None;
        // the letter and its documents are kept whatever its output does: a failed output is
        // repeated from them, never made a second time
        Trans().commit();
    } catch (...) {
        letterId_ = 0;
        Trans().rollbackIfActive();
        throw;
    }
    return OutputLetter(stored, outputError) ? TLetter::Created : TLetter::OutputFailed;
}

TdmPR_Lieferant::TLetter TdmPR_Lieferant::StoreLetter(int liefMolk, int listeID, const TBriefParameter &brief, TStoredLetter &stored)
{
    letterId_ = 0;
    if (listeID <= 0)
        return TLetter::None;
    const QString column = brief.IstUErgebnis ? QStringLiteral("UERGEBNIS") : QStringLiteral("BEWERTUNG");
    // The membership's row of the letter kind, written before the count: it waits for or refuses a
    // letter of the kind another workstation has stored and not yet committed, which no count sees.
    try {
        kv::fb::Statement claim(dmDB->db, Trans(),
                                QStringLiteral("update or insert into KV_BRIEF_IN_ARBEIT (LIEF_MOLK, GRUPPE, ART) values (:L, :G, :A) "
                                               "matching (LIEF_MOLK, GRUPPE, ART)"));
        claim.param(QStringLiteral("L")).setInteger(liefMolk);
        claim.param(QStringLiteral("G")).setInteger(brief.Gruppe);
        claim.param(QStringLiteral("A")).setInteger(brief.Art);
        claim.execute();
    } catch (const kv::fb::Error &e) {
        if (!kv::fb::isConflict(e) && !kv::fb::isUniqueViolation(e))
            throw;
        return TLetter::InWork;
    }
    // through the result or rating alone ("+ 0"): the membership's or the kind's letters are many,
    // and a database without statistics would walk them
    if (QueryInt(QStringLiteral("select count(*) from KV_BRIEF_VERSAND V where V.%1=:B and V.LIEF_MOLK+0=:L and V.GRUPPE+0=:G "
                                "and V.ART+0=:A").arg(column),
                 {{QStringLiteral("L"), liefMolk},
                  {QStringLiteral("G"), brief.Gruppe},
                  {QStringLiteral("A"), brief.Art},
                  {QStringLiteral("B"), brief.Bezug}}) > 0)
        return TLetter::None;
    TPrParameter p;
    p.Adresse = liefMolk;
    p.Liste = listeID;
    p.VonDatum = p.BisDatum = brief.Datum;
    p.Ausgabe = 2;
    // a letter not sent on paper is rendered with the electronic template
    p.Elektronisch = !(brief.David.Versand & 1);
    p.David = brief.David;
    p.DruckJob = brief.DruckJob;
    // in a run the list's key is read once: no transaction of the list module per letter
    const int key = listKeyOf(listeID);
    ThvsPrint *layout = nullptr;
    if (IsLetterKey(key)) {
        layout = &prLiefBrief;
    } else if (IsRatingKey(key)) {
        p.VonDatum = monthStart(brief.Datum);
        p.AllePositionen = key == 1;
        layout = &prLieferant;
    } else {
        return TLetter::None;
    }
    TMemData row;
    row.AddField(QStringLiteral("DRUCK"), ftBlob);
    row.AddField(QStringLiteral("DRUCK_E"), ftBlob);
    row.AddField(QStringLiteral("DRUCKFORMAT"), ftInteger);
    row.AddField(QStringLiteral("DRUCKFORMAT_E"), ftInteger);
    row.Open();
    row.Append();
    Prepare(p, *layout, nullptr);
    openDataSets();
    dm_Liste::RenderToBlob(*layout, quint8(listKind_), *row.FieldByName(QStringLiteral("DRUCK")), *row.FieldByName(QStringLiteral("DRUCKFORMAT")));
    if (brief.David.Versand > 1 && electronicTemplateDiffers()) {
        SetElektronisch(true);
        openDataSets();
        dm_Liste::RenderToBlob(*layout, quint8(listKind_), *row.FieldByName(QStringLiteral("DRUCK_E")),
                               *row.FieldByName(QStringLiteral("DRUCKFORMAT_E")));
    }
    const ThvsPrintVariableItem *listName = layout->Variables.Find(QStringLiteral("Listenname"));
    const QString name = dm_Liste::DispatchName(listName ? listName->Value : QString(), *qLieferant.FieldByName(QStringLiteral("M_NUMMER")),
                                                *qLieferant.FieldByName(QStringLiteral("NUMMER")));
    const int id = QueryInt(QStringLiteral("select gen_id(KV_BRIEF_VERSAND, 1) from RDB$DATABASE"));
    // the row is the only thing the letter writes, so a failure up to here leaves the rows of earlier letters as they are
    kv::fb::Statement q(dmDB->db, Trans(),
                        QStringLiteral("insert into KV_BRIEF_VERSAND (ID, LIEF_MOLK, GRUPPE, ART, %1, DRUCK, DRUCK_E, DRUCKJOB, JOB, "
                                       "DRUCKFORMAT, VERSAND, NAME) values (:ID, :L, :G, :A, :B, :DRUCK, :DRUCK_E, :DRUCKJOB, "
                                       ":JOB, :FORMAT, :VERSAND, :NAME)")
                            .arg(column));
    q.param(QStringLiteral("ID")).setInteger(id);
    q.param(QStringLiteral("L")).setInteger(liefMolk);
    q.param(QStringLiteral("G")).setInteger(brief.Gruppe);
    q.param(QStringLiteral("A")).setInteger(brief.Art);
    q.param(QStringLiteral("B")).setInteger(brief.Bezug);
    q.param(QStringLiteral("DRUCK")).setValue(row.FieldByName(QStringLiteral("DRUCK"))->Value());
    q.param(QStringLiteral("DRUCK_E")).setValue(row.FieldByName(QStringLiteral("DRUCK_E"))->Value());
    if (brief.DruckJob > 0)
        q.param(QStringLiteral("DRUCKJOB")).setInteger(brief.DruckJob);
    else
        q.param(QStringLiteral("DRUCKJOB")).setNull();
    dm_DB::SetJobParam(&q.param(QStringLiteral("JOB")));
    q.param(QStringLiteral("FORMAT")).setInteger(row.FieldByName(QStringLiteral("DRUCKFORMAT"))->AsInteger());
    q.param(QStringLiteral("VERSAND")).setInteger(brief.David.Versand);
    q.param(QStringLiteral("NAME")).setString(name);
    q.execute();
    letterId_ = id;
    stored.ID = id;
    stored.David = brief.David;
    stored.David.Format = row.FieldByName(QStringLiteral("DRUCKFORMAT"))->AsInteger() == 2 ? 2 : 1;
    stored.David.Name = kv::Format(QStringLiteral("%s_%d"), {name, id});
    stored.Druck = row.FieldByName(QStringLiteral("DRUCK"))->Value();
    stored.DruckE = row.FieldByName(QStringLiteral("DRUCK_E"))->Value();
    return TLetter::Created;
}

QString TdmPR_Lieferant::SendKinds(const TField &doc, const TDavidParameter &david, int &wentOut)
{
    TdmListe *lm = dm_Liste::GetListeModule();
    QString pageTemplate;
    for (const int kind : {2, 4}) {
        if (!(david.Versand & kind))
            continue;
        TDavidParameter one = david;
        one.Versand = kind;
        for (const QString &f : lm->SendBlob(doc, one))
            if (f.endsWith(QStringLiteral("_0000.qelfax")))
                pageTemplate = f;
        wentOut |= kind;
    }
    return pageTemplate;
}

bool TdmPR_Lieferant::OutputLetter(const TStoredLetter &stored, QString *outputError, QString *faxTemplate, int *wentOut)
{
    int out = 0;
    const auto tell = qScopeGuard([&] {
        if (wentOut)
            *wentOut = out;
    });
    TMemData row;
    row.AddField(QStringLiteral("DRUCK"), ftBlob);
    row.AddField(QStringLiteral("DRUCK_E"), ftBlob);
    row.Open();
    row.Append();
    row.FieldByName(QStringLiteral("DRUCK"))->SetValue(stored.Druck);
    row.FieldByName(QStringLiteral("DRUCK_E"))->SetValue(stored.DruckE);
    row.Post();
    try {
        if (stored.David.Versand & 1) {
            dm_Liste::GetListeModule()->PrintBlob(*row.FieldByName(QStringLiteral("DRUCK")), 3);
            out |= 1;
        }
        if (stored.David.Versand > 1) {
            const TField *e = row.FieldByName(QStringLiteral("DRUCK_E"));
            const QString pages = SendKinds(e->IsNull() ? *row.FieldByName(QStringLiteral("DRUCK")) : *e, stored.David, out);
            if (faxTemplate)
                *faxTemplate = pages;
        }
    } catch (const kv::EAbort &) {
        throw;
    } catch (const std::exception &e) {
        if (outputError)
            *outputError = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}
