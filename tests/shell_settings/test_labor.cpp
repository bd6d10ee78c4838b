// The laboratory page: rows made on load, test barcodes, web users, the retention check, the
// freezing-point limits, the one S-class and the plausibility colours.
#include "foundation/hvs_hash.h"
#include "platform/ui/kv_actions.h"
#include "settings_db.h"
#include "shell/settings/kvEinstellungen.h"
#include "shell/settings/ui/fm_Einstellungen.h"
#include "shell/settings/ui/fr_Labor.h"

#include <QAction>
#include <gtest/gtest.h>

using namespace kvtest;

namespace {

class SettingsLabor : public SettingsTest {
protected:
    TfrLabor *open(TfmEinstellungen &dlg)
    {
        if (!dlg.SelectNode("Labor"))
            return nullptr;
        return dlg.PageOf<TfrLabor>();
    }
    QString message(const std::function<void()> &fn)
    {
        try {
            fn();
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }
};

TEST_P(SettingsLabor, RowsMadeOnLoadAreRolledBackByCancel)
{
    ASSERT_EQ(count("select count(*) from KV_PGRENZE"), 0);
    ASSERT_EQ(count("select count(*) from KV_PUEBERN"), 0);
    for (int result : {mrAbort, mrOk}) {
        TfmEinstellungen dlg;
        TfrLabor *page = open(dlg);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->LaborID(), 1);
        EXPECT_EQ(page->qPlausi.RecordCount(), 1);
        EXPECT_EQ(page->qPUebern.RecordCount(), 1);
        if (result == mrOk)
            KeepPicture(page, QStringLiteral("labor"));
        dlg.done(result);
        EXPECT_EQ(count("select count(*) from KV_PGRENZE where ADRESSE=1"), result == mrOk ? 1 : 0);
        EXPECT_EQ(count("select count(*) from KV_PUEBERN where ADRESSE=1"), result == mrOk ? 1 : 0);
    }
}

TEST_P(SettingsLabor, TestBarcodesArePaddedResetAndAddedAgainByNumber)
{
    EXPECT_EQ(kvEinstellungen::TestBarcode("123"), "00000123");
    EXPECT_EQ(message([] { kvEinstellungen::TestBarcode("0000"); }), "Barcode muss > 0 und max. 8-stellig sein!");
    EXPECT_EQ(message([] { kvEinstellungen::TestBarcode("12A"); }), "Barcode darf nur Ziffern enthalten!");
    exec("insert into KV_BARCODE(ID,NUMMER,STATUS,JOB) values(7001,'00000555',2,0)");
    exec("insert into KV_BARCODE(ID,NUMMER,STATUS,JOB) values(7002,'12A',2,0)");
    {
        TfmEinstellungen dlg;
        TfrLabor *page = open(dlg);
        ASSERT_EQ(page->memTestBCode.RecordCount(), 2);
        page->memTestBCode.Append();
        page->memTestBCode.FieldByName("NUMMER")->SetAsString("123");
        page->memTestBCode.Post();
        page->memTestBCode.Append();
        page->memTestBCode.FieldByName("NUMMER")->SetAsString("0000");
        EXPECT_ANY_THROW(page->memTestBCode.Post());
        page->memTestBCode.Cancel();
        ASSERT_TRUE(page->memTestBCode.Locate("NUMMER", "00000555"));
        page->memTestBCode.Delete();
        // a stored number that is no number is reset like any other
        ASSERT_TRUE(page->memTestBCode.Locate("NUMMER", "12A"));
        page->memTestBCode.Delete();
        EXPECT_EQ(page->ResetBarcodes(), (QStringList{"00000555", "12A"}));
        dlg.done(mrOk);
        EXPECT_EQ(dlg.result(), mrOk) << boxes_.shown.join('|').toStdString();
    }
    EXPECT_EQ(count("select STATUS from KV_BARCODE where NUMMER='00000555'"), 1);
    EXPECT_EQ(count("select STATUS from KV_BARCODE where NUMMER='12A'"), 1);
    EXPECT_EQ(count("select STATUS from KV_BARCODE where NUMMER='00000123'"), 2);
    {
        TfmEinstellungen dlg;
        TfrLabor *page = open(dlg);
        page->memTestBCode.Append();
        page->memTestBCode.FieldByName("NUMMER")->SetAsString("555");
        page->memTestBCode.Post();
        dlg.done(mrOk);
    }
    EXPECT_EQ(count("select count(*) from KV_BARCODE where NUMMER='00000555'"), 1);
    EXPECT_EQ(count("select STATUS from KV_BARCODE where NUMMER='00000555'"), 2);
}

TEST_P(SettingsLabor, WebUsersGetOnlyAPasswordHash)
{
    exec("update KV_LABOR set STAND_PASSWORT=0 where ID=1");
    TfmEinstellungen dlg;
    TfrLabor *page = open(dlg);
    page->qWeb.Append();
    page->qWeb.FieldByName("NAME")->SetAsString("webnutzer");
    // no password while the standard one is 0: refused
    EXPECT_ANY_THROW(page->qWeb.Post());
    EXPECT_EQ(message([&] { page->qWeb.FieldByName("PASSWORT")->SetText("kurz"); }), "Paßwort muss mindestens 6-Zeichen lang sein.");
    page->qWeb.FieldByName("PASSWORT")->SetText("geheim123");
    EXPECT_EQ(page->qWeb.FieldByName("PASSWORT")->Text(), "******");
    page->qWeb.Post();
    dlg.done(mrOk);
    EXPECT_EQ(scalar("select PASSWORT from KV_WEB where NAME='webnutzer'").toInt(), hvs_hash::HashString("geheim123"));
}

TEST_P(SettingsLabor, RetentionOfOneMonthIsRefused)
{
    TfmEinstellungen dlg;
    TfrLabor *page = open(dlg);
    page->qLabor.Edit();
    page->qLabor.FieldByName("WBRIEF_DEL_AKTIV")->SetAsInteger(1);
    page->qLabor.FieldByName("WBRIEF_DEL_MON")->SetAsInteger(1);
    EXPECT_EQ(message([&] { page->qLabor.Post(); }), "Warnbrief - Aufbewahrungsfrist in Monaten muss > 1");
    page->qLabor.FieldByName("WBRIEF_DEL_MON")->SetAsInteger(6);
    page->qLabor.Post();
    dlg.done(mrOk);
    EXPECT_EQ(count("select WBRIEF_DEL_MON from KV_LABOR where ID=1"), 6);
}

TEST_P(SettingsLabor, FreezingPointLimitsAreStoredNegativeAndThereIsOneSClass)
{
    TfmEinstellungen dlg;
    TfrLabor *page = open(dlg);
    struct Case {
        int art;
        const char *von;
    };
    for (Case c : {Case{8, "520"}, Case{1, "3,5"}}) {
        page->qPlausi_Art.Append();
        page->qPlausi_Art.FieldByName("ART")->SetAsInteger(c.art);
        page->qPlausi_Art.FieldByName("NB_VWERT")->SetText(QString::fromLatin1(c.von));
        page->qPlausi_Art.FieldByName("NB_BWERT")->SetText("0,52");
        page->qPlausi_Art.Post();
    }
    page->Actions->UpdateActions();
    QAction *neu = page->Action("Skl.Neu");
    ASSERT_NE(neu, nullptr);
    EXPECT_TRUE(neu->isEnabled());
    neu->trigger();
    page->qSkl.FieldByName("NUMMER")->SetAsInteger(1);
    page->qSkl.FieldByName("BEZEICHNUNG")->SetAsString("S");
    page->qSkl.Post();
    page->Actions->UpdateActions();
    EXPECT_FALSE(neu->isEnabled());
    dlg.done(mrOk);
    EXPECT_EQ(count("select cast(NB_VWERT*10000 as integer) from KV_PGRENZE_ART where ART=8"), -5200);
    EXPECT_EQ(count("select cast(NB_BWERT*10000 as integer) from KV_PGRENZE_ART where ART=8"), -5200);
    EXPECT_EQ(count("select cast(NB_VWERT*10000 as integer) from KV_PGRENZE_ART where ART=1"), 35000);
    EXPECT_EQ(count("select count(*) from KV_MOLK_SKL where MOLKEREI=1"), 1);
}

TEST_P(SettingsLabor, APlausibilityColourChangedBackIsStoredAndCancelRestoresTheStyles)
{
    TcxStyle &kl = dm_->srGrid.Style("syPlausiNorm_Kl");
    const TColor loaded = kl.Color;
    {
        TfmEinstellungen dlg;
        TfrLabor *page = open(dlg);
        page->SetPlausiColor(0, clRed);
        page->SetPlausiColor(0, clBlue);
        EXPECT_EQ(kl.Color, clBlue);
        page->SetPlausiColor(0, clRed);
        EXPECT_EQ(kl.Color, clRed);
        dlg.done(mrOk);
    }
    EXPECT_EQ(count("select NB_VFARBE from KV_PGRENZE where ADRESSE=1"), clRed);
    EXPECT_EQ(kl.Color, clRed);
    {
        TfmEinstellungen dlg;
        TfrLabor *page = open(dlg);
        page->SetPlausiColor(0, clBlue);
        dlg.done(mrAbort);
    }
    EXPECT_EQ(kl.Color, clRed);
    EXPECT_EQ(count("select NB_VFARBE from KV_PGRENZE where ADRESSE=1"), clRed);
    (void)loaded;
}

} // namespace

KV_FB_INSTANTIATE(SettingsLabor);
