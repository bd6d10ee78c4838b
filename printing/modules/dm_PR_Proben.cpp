/*
 * Shows a tour or a laboratory file with its samples as a report. The print functions create a
 * module and call SetLayout, SetParameter and DoPrint in that order, because SetParameter picks
 * its select by the layout set before. DoPrint opens the head first, whose analysis kinds decide
 * laktose_, and then qProben. Opening qProben runs qProbenDB, builds the memory fields and copies
 * the wanted rows, adding marks, combined lactose/FFT columns and state flags for the layout to
 * read.
 */
#include "printing/modules/dm_PR_Proben.h"

#include "database/dm/dm_DB.h"
#include "database/product/kvConstPWert.h"
#include "database/product/kvFieldKeys.h"
#include "database/product/kvTools.h"
#include "foundation/hvs_dbtools_wait.h"

namespace dm_PR_Proben {

const QStringList &VorprobeFields()
{
    // Built once on the first call and shared afterwards. KEIME_O1, KEIME_O2 and HEMM have a value
    // field but no deviation mark, which is why the two name lists differ.
    static const QStringList fields = [] {
        QStringList f;
        for (const char *n : {"MMENGE", "FETT", "EIW", "LAKT_FFT", "LAKT", "FFT", "ZELLEN", "KEIME_O", "KEIME_O1", "KEIME_O2",
                              "GPKT", "HEMM", "HARN", "BS", "STK", "PH", "CLOST", "COLI", "FFS", "CASEIN", "ZS"})
            f << QStringLiteral("V") + QLatin1String(n);
        for (const char *n : {"MMENGE", "FETT", "EIW", "LAKT_FFT", "LAKT", "FFT", "ZELLEN", "KEIME_O", "GPKT", "HARN", "BS",
                              "STK", "PH", "CLOST", "COLI", "FFS", "CASEIN", "ZS"})
            f << QStringLiteral("V%1_ABW").arg(QLatin1String(n));
        return f;
    }();
    return fields;
}

// The clause is appended to the select from the stored procedure, so it must be a complete "where"
// or nothing. An unknown filter number gives nothing and therefore all samples.
QString FilterClause(int filter)
{
    switch (filter) {
    case 1:
        return QStringLiteral("where MPROBE>0");
    case 2:
        return QStringLiteral("where P_STATUS>1 or AART=0 or Lieferant is null or Lieferant=0 or BARCODE_KZEIT=1");
    default:
        return {};
    }
}

void PrintTour(int tourID, int filter, int listeID, quint8 ausgabe, kv::fb::Transaction *transaction, bool allowDesign)
{
    auto m = std::make_unique<TdmPR_Proben>();
    m->SetLayout(m->prTour, allowDesign, ausgabe);
    m->SetParameter(tourID, filter, listeID, false, transaction, std::nullopt);
    hvs_dbtools::RunWithWaitForm([&] { m->DoPrint(); });
}

// The id -1 makes SetParameter take the lowest tour with a status below 3, so that the layout is
// edited with real rows.
void EditTourLayout(int listeID) { PrintTour(-1, 0, listeID, 1, nullptr, true); }

void PrintLabBatch(int batchID, int filter, int listeID, quint8 ausgabe, kv::fb::Transaction *transaction,
                   const std::optional<QStringList> &ids, bool fullView, bool allowDesign)
{
    auto m = std::make_unique<TdmPR_Proben>();
    m->SetLayout(m->prLabBatch, allowDesign, ausgabe);
    m->SetParameter(batchID, filter, listeID, fullView, transaction, ids);
    hvs_dbtools::RunWithWaitForm([&] { m->DoPrint(); });
}

void EditLabBatchLayout(int listeID) { PrintLabBatch(-1, 0, listeID, 1, nullptr, std::nullopt, false, true); }

} // namespace dm_PR_Proben

TdmPR_Proben::TdmPR_Proben()
    : qTour(NewQuery(QStringLiteral("qTour"),
                     QStringLiteral("SELECT A.*, B.KNR, B.KURZ, B.NR_KURZ, B.ANREDE, B.ANREDE_S, B.NAME1, B.NAME2, B.NAME3, "
                                    "B.STRASSE, B.ORTSTEIL, B.PLZ, B.ORT, B.PFACH_PLZ, B.PFACH_NR, B.ANSPRECH, B.TEL1, B.TEL2, "
                                    "B.FAX, B.EMAIL FROM KVP_I_TWAGEN_KOPF(:ID, 1) A left join KVP_I_MOLKEREI(A.MOLKEREI) B "
                                    "on a.MOLKEREI=b.molkerei"))),
      qLabBatch(NewQuery(QStringLiteral("qLabBatch"), QStringLiteral("SELECT * FROM KVP_I_BATCH_KOPF(:ID, 1)"))),
      qProbenDB(NewQuery(QStringLiteral("qProbenDB")))
{
    qProben.Name = QStringLiteral("qProben");
    // The order of the entries is the order in which DoPrint opens them. The head has to come
    // before the samples, because filling the samples reads the laktose_ flag that the head's
    // after-open handler sets.
    AddEntry(prTour, QStringLiteral("Tour"), qTour, nullptr, true,
             {QStringLiteral("TWAGEN"), QStringLiteral("TWAGEN_W"), QStringLiteral("TOUR"), QStringLiteral("MOLKEREI_NR"),
              QStringLiteral("AART")});
    AddEntry(prTour, QStringLiteral("Proben"), qProben, nullptr, false,
             {QStringLiteral("BATCHLAB"), QStringLiteral("AART"), QStringLiteral("LAKT_ART"), QStringLiteral("PROBE")});
    AddEntry(prLabBatch, QStringLiteral("Labordatei"), qLabBatch, nullptr, true, {QStringLiteral("BATCHLAB"), QStringLiteral("AART")});
    AddEntry(prLabBatch, QStringLiteral("Proben"), qProben, nullptr, false,
             {QStringLiteral("BATCHLAB"), QStringLiteral("AART"), QStringLiteral("LAKT_ART"), QStringLiteral("PROBE"),
              QStringLiteral("BATCHPROBE")});
    for (ThvsPrint *p : {&prTour, &prLabBatch})
        BindLayoutEvents(*p);
    // the lactose flag: the head's analysis kinds do not contain FFT
    auto flag = [this](TDataSet &ds) {
        TField *a = ds.FindField(QStringLiteral("AART"));
        // A missing or null AART counts as lactose, as does a mask without kind 4. Only a mask
        // containing kind 4 turns the flag off.
        laktose_ = !(a && !a->IsNull() && kvConstPWert::MaskContains(a->AsLargeInt(), {4}));
    };
    qTour.AfterOpen = [flag](TDataSet &ds) {
        dm_PR_Base::ApplyStandardFormats(ds);
        flag(ds);
    };
    qLabBatch.AfterOpen = qTour.AfterOpen;
    qProben.BeforeOpen = [this](TDataSet &) { fillProben(); };
    BindKeyTexts(qTour, {QStringLiteral("MOLKEREI"), QStringLiteral("TOUR_S")});
    BindKeyTexts(qLabBatch, {QStringLiteral("BATCHLAB_S")});
    // the memory rows set their after-open handler when their fields are built: it binds the texts itself
    BindKeyTexts(qProben, QStringList{QStringLiteral("MOLKEREI_ID"), QStringLiteral("LIEF_MOLK")} + dm_PR_Base::ValueKeyFields());
}

// The rows are closed here while the members their handlers use still exist; the members are
// destroyed only after this body.
TdmPR_Proben::~TdmPR_Proben() { qProben.Close(); }

// Created on first use with the shared database connection, then kept for the life of the module.
TdmProbe &TdmPR_Proben::Probe()
{
    if (!probe_)
        probe_ = std::make_unique<TdmProbe>(dmDB->db);
    return *probe_;
}

void TdmPR_Proben::SetLayout(ThvsPrint &layout, bool allowDesign, quint8 ausgabe)
{
    layout_ = &layout;
    layout.SetAllowDesign(allowDesign);
    ausgabe_ = ausgabe;
}

void TdmPR_Proben::SetParameter(int id, int filter, int listeID, bool fullView, kv::fb::Transaction *transaction,
                                const std::optional<QStringList> &ids)
{
    SetListe(listeID);
    // Keys 45 to 50 are the lists without pre-sample columns; 44 and 51, for example, show them.
    vorprobe_ = ListKey() < 45 || ListKey() > 50;
    // An empty id list means the same as none: no restriction, rather than an empty print.
    ids_ = ids && !ids->isEmpty() ? ids : std::nullopt;
    filter_ = filter;
    const QString clause = dm_PR_Proben::FilterClause(filter);
    // Decides between tour and laboratory file by the layout, so SetLayout must have run. In both
    // branches the head and the samples get the same id, after -1 has been replaced by a looked-up
    // one.
    if (layout_ == &prTour) {
        if (id == -1)
            id = QueryInt(QStringLiteral("select min(ID) from KV_TOUR where STATUS<3"));
        qTour.Params().ParamByName(QStringLiteral("ID")).SetAsInteger(id);
        qProbenDB.SetSQL(QStringLiteral("SELECT * FROM KVP_I_TOUR(:ID, null, %1) %2").arg(vorprobe_ ? 1 : 0).arg(clause));
    } else {
        if (id == -1)
            id = QueryInt(QStringLiteral("select min(ID) from KV_BATCHLAB where STATUS<9"));
        qLabBatch.Params().ParamByName(QStringLiteral("ID")).SetAsInteger(id);
        qProbenDB.SetSQL(QStringLiteral("select * from KVP_I_BATCH(:ID, %1) %2").arg(fullView ? 3 : 1).arg(clause));
    }
    // Set after SetSQL, because the parameter belongs to the statement just assigned.
    qProbenDB.Params().ParamByName(QStringLiteral("ID")).SetAsInteger(id);
    // Lets the print see the caller's uncommitted rows. The lookup for -1 has already run by this
    // point.
    if (transaction)
        SetDataModuleTransaction(transaction);
}

// Runs just before qProben opens. It defines the fields from the columns of the select plus the
// calculated ones, and leaves the copying of rows to the after-open handler it installs, since
// rows can be appended only to an open table.
void TdmPR_Proben::fillProben()
{
    // a memory table always holds its record id: more fields mean they were built already
    if (qProben.FieldCount() > 1)
        return;
    qProbenDB.Close();
    qProbenDB.Open();
    // the memory row has a record id of its own
    for (int i = 0; i < qProbenDB.FieldCount(); ++i) {
        const TField *f = qProbenDB.Fields(i);
        if (!qProben.FindField(f->FieldName()))
            qProben.AddField(f->FieldName(), f->DataType(), f->Size());
    }
    // Adds a field only if the select has not brought it, so a column of the database keeps its
    // own type and size.
    auto ensure = [this](const QString &name, TFieldType type, int size = 0) {
        if (!qProben.FindField(name))
            qProben.AddField(name, type, size);
    };
    ensure(QStringLiteral("MOLK_LIEF_NR"), ftString, 11);
    for (const char *n : {"LAKT_FFT", "VLAKT_FFT"})
        ensure(QLatin1String(n), ftFixed);
    for (const char *n : {"LAKT_FFT_BKZ", "LAKT_FFT_BGR", "LAKT_ART", "FEHLER", "VLAKT_FFT_ABW"})
        ensure(QLatin1String(n), ftInteger);
    for (const QString &n : dm_PR_Proben::VorprobeFields())
        if (n.endsWith(QStringLiteral("_ABW")))
            ensure(n, ftInteger);
    qProben.AfterOpen = [this](TDataSet &) {
        // Rows already present are kept; without this check another open could append them a
        // second time.
        if (!qProben.IsEmpty())
            return;
        TField *batchProbe = qProbenDB.FindField(QStringLiteral("BATCHPROBE"));
        // The name of the value, lactose or FFT, that feeds the combined LAKT_FFT columns for the
        // whole list.
        const QString name = kvTools::LaktFFTName(laktose_);
        for (qProbenDB.First(); !qProbenDB.Eof(); qProbenDB.Next()) {
            // With an id list, a row stays only if its BATCHPROBE text is in it. If the select has
            // no such column, no row passes.
            if (ids_ && !(batchProbe && ids_->contains(batchProbe->AsString())))
                continue;
            qProben.Append();
            for (int i = 0; i < qProbenDB.FieldCount(); ++i)
                if (TField *t = qProben.FindField(qProbenDB.Fields(i)->FieldName()); t && !t->ReadOnly && t->FieldName().compare(QStringLiteral("RecId"), Qt::CaseInsensitive) != 0)
                    t->SetValue(qProbenDB.Fields(i)->Value());
            // the numbers the dairy and the membership show as: "dairy/supplier"
            TField *m = qProben.FindField(QStringLiteral("MOLKEREI"));
            TField *l = qProben.FindField(QStringLiteral("LIEFERANT"));
            // Dairy 12 and supplier 345 give "12/345". Without a supplier the field stays null.
            if (l && !l->IsNull())
                qProben.FieldByName(QStringLiteral("MOLK_LIEF_NR"))
                    ->SetAsString(QStringLiteral("%1/%2").arg(m ? m->AsString() : QString(), l->AsString()));
            // Walks through the value kinds by number and handles those for which the mark, the
            // pre-sample value and the value itself all exist as fields; the rest are passed over.
            for (int kind = 1; kind <= kvConstPWert::KindCount; ++kind) {
                const QString n = kvConstPWert::PWertName(kind);
                TField *mark = n.isEmpty() ? nullptr : qProben.FindField(QStringLiteral("V%1_ABW").arg(n));
                TField *pre = n.isEmpty() ? nullptr : qProben.FindField(QStringLiteral("V") + n);
                TField *value = n.isEmpty() ? nullptr : qProben.FindField(n);
                if (mark && pre && value)
                    Probe().SetPlausiClassField(quint8(kind), mark, pre, value);
            }
            qProben.FieldByName(QStringLiteral("LAKT_ART"))->SetAsInteger(laktose_ ? 1 : 0);
            // A source column the select lacks leaves the target untouched. The targets are
            // fetched with FieldByName and rely on the ensure calls above. The copying comes after
            // the loop over the kinds, because the deviation mark copied here is handled there.
            auto copy = [this](const QString &to, const QString &from) {
                if (TField *s = qProben.FindField(from))
                    kvTools::CopyFieldValue(qProben.FieldByName(to), s);
            };
            copy(QStringLiteral("VLAKT_FFT"), QStringLiteral("V") + name);
            copy(QStringLiteral("VLAKT_FFT_ABW"), QStringLiteral("V%1_ABW").arg(name));
            copy(QStringLiteral("LAKT_FFT"), name);
            copy(QStringLiteral("LAKT_FFT_BGR"), name + QStringLiteral("_BGR"));
            copy(QStringLiteral("LAKT_FFT_BKZ"), name + QStringLiteral("_BKZ"));
            TField *probe = qProben.FindField(QStringLiteral("PROBE"));
            // The last argument is true only if the PROBE field exists and is null; a select
            // without that column does not count as a missing sample number.
            dm_Probe::SampleStateFlags(qProben.FindField(QStringLiteral("P_STATUS")), qProben.FindField(QStringLiteral("BARCODE_KZEIT")),
                                       qProben.FindField(QStringLiteral("AART")), qProben.FieldByName(QStringLiteral("FEHLER")),
                                       probe && probe->IsNull());
            qProben.Post();
        }
        qProben.First();
        dm_PR_Base::ApplyStandardFormats(qProben);
        for (const QString &n : dm_PR_Proben::VorprobeFields())
            if (TField *f = qProben.FindField(n)) {
                // When pre-samples are hidden, VMMENGE still shows for laboratory files, but not
                // for tours.
                f->Visible = vorprobe_ || (n == QStringLiteral("VMMENGE") && layout_ != &prTour);
                if (n.endsWith(QStringLiteral("_ABW")))
                    f->OnGetText = [](TField &s, QString &text, bool) {
                        // The mark is stored as a number and shown as a sign: 0 gives ">", 1 gives
                        // "<", and null or another number gives blank.
                        text = s.IsNull() ? QString() : s.AsInteger() == 0 ? QStringLiteral(">") : s.AsInteger() == 1 ? QStringLiteral("<") : QString();
                    };
            }
        if (TField *f = qProben.FindField(QStringLiteral("FEHLER")))
            f->OnGetText = [this](TField &s, QString &text, bool) {
                // Looked up at each call, so the remark is formed with the ORG_LNR of the row
                // being shown at that moment.
                TField *org = qProben.FindField(QStringLiteral("ORG_LNR"));
                dm_Probe::SampleRemarkText(org, s.IsNull() ? 0 : s.AsInteger(), text);
            };
        if (TField *f = qProben.FindField(QStringLiteral("MPROBE")))
            f->OnGetText = [](TField &s, QString &text, bool show) { kvTools::MarkerText(s, text, show); };
        kvFieldKeys::ShowStatusTexts(qProben.FindField(QStringLiteral("P_STATUS")));
        AssignKeyTexts(qProben);
    };
}

// Opens the data sets in the order of their entries, skipping entries without one, and then hands
// the layout to the list module with the output kind from SetLayout.
bool TdmPR_Proben::DoPrint()
{
    ThvsPrint &p = *layout_;
    for (int i = 0; i < p.DataSets.Count(); ++i)
        if (TDataSet *ds = p.DataSets.GetItem(i)->DataSet())
            ds->Open();
    return dm_Liste::ShowReport(p, quint8(ListKind()), ausgabe_);
}
