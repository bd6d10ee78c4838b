#include "printing/modules/dm_PR_Base.h"

#include "database/dm/dm_DB.h"
#include "database/product/kvFieldKeys.h"
#include "database/product/kvStdSearch.h"
#include "database/product/kvTools.h"

using namespace kv;

struct TdmPR_Base::KeyTextBox {
    TDataSet *dataSet = nullptr;
    QStringList fields;
    TkvSearchBox box;
};

namespace {

// The select's fields are made anew at every open; the calculated ones follow them.
class TPrCalcQuery : public ThvsFIBQuery {
public:
    struct TCalcDef {
        QString name;
        TFieldType type;
        int size;
    };
    std::vector<TCalcDef> calculated;

protected:
    void CreateFields() override
    {
        ThvsFIBQuery::CreateFields();
        for (const TCalcDef &d : calculated)
            if (!FindField(d.name))
                AddField(d.name, d.type, d.size, fkCalculated);
    }

    // A detail set closes and opens again for every row of its master, and a letter run opens the
    // same sets for every letter, with the same select: the fields stay and are made anew only for
    // another select.
    void DestroyFields() override
    {
        if (!SQL().isEmpty() && SQL() == fieldsSql_) {
            kept_ = true;
            return;
        }
        kept_ = false;
        fieldsSql_.clear();
        ThvsFIBQuery::DestroyFields();
    }
    bool NeedsDefaultFields() const override { return kept_ || ThvsFIBQuery::NeedsDefaultFields(); }
    void InternalOpen() override
    {
        if (kept_ && SQL() != fieldsSql_) {
            kept_ = false;
            ThvsFIBQuery::DestroyFields();
        }
        ThvsFIBQuery::InternalOpen();
        kept_ = false;
        fieldsSql_ = SQL();
    }

private:
    QString fieldsSql_; // the select the fields were made for
    bool kept_ = false;
};

} // namespace

TdmPR_Base::TdmPR_Base() : tr(dmDB->db, this, QStringLiteral("tr")), active_(&tr) {}

TdmPR_Base::~TdmPR_Base()
{
    for (auto &q : queries_) {
        q->SetMasterSource(nullptr);
        q->Close();
    }
    tr.commitIfActive();
}

int TdmPR_Base::QueryInt(const QString &sql, const hvs_FIBTools::TParamValues &params)
{
    return hvs_FIBTools::QueryInteger(*active_, sql, 0, params);
}

ThvsFIBQuery &TdmPR_Base::NewQuery(const QString &name, const QString &sql)
{
    auto q = std::make_unique<TPrCalcQuery>();
    q->Name = name;
    q->SetDatabase(&dmDB->db);
    q->SetTransaction(active_);
    if (!sql.isEmpty())
        q->SetSQL(sql);
    ThvsFIBQuery &ref = *q;
    ref.AfterOpen = [](TDataSet &ds) { dm_PR_Base::ApplyStandardFormats(ds); };
    queries_.push_back(std::move(q));
    return ref;
}

void TdmPR_Base::AddCalculatedField(ThvsFIBQuery &query, const QString &name, TFieldType type, int size)
{
    for (auto &q : queries_)
        if (q.get() == &query)
            static_cast<TPrCalcQuery &>(query).calculated.push_back({name, type, size});
}

TDataSource &TdmPR_Base::SourceOf(TDataSet &dataSet)
{
    for (auto &s : sources_)
        if (s->DataSet() == &dataSet)
            return *s;
    sources_.push_back(std::make_unique<TDataSource>(&dataSet));
    return *sources_.back();
}

void TdmPR_Base::SetDataModuleTransaction(kv::fb::Transaction *transaction)
{
    active_ = transaction ? transaction : &tr;
    for (auto &q : queries_)
        q->SetTransaction(active_);
}

ThvsPrintDataSetItem *TdmPR_Base::AddEntry(ThvsPrint &layout, const QString &description, TDataSet &dataSet,
                                           TDataSet *master, bool single, const QStringList &hidden)
{
    ThvsPrintDataSetItem *e = layout.DataSets.Add();
    e->Description = description;
    e->SetDataSet(&dataSet);
    if (master) {
        e->SetMasterDataSet(master);
        // a master whose controls are disabled while it prints would not move its details along
        for (int i = 0; i < layout.DataSets.Count(); ++i)
            if (layout.DataSets.GetItem(i)->DataSet() == master)
                layout.DataSets.GetItem(i)->DisableControls = false;
    }
    e->OnlyOneRecord = single;
    e->DisableFields = hidden;
    return e;
}

void TdmPR_Base::BindLayoutEvents(ThvsPrint &layout)
{
    layout.OnPrintGridTitel = [](ThvsPrint &, TDataSet *ds, QString &title, bool &) {
        dm_Liste::PrintLaktFFTTitel(ds, title);
    };
    layout.OnAfterEditor = [this](ThvsPrint &p) { dm_Liste::GetListeModule()->StoreReport(p, liste_, dmDB->GetAnmeldung(1)); };
}

void TdmPR_Base::BindKeyTexts(TDataSet &dataSet, const QStringList &fields)
{
    auto k = std::make_unique<KeyTextBox>();
    k->dataSet = &dataSet;
    k->fields = fields;
    keyTexts_.push_back(std::move(k));
    auto previous = dataSet.AfterOpen;
    dataSet.AfterOpen = [this, previous](TDataSet &ds) {
        if (previous)
            previous(ds);
        AssignKeyTexts(ds);
    };
}

void TdmPR_Base::AssignKeyTexts(TDataSet &dataSet)
{
    for (auto &k : keyTexts_) {
        if (k->dataSet != &dataSet)
            continue;
        // the texts are read in the transaction the data set runs in
        k->box.SetDatabase(&dmDB->db, active_);
        for (int i = 0; i < dataSet.FieldCount(); ++i) {
            const QString name = dataSet.Fields(i)->FieldName().toUpper();
            if (k->box.ItemOf(name))
                continue;
            const kvFieldKeys::TFieldKey *key = kvFieldKeys::Named(name, k->fields) ? kvFieldKeys::Find(name) : nullptr;
            if (!key)
                continue;
            ThvsFIBSearchItem &item = k->box.AddItem(name, QString::fromLatin1(key->ClassName));
            if (auto *s = dynamic_cast<TkvsSchluessel *>(item.Properties()))
                s->SetGruppe(key->Gruppe);
            else if (auto *a = dynamic_cast<TkvsAdresse *>(item.Properties()))
                a->SetUmfang(key->Umfang);
        }
        k->box.AssignFields(&dataSet);
    }
}

void TdmPR_Base::RemoveDataSet(TDataSet *dataSet)
{
    if (!layout_)
        return;
    for (int i = 0; i < layout_->DataSets.Count(); ++i)
        if (layout_->DataSets.GetItem(i)->DataSet() == dataSet) {
            layout_->DataSets.Delete(i);
            return;
        }
}

void TdmPR_Base::PrepareCommon(const TPrParameter &param, ThvsPrint &layout, TDataSet *emptyCheck)
{
    layout_ = &layout;
    emptyCheck_ = emptyCheck;
    if (!layout.OnBeforePrint)
        layout.OnBeforePrint = [this](ThvsPrint &p) { dm_Liste::CheckListEmpty(p, emptyCheck_, ausgabe_); };
    layout.SetAllowDesign(param.AllowDesign);
    ausgabe_ = param.Ausgabe;
    david_ = param.David;
}

void TdmPR_Base::ResetState()
{
    layout_ = nullptr;
    emptyCheck_ = nullptr;
    ausgabe_ = 0;
    david_ = TDavidParameter();
    liste_ = listKey_ = listKind_ = 0;
}

void TdmPR_Base::SetListe(int listeID)
{
    if (listeID == liste_)
        return;
    liste_ = listeID;
    TdmListe *lm = dm_Liste::GetListeModule();
    listKey_ = lm->GetListenSchluessel(listeID);
    listKind_ = lm->GetListeArt(listeID);
    if (!layout_)
        return;
    // one read gives the list's name and text and its layout
    const TdmListe::TStoredReport stored = lm->ReadReport(listeID, false);
    dm_Liste::SetStdVariable(*layout_, 0, dmDB->LaborAdresse);
    dm_Liste::SetListVariables(*layout_, stored.Name, stored.Txt);
    if (listeID > 0)
        lm->ApplyReport(*layout_, stored);
    layout_->PrintPaper = true;
}

bool TdmPR_Base::DoPrint()
{
    ThvsPrint &p = *layout_;
    for (int i = 0; i < p.DataSets.Count(); ++i) {
        ThvsPrintDataSetItem *e = p.DataSets.GetItem(i);
        TDataSet *ds = e->DataSet();
        if (!ds)
            continue;
        if (TDataSet *master = e->MasterDataSet(); master && dynamic_cast<ThvsFIBQuery *>(ds))
            ds->SetMasterSource(&SourceOf(*master));
        ds->Open();
    }
    return dm_Liste::OutputReport(p, quint8(listKind_), ausgabe_, david_);
}

namespace dm_PR_Base {

void RatingPositionTexts(TDataSet &ds)
{
    if (TField *f = ds.FindField(QStringLiteral("ATYP")))
        f->OnGetText = [](TField &s, QString &text, bool) {
            static const char *const t[] = {"", "Monatswerte", "Mittelwerte", "Vormonatswerte"};
            const int v = s.IsNull() ? 0 : s.AsInteger();
            text = v >= 1 && v <= 3 ? QLatin1String(t[v]) : QString();
        };
    if (TField *f = ds.FindField(QStringLiteral("PDATUM")))
        f->OnGetText = [](TField &s, QString &text, bool) {
            TField *d = s.DataSet()->FindField(QStringLiteral("DTYP"));
            switch (d && !d->IsNull() ? d->AsInteger() : 0) {
            case 3: text = QStringLiteral("MW"); break;
            case 4: text = QStringLiteral("GMW"); break;
            case 5: text = QStringLiteral("MW akt."); break;
            case 6: text = QStringLiteral("GMW akt."); break;
            default: text = s.IsNull() ? QString() : s.AsDate().toString(QStringLiteral("dd.MM.yy")); break;
            }
        };
}

void ApplyStandardFormats(TDataSet &dataSet)
{
    static const QStringList oneDecimal{QStringLiteral("MMENGE"), QStringLiteral("TEMP"), QStringLiteral("CLOST"),
                                        QStringLiteral("MENGE")};
    static const QStringList threeDecimals{QStringLiteral("GPKT"), QStringLiteral("FFS")};
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        TField *f = dataSet.Fields(i);
        if (!f->DisplayFormat.isEmpty())
            continue;
        const QString n = f->FieldName().toUpper();
        switch (f->DataType()) {
        case ftDate:
        case ftDateTime:
            f->DisplayFormat = n.contains(QStringLiteral("ZEIT")) ? QStringLiteral("hh:mm") : QStringLiteral("dd.mm.yy");
            break;
        case ftTime:
            f->DisplayFormat = QStringLiteral("hh:mm");
            break;
        case ftFloat:
        case ftFixed: {
            QString base = n;
            for (const QString &prefix : {QStringLiteral("GMW_"), QStringLiteral("MW_"), QStringLiteral("L_")})
                if (base.startsWith(prefix))
                    base = base.mid(prefix.size());
            for (const QString &suffix : {QStringLiteral("_A"), QStringLiteral("_MLP"), QStringLiteral("_OHNEMLP")})
                if (base.endsWith(suffix))
                    base.chop(suffix.size());
            if (oneDecimal.contains(base))
                f->DisplayFormat = QStringLiteral("#,##0.0");
            else if (threeDecimals.contains(base) || base.startsWith(QStringLiteral("GPKT")))
                f->DisplayFormat = QStringLiteral("#,##0.000");
            else
                f->DisplayFormat = QStringLiteral("#,##0.00");
            break;
        }
        default:
            break;
        }
    }
}

void IntegerMeanSum(TField *field, ThvsPrintColResult kind, const QVariant &sum, int count, QString &text)
{
    if (kind != crAverage || !field)
        return;
    if (field->DataType() != ftSmallint && field->DataType() != ftInteger)
        return;
    text = kvTools::MeanText(count, sum.canConvert<kv::Fixed4>() && sum.userType() == qMetaTypeId<kv::Fixed4>() ? sum.value<kv::Fixed4>() : kv::Fixed4::fromDouble(sum.toDouble()));
}

const QStringList &ValueKeyFields()
{
    static const QStringList fields{QStringLiteral("*_BKZ"), QStringLiteral("*_BGR"), QStringLiteral("HEMM"), QStringLiteral("VHEMM")};
    return fields;
}

} // namespace dm_PR_Base
