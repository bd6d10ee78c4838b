// The fields of the print modules' data sets that carry keys, field by field: the text each prints
// (short name, long text, address number) and the key-like fields that print their numbers, on a
// seeded month of one supplier.
#include "modules_fixture.h"

#include "printing/modules/dm_PR_Lieferant.h"
#include "printing/modules/dm_PR_Molkerei.h"
#include "printing/modules/dm_PR_Proben.h"

#include <tuple>

using namespace modulestest;

namespace {

struct Printed {
    const char *field;
    QString text;
};

class KeyTexts : public ModulesTest {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(ModulesTest);
        const March m = seedMarch(false);
        dairy_ = m.dairy;
        janssen_ = m.janssen;
        rating_ = m.ratingJanssen;
        // Janssen's March: notified for cells (11 "S"), germs of consumer quality (1 "K"), quality
        // class 2, payment class 3 ("S"), status 2 ("B|endgültig")
        run(QStringLiteral("update KV_BEWERTUNG set N_ZZ=11, N_KZ=1, GT_KLASSE=2, BEZ_KLASSE=3 where ID=%1").arg(rating_));
        // a result changed by the user ("3"), reason "A", with fat marked "4" for reason "D" and an inhibitor "P"
        result_ = result(janssen_, QStringLiteral("2026-03-04"), 1250.5);
        run(QStringLiteral("update KV_UERGEBNIS set P_BKZ=4, P_BGR=4 where ID=%1").arg(result_));
        const int fat = rvalue(result_, 1, 4.05, QStringLiteral("2026-03-05"));
        run(QStringLiteral("update KV_UERG_AWERTE set BKZ=5, BGR=2 where ID=%1").arg(fat));
        rvalue(result_, 9, 1, QStringLiteral("2026-03-05"));
        run(QStringLiteral("insert into KV_BEW_PROBE(ID,BEWERTUNG,UERGEBNIS,AART,JOB) values(gen_id(KV_BEW_PROBE,1),%1,%2,%3,1)")
                .arg(rating_).arg(result_).arg((1 << 1) | (1 << 9)));
        commit();
    }

    // The first row's texts; on a difference every whole-number field of the row is named.
    static void expectTexts(TDataSet &ds, const std::vector<Printed> &rows)
    {
        SCOPED_TRACE(ds.Name.toStdString());
        ASSERT_FALSE(ds.IsEmpty());
        ds.First();
        bool differs = false;
        for (const Printed &p : rows) {
            const TField *f = ds.FindField(QString::fromLatin1(p.field));
            EXPECT_NE(f, nullptr) << p.field;
            if (!f)
                continue;
            EXPECT_EQ(f->DisplayText().toStdString(), p.text.toStdString()) << p.field;
            differs |= f->DisplayText() != p.text;
        }
        if (!differs)
            return;
        QStringList all;
        for (int i = 0; i < ds.FieldCount(); ++i)
            if (const TField *f = ds.Fields(i); f->DataType() == ftSmallint || f->DataType() == ftInteger)
                all << f->FieldName() + QStringLiteral("=") + f->AsString() + QStringLiteral(" '") + f->DisplayText() + QLatin1Char('\'');
        ADD_FAILURE() << all.join(QStringLiteral(", ")).toStdString();
    }

    QString number(int id) const { return QString::number(id); }
    // Janssen's rating and its positions, as the dairy's and the supplier's lists print them
    static std::vector<Printed> ratingKeys(std::vector<Printed> more)
    {
        more.insert(more.begin(), {{"N_ZZ", QStringLiteral("S")},
                                   {"N_KZ", QStringLiteral("K")},
                                   {"GT_KLASSE", QStringLiteral("2")},
                                   {"BEZ_KLASSE", QStringLiteral("S")}});
        return more;
    }
    static std::vector<Printed> positionKeys() { return {{"P_BKZ", QStringLiteral("3")}, {"HEMM", QStringLiteral("P")}}; }

    int dairy_ = 0, janssen_ = 0, rating_ = 0, result_ = 0;
};

TEST_P(KeyTexts, DairyModule)
{
    {
        TdmPR_Molkerei m;
        m.Prepare(request(13, dairy_, QDate(2026, 3, 1), QStringLiteral("x")), m.prAdresse, nullptr);
        m.qLieferant.Open();
        expectTexts(m.qLieferant, ratingKeys({{"BEW_STATUS", QStringLiteral("2")},
                                              {"LIEF_MOLK", number(janssen_)},
                                              {"MOLKEREI", number(dairy_)}}));
        m.qBewPos.Params().ParamByName(QStringLiteral("LIEF_MOLK")).SetAsInteger(janssen_);
        m.qBewPos.Open();
        expectTexts(m.qBewPos, positionKeys());

        // the list's conditions: fat at least 3
        run(QStringLiteral("insert into KV_LISTE_ART(ID,LISTE,ART,VBED,ANZAHL,JOB) values(gen_id(KV_ID,1),%1,1,5,3,0)").arg(m.Liste()));
        commit();
        m.qListe_Art.Open();
        expectTexts(m.qListe_Art, {{"ART", QStringLiteral("Fett")}, {"VBED", QStringLiteral(">=")}, {"ANZAHL", QStringLiteral("3")}});
    }
    {
        TdmPR_Molkerei m;
        m.Prepare(request(4, dairy_, QDate(2026, 3, 5), QStringLiteral("x")), m.prUErgebnis, nullptr);
        m.qUErg.Open();
        expectTexts(m.qUErg, {{"P_BKZ", QStringLiteral("3")},
                              {"P_BGR", QStringLiteral("A")},
                              {"FETT_BKZ", QStringLiteral("4")},
                              {"FETT_BGR", QStringLiteral("D")},
                              {"HEMM", QStringLiteral("P")},
                              {"LIEF_MOLK", number(janssen_)}});
    }
}

TEST_P(KeyTexts, SupplierModule)
{
    TdmPR_Lieferant m;
    TPrParameter p = request(1, janssen_, QDate(2026, 3, 1), QStringLiteral("x"));
    p.BisDatum = QDate(2026, 3, 31);
    m.Prepare(p, m.prLieferant, nullptr);
    m.qBewert.Open();
    expectTexts(m.qBewert, ratingKeys({{"BEW_STATUS", QStringLiteral("endgültig")}, {"LIEF_MOLK", number(janssen_)}}));
    m.qBewPos.Open();
    expectTexts(m.qBewPos, positionKeys());
}

// A warning letter's variables from its dairy's settings: named by the sample kind's short name,
// the comparison shown by its sign, both as the database names them when the module is made.
TEST_P(KeyTexts, WarningLetterVariablesNameTheKindAndTheComparison)
{
    // cells above 400 (comparison 4), germs from 100 on (comparison 5)
    for (const auto &[art, vbed, wert] : {std::tuple{5, 4, 400}, std::tuple{6, 5, 100}})
        run(QStringLiteral("insert into KV_MOLK_WBRIEFE (ID, MOLKEREI, ART, EW_VBED, EW_VWERT, EW_AKTIV, VERSAND, LISTE, JOB) "
                           "values (%1, 1, %2, %3, %4, 1, 1, 15, 0)").arg(gen("KV_ID")).arg(art).arg(vbed).arg(wert));
    commit();
    auto variables = [&] {
        TdmPR_Lieferant m;
        m.Prepare(request(15, janssen_, QDate(2026, 3, 6), QStringLiteral("x")), m.prLiefBrief, nullptr);
        QStringList v;
        for (int i = 0; i < m.prLiefBrief.Variables.Count(); ++i)
            if (const ThvsPrintVariableItem *item = m.prLiefBrief.Variables.GetItem(i); item->Name.startsWith(QStringLiteral("WBrief")))
                v << item->Name + QLatin1Char('=') + item->Value;
        v.sort();
        return v;
    };
    EXPECT_EQ(variables(), (QStringList{"WBrief GWVergl_KZ=>=", "WBrief GWVergl_ZZ=>", "WBrief GW_KZ=100", "WBrief GW_ZZ=400"}));
    run(QStringLiteral("update KV_SCHL_PWERT set NAME='Zellen' where ID=5"));
    run(QStringLiteral("update KV_SCHLUESSEL set NAME='über' where GRUPPE=3 and SCHLUESSEL=4"));
    commit();
    EXPECT_EQ(variables(), (QStringList{"WBrief GWVergl_KZ=>=", "WBrief GWVergl_Zellen=über", "WBrief GW_KZ=100", "WBrief GW_Zellen=400"}));
}

TEST_P(KeyTexts, SampleModule)
{
    const int tw = gen("KV_TWAGEN");
    run(QStringLiteral("insert into KV_TWAGEN(ID,BATCH_TW,JOB) values(%1,'TW-0305',0)").arg(tw));
    const int tour = gen("KV_TOUR");
    run(QStringLiteral("insert into KV_TOUR(ID,TWAGEN,TOUR,STATUS,MOLKEREI,JOB) values(%1,%2,12,2,%3,0)").arg(tour).arg(tw).arg(dairy_));
    const int bc = gen("KV_BARCODE");
    run(QStringLiteral("insert into KV_BARCODE(ID,NUMMER,JOB) values(%1,'40000101',0)").arg(bc));
    run(QStringLiteral("insert into KV_PROBE(ID,LIEF_MOLK,ORG_LNR,PDATUM,STATUS,BARCODE,TOUR,PNR_TW,MMENGE,JOB) "
                       "values(gen_id(KV_PROBE,1),%1,101,'2026-03-04 06:10',1,%2,%3,1,1000,0)").arg(janssen_).arg(bc).arg(tour));
    commit();
    TdmPR_Proben m;
    m.SetLayout(m.prTour, false, 1);
    m.SetParameter(tour, 0, 45, false, nullptr, std::nullopt);
    m.qTour.Open();
    expectTexts(m.qTour, {{"MOLKEREI", QStringLiteral("4711")}, {"TOUR_S", QStringLiteral("fertig")}});
    m.qProben.Open();
    expectTexts(m.qProben, {{"MOLKEREI_ID", QStringLiteral("4711")}, {"LIEF_MOLK", QStringLiteral("000101")}});
}

KV_FB_INSTANTIATE(KeyTexts);

} // namespace
