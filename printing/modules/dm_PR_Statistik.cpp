/*
 * Prints the monthly statistics and the DLG list of an address for a range of months. For the
 * statistics, opening qStatistik runs qStatistikDB, copies its row into memory and adds means and
 * percentage shares for three column groups. Two tables describe these calculations: each row
 * names its target and source columns with a placeholder for the group suffix. The same tables
 * supply the field definitions, so fields and calculations stay in step. The DLG list comes
 * straight from its select, apart from one calculated field. Parameters are read when a data set
 * opens, so SetParameter has to run first.
 */
#include "printing/modules/dm_PR_Statistik.h"

#include "database/dm/dm_DB.h"
#include "database/product/kvTools.h"
#include "foundation/hvs_dbtools_wait.h"

#include <cmath>

using kv::Fixed4;

namespace {

// Puts the group suffix in place of "%s" and converts to upper case, so the mixed spelling in the
// tables does not matter: "Fett%s_D" with "_MLP" becomes "FETT_MLP_D".
QString sfx(const char *pattern, const QString &suffix) { return QString::fromLatin1(pattern).replace(QStringLiteral("%s"), suffix).toUpper(); }

// One mean: target = sum / count. With geometric set, the sum column holds logarithms and the
// quotient is raised back by exp. The kind selects the rounding; 0, 5 and 6 are stored as whole
// numbers. A condition names a column that must be above 0 for the mean to be written.
struct MeanRow {
    const char *target, *sum, *count;
    int kind;
    bool geometric;
    const char *condition;
};
const MeanRow kMeans[] = {
    {"LIEF%s_ANZ", "LIEF%s", "MONAT_ANZ", 0, false, nullptr},
    {"Fett%s_D", "FETT%s_S", "FETT%s_ANZ_S", 1, false, nullptr},
    {"EIW%s_D", "EIW%s_S", "EIW%s_ANZ_S", 2, false, nullptr},
    {"Lakt%s_D", "Lakt%s_S", "Lakt%s_ANZ_S", 2, false, "LAKT"},
    {"FFT%s_D", "FFT%s_S", "FFT%s_ANZ_S", 2, false, "FFT"},
    {"ZZ%s_MW_A", "ZZ%s_S", "ZZ%s", 5, false, nullptr},
    {"ZZ%s_MW_G", "ZZ%s_LN", "ZZ%s", 5, true, nullptr},
    {"KZ%s_MW_A", "KZ%s_S", "KZ%s", 6, false, nullptr},
    {"KZ%s_MW_G", "KZ%s_LN", "KZ%s", 6, true, nullptr},
    {"GPKT%s_MW_A", "GPKT%s_S", "GPKT%s", 8, false, nullptr},
};

// One share in percent: part of total. With a divisor, the total is first divided by that column
// and rounded to a whole number.
struct ShareRow {
    const char *target, *part, *total, *divisor;
};
// The order matters: correctAfter evens out a set when its last member has been written, so the
// classes of a set must stay in ascending order, with the share that triggers the correction last.
const ShareRow kShares[] = {
    {"Hemm_Pos%s_Ant", "Hemm_Pos%s", "Lief%s", nullptr},
    {"Hemm_Pos_Proben%s_Ant", "Hemm_Pos_Proben%s", "Hemm%s", nullptr},
    {"GPkt_GW%s_Ant", "GPkt_GW%s", "LIEF%s", "MONAT_ANZ"},
    {"GPkt_GW%s_Proben_Ant", "GPkt_GW%s_Proben", "GPkt%s", nullptr},
    {"ZZ%s_KL1_ANT", "ZZ%s_KL1", "ZZ%s_Ges_KL1_4", nullptr},
    {"ZZ%s_KL2_ANT", "ZZ%s_KL2", "ZZ%s_Ges_KL1_4", nullptr},
    {"ZZ%s_KL3_ANT", "ZZ%s_KL3", "ZZ%s_Ges_KL1_4", nullptr},
    {"ZZ%s_KL4_ANT", "ZZ%s_KL4", "ZZ%s_Ges_KL1_4", nullptr},
    {"ZZ%s_GW_ANT", "ZZ%s_GW", "ZZ%s_Ges_KL1_4", nullptr},
    {"ZZ%s_KL5_ANT", "ZZ%s_KL5", "ZZ%s_Ges_KL5_6", nullptr},
    {"ZZ%s_KL6_ANT", "ZZ%s_KL6", "ZZ%s_Ges_KL5_6", nullptr},
    {"ZZ_EW%s_KL1_ANT", "ZZ_EW%s_KL1", "ZZ%s", nullptr},
    {"ZZ_EW%s_KL2_ANT", "ZZ_EW%s_KL2", "ZZ%s", nullptr},
    {"ZZ_EW%s_KL3_ANT", "ZZ_EW%s_KL3", "ZZ%s", nullptr},
    {"ZZ_EW%s_KL4_ANT", "ZZ_EW%s_KL4", "ZZ%s", nullptr},
    {"KZ%s_GW_ANT", "KZ%s_GW", "LIEF%s", nullptr},
    {"GT%s_KLS_ANT", "GT%s_KLS", "GT%s_Ges", nullptr},
    {"GT%s_KL1_ANT", "GT%s_KL1", "GT%s_Ges", nullptr},
    {"GT%s_KL2_ANT", "GT%s_KL2", "GT%s_Ges", nullptr},
    {"BEZ%s_KLS_ANT", "BEZ%s_KLS", "Bez%s_Ges", nullptr},
    {"BEZ%s_KL1_ANT", "BEZ%s_KL1", "Bez%s_Ges", nullptr},
    {"BEZ%s_KL2_ANT", "BEZ%s_KL2", "Bez%s_Ges", nullptr},
};

// A null count is read as 0, so the callers need to test only for zero or below.
int intOf(TDataSet &ds, const QString &name)
{
    TField *f = ds.FieldByName(name);
    return f->IsNull() ? 0 : f->AsInteger();
}

// Called after every share, but acts only on the names that end a set. With the suffix "_MLP", the
// target "ZZ_MLP_KL4_ANT" starts the correction of the four shares KL1 to KL4 of that group.
void correctAfter(TDataSet &ds, const QString &target, const QString &suffix)
{
    auto set = [&](std::initializer_list<const char *> names) {
        QStringList l;
        for (const char *n : names)
            l << sfx(n, suffix);
        dm_PR_Statistik::CorrectShares(ds, l);
    };
    // each set right after its last share; classes 1 to 4 before the limit share
    if (target == sfx("ZZ%s_KL4_ANT", suffix))
        set({"ZZ%s_KL1_ANT", "ZZ%s_KL2_ANT", "ZZ%s_KL3_ANT", "ZZ%s_KL4_ANT"});
    else if (target == sfx("ZZ%s_KL6_ANT", suffix))
        set({"ZZ%s_KL5_ANT", "ZZ%s_KL6_ANT"});
    else if (target == sfx("ZZ_EW%s_KL4_ANT", suffix))
        set({"ZZ_EW%s_KL1_ANT", "ZZ_EW%s_KL2_ANT", "ZZ_EW%s_KL3_ANT", "ZZ_EW%s_KL4_ANT"});
    else if (target == sfx("GT%s_KL2_ANT", suffix))
        set({"GT%s_KL1_ANT", "GT%s_KL2_ANT"});
    else if (target == sfx("BEZ%s_KL2_ANT", suffix))
        set({"BEZ%s_KLS_ANT", "BEZ%s_KL1_ANT", "BEZ%s_KL2_ANT"});
}

} // namespace

namespace dm_PR_Statistik {

const char *const GroupSuffixes[3] = {"", "_MLP", "_OHNEMLP"};

// Gives the names of one data type for the three groups, since the caller creates whole numbers
// and fixed decimals separately. The test on the kind must match the one in MeanFields, which
// writes with the matching setter. Shares are always fixed decimals. Whole-number means make 5
// names per group, 15 in all.
QStringList CalculatedFields(bool integers)
{
    QStringList out;
    for (const char *s : GroupSuffixes) {
        const QString suffix = QLatin1String(s);
        for (const MeanRow &m : kMeans)
            if ((m.kind == 0 || m.kind == 5 || m.kind == 6) == integers)
                out << sfx(m.target, suffix);
        if (!integers)
            for (const ShareRow &r : kShares)
                out << sfx(r.target, suffix);
    }
    return out;
}

void MeanFields(TDataSet &ds, const QString &suffix)
{
    for (const MeanRow &m : kMeans) {
        TField *target = ds.FieldByName(sfx(m.target, suffix));
        if (m.condition) {
            TField *c = ds.FindField(QLatin1String(m.condition));
            // The target is left null here, unlike a mean without samples, which becomes 0 below.
            if (!c || c->IsNull() || c->AsInteger() <= 0)
                continue;
        }
        const int count = intOf(ds, sfx(m.count, suffix));
        const bool whole = m.kind == 0 || m.kind == 5 || m.kind == 6;
        if (count <= 0) {
            target->SetValue(whole ? QVariant(0) : QVariant::fromValue(Fixed4()));
            continue;
        }
        TField *sum = ds.FieldByName(sfx(m.sum, suffix));
        // Geometric example: the values 100 and 10000 have logarithms adding up to about 13.816;
        // divided by 2 that is 6.908, and exp gives 1000, where the arithmetic mean would be 5050.
        double mean = (sum->IsNull() ? 0.0 : sum->AsFloat()) / count;
        if (m.geometric)
            mean = std::exp(mean);
        if (whole)
            target->SetAsInteger(int(std::nearbyint(mean))); // halves to the even neighbour
        else
            target->SetAsFixed(kvTools::RoundPWert(m.kind, Fixed4::fromDouble(mean)));
    }
}

void ShareFields(TDataSet &ds, const QString &suffix)
{
    for (const ShareRow &r : kShares) {
        const QString name = sfx(r.target, suffix);
        TField *target = ds.FieldByName(name);
        const int part = intOf(ds, sfx(r.part, suffix));
        const int total = intOf(ds, sfx(r.total, suffix));
        // A part of 0 gives a share of 0 whatever the total is, so only a positive part can lead
        // to an empty share.
        if (part <= 0) {
            target->SetAsFixed(Fixed4());
        } else {
            double base = total;
            // The total becomes a rounded average per unit of the divisor. A total of 100 over 3
            // months gives 33, and a part of 5 is then 100 / 33 * 5 = 15.15 percent. A divisor of
            // 0 gives base 0 instead of a division by zero.
            if (r.divisor) {
                const int divisor = intOf(ds, sfx(r.divisor, suffix));
                base = divisor == 0 ? 0 : std::nearbyint(double(total) / divisor);
            }
            // a part without a total is a fault of the data: the share stays empty, the print goes on
            if (base == 0)
                target->Clear();
            else
                target->SetAsFixed(kvTools::RoundFixed(2, Fixed4::fromDouble(100.0 / base * part)));
        }
        // Runs after zero and cleared shares too, because the last class of a set may well be one
        // of them while the others still need evening out.
        correctAfter(ds, name, suffix);
    }
}

// Makes rounded shares add up to 100 by giving the whole difference to the largest. Three shares
// of 33.33 add up to 99.99, so the first becomes 33.34; among equals the first wins, as only a
// greater value replaces it. Null shares are skipped, and a set that is all null or zero stays as
// it is.
void CorrectShares(TDataSet &ds, const QStringList &fields)
{
    Fixed4 sum;
    TField *largest = nullptr;
    for (const QString &n : fields) {
        TField *f = ds.FieldByName(n);
        if (f->IsNull())
            continue;
        sum += f->AsFixed();
        if (!largest || f->AsFixed() > largest->AsFixed())
            largest = f;
    }
    if (largest && sum > Fixed4())
        largest->SetAsFixed(kvTools::RoundFixed(2, largest->AsFixed() + (Fixed4::fromInt(100) - sum)));
}

void PrintStatistik(const TPrParameter &param)
{
    auto m = std::make_unique<TdmPR_Statistik>();
    m->Prepare(param, m->prStatistik, &m->qStatistik);
    hvs_dbtools::RunWithWaitForm([&] { m->DoPrint(); });
}

void PrintDLG(const TPrParameter &param)
{
    auto m = std::make_unique<TdmPR_Statistik>();
    m->Prepare(param, m->prDLG, &m->qDLG);
    hvs_dbtools::RunWithWaitForm([&] { m->DoPrint(); });
}

void RegisterPrintRoutines()
{
    dm_Liste::RegisterPrintRoutine(dm_Liste::TPrintRoutine::PrintStatistik, PrintStatistik);
    dm_Liste::RegisterPrintRoutine(dm_Liste::TPrintRoutine::PrintDLG, PrintDLG);
}

} // namespace dm_PR_Statistik

TdmPR_Statistik::TdmPR_Statistik()
    : qAdresse(NewQuery(QStringLiteral("qAdresse"),
                        QStringLiteral("SELECT ID, TYP, NUMMER, NUMMER_S, KURZ, NAME1, NAME2, NAME3, STRASSE, ORTSTEIL, PLZ, "
                                       "ORT, TEL1, TEL2, FAX, EMAIL, LAND FROM KVP_I_ADRESSE(:ID,:IS_LIEFERANT)"))),
      qStatistikDB(NewQuery(QStringLiteral("qStatistikDB"),
                            QStringLiteral("SELECT * FROM KVP_I_STATISTIK(:ID, :IS_LIEFERANT, :MONATVON, :MONATBIS)"))),
      qDLG(NewQuery(QStringLiteral("qDLG"),
                    QStringLiteral("SELECT A.*, B.* FROM KVP_I_DLG(:ID,:IS_LIEFERANT,:MONATVON,:MONATBIS) A left join "
                                   "KVP_I_LIEFERANT(null,A.LIEF_MOLK, :MONATVON,:MONATBIS, :AWAS) B on A.LIEF_MOLK=B.ID "
                                   "order by B.M_NUMMER,B.NUMMER")))
{
    qStatistik.Name = QStringLiteral("qStatistik");
    AddEntry(prStatistik, QStringLiteral("Adresse"), qAdresse, nullptr, true, {QStringLiteral("ID")});
    AddEntry(prStatistik, QStringLiteral("Statistik"), qStatistik, nullptr, true);
    AddEntry(prDLG, QStringLiteral("Adresse"), qAdresse, nullptr, true);
    AddEntry(prDLG, QStringLiteral("DLG"), qDLG, nullptr, false, {QStringLiteral("LIEF_MOLK"), QStringLiteral("ID")});
    for (ThvsPrint *p : {&prStatistik, &prDLG})
        BindLayoutEvents(*p);
    // Both address and months are taken from the members at the moment of opening. The handlers
    // below each hold their own copy of this lambda, as the local one ends with the constructor.
    auto params = [this](TParams &p, bool months) {
        p.ParamByName(QStringLiteral("ID")).SetAsInteger(address_);
        p.ParamByName(QStringLiteral("IS_LIEFERANT")).SetAsInteger(isSupplier_ ? 1 : 0);
        if (months) {
            p.ParamByName(QStringLiteral("MONATVON")).SetAsDate(von_);
            p.ParamByName(QStringLiteral("MONATBIS")).SetAsDate(bis_);
        }
    };
    qAdresse.BeforeOpen = [this, params](TDataSet &) { params(qAdresse.Params(), false); };
    qAdresse.AfterOpen = [](TDataSet &ds) {
        if (TField *f = ds.FindField(QStringLiteral("TYP")))
            f->OnGetText = [](TField &s, QString &text, bool) { text = s.IsNull() ? QString() : kvTools::AdressTypText(s.AsInteger()); };
    };
    qStatistikDB.BeforeOpen = [this, params](TDataSet &) { params(qStatistikDB.Params(), true); };
    qDLG.BeforeOpen = [this, params](TDataSet &) {
        params(qDLG.Params(), true);
        // Passes null for AWAS, which the supplier procedure in the join expects as its last
        // argument.
        qDLG.Params().ParamByName(QStringLiteral("AWAS")).Clear();
    };
    // The report opens only the memory table; this handler is what makes the database query run.
    qStatistik.BeforeOpen = [this](TDataSet &) { fillStatistik(); };
    AddCalculatedField(qDLG, QStringLiteral("PLZ_ORT"), ftString, 60);
    qDLG.OnCalcFields = [](TDataSet &ds) {
        const TField *plz = ds.FindField(QStringLiteral("PLZ")), *ort = ds.FindField(QStringLiteral("ORT"));
        ds.FieldByName(QStringLiteral("PLZ_ORT"))
            ->SetAsString((plz ? plz->AsString().trimmed() : QString()) + QLatin1Char(' ') + (ort ? ort->AsString().trimmed() : QString()));
    };
}

// Defines the memory fields before the table opens and installs the handler that fills its single
// row afterwards. On a repeated open it returns early, and the query is not run again.
void TdmPR_Statistik::fillStatistik()
{
    // the fields of the database row and the calculated ones, defined before the memory row opens
    // a memory table always holds its record id: more fields mean they were built already
    if (qStatistik.FieldCount() > 1)
        return;
    qStatistikDB.Close();
    qStatistikDB.Open();
    // the memory row has a record id of its own
    for (int i = 0; i < qStatistikDB.FieldCount(); ++i) {
        const TField *f = qStatistikDB.Fields(i);
        if (!qStatistik.FindField(f->FieldName()))
            qStatistik.AddField(f->FieldName(), f->DataType(), f->Size());
    }
    // These names are added without a lookup, so the columns of the procedure must not use them as
    // well.
    for (const QString &n : dm_PR_Statistik::CalculatedFields(true))
        qStatistik.AddField(n, ftInteger);
    for (const QString &n : dm_PR_Statistik::CalculatedFields(false))
        qStatistik.AddField(n, ftFixed);
    qStatistik.AfterOpen = [this](TDataSet &) {
        // Without a database row the memory table stays empty too, rather than getting a row of
        // zeros. The second test prevents a second row.
        if (qStatistikDB.IsEmpty() || !qStatistik.IsEmpty())
            return;
        qStatistik.Append();
        for (int i = 0; i < qStatistikDB.FieldCount(); ++i)
            if (TField *t = qStatistik.FindField(qStatistikDB.Fields(i)->FieldName()); t && !t->ReadOnly && t->FieldName().compare(QStringLiteral("RecId"), Qt::CaseInsensitive) != 0)
                t->SetValue(qStatistikDB.Fields(i)->Value());
        // Means and shares are written between Append and Post, while the row can still be
        // changed.
        for (const char *s : dm_PR_Statistik::GroupSuffixes)
            dm_PR_Statistik::MeanFields(qStatistik, QLatin1String(s));
        for (const char *s : dm_PR_Statistik::GroupSuffixes)
            dm_PR_Statistik::ShareFields(qStatistik, QLatin1String(s));
        qStatistik.Post();
        dm_PR_Base::ApplyStandardFormats(qStatistik);
        // Comes after the standard formats in order to replace them for fixed decimals.
        // Freezing-point means such as GPKT_MLP_MW_A get three decimals; the rest, including
        // GPKT_GW_ANT, get two.
        for (int i = 0; i < qStatistik.FieldCount(); ++i)
            if (TField *f = qStatistik.Fields(i); f->DataType() == ftFixed)
                f->DisplayFormat = f->FieldName().startsWith(QStringLiteral("GPKT")) && f->FieldName().contains(QStringLiteral("_MW"))
                                       ? QStringLiteral("#,##0.000")
                                       : QStringLiteral("#,##0.00");
    };
}

void TdmPR_Statistik::SetParameter(int address, int listeID, const QDate &von, const QDate &bis, bool isSupplier)
{
    if (address != address_ || isSupplier != isSupplier_) {
        address_ = address;
        isSupplier_ = isSupplier;
    }
    SetListe(listeID);
    // Without a valid start the range shrinks to the end month alone.
    const QDate from = von.isValid() ? von : bis;
    // The layout variables are written only when the date differs from the stored one, so a valid
    // first date always reaches a layout that is already set.
    if (from != von_) {
        von_ = from;
        if (layout_)
            dm_Liste::SetVariable(*layout_, QStringLiteral("vonMonat"), QStringLiteral("von Ausw.Monat"), from.toString(QStringLiteral("MM/yyyy")));
    }
    if (bis != bis_) {
        bis_ = bis;
        if (layout_) {
            // The end month goes out under two names, so a layout can use it as the single month
            // or as the end of a range.
            dm_Liste::SetVariable(*layout_, QStringLiteral("Monat"), QStringLiteral("Monat"), bis.toString(QStringLiteral("MM/yyyy")));
            dm_Liste::SetVariable(*layout_, QStringLiteral("bisMonat"), QStringLiteral("bis Ausw.Monat"), bis.toString(QStringLiteral("MM/yyyy")));
        }
    }
    if (layout_)
        dm_Liste::ApplyEmptyListText(*layout_);
}

void TdmPR_Statistik::Prepare(const TPrParameter &param, ThvsPrint &layout, TDataSet *emptyCheck)
{
    PrepareCommon(param, layout, emptyCheck);
    // Typ 3 marks the address as a supplier, which the queries receive as IS_LIEFERANT = 1.
    SetParameter(param.Adresse, param.Liste, param.VonDatum, param.BisDatum, param.Typ == 3);
}
