#include "shell/settings/ui/fr_Labor.h"

#include "database/data/hvs_dbtools.h"
#include "database/data/kvMessages.h"
#include "database/dm/dm_DB.h"
#include "database/dm/ui/dm_DB_ui.h"
#include "database/product/kvTools.h"
#include "foundation/hvs_hash.h"
#include "foundation/kvException.h"
#include "platform/core/kv_error.h"
#include "platform/core/kv_format.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/ui/kv_actions.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_colorbutton.h"
#include "platform/ui/kv_dbedits.h"
#include "platform/ui/kv_grid.h"
#include "shell/settings/kvEinstellungen.h"

#include <QAction>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
using K = kvui::TkvEditorKind;
} // namespace

namespace fr_Labor {
std::function<bool(bool forUser)> PasswortDialog;
}

const kvui::TkvFieldTable TfrLabor::Fields = {
    // laboratory and address
    {.FieldName = "NUMMER", .Caption = "Labornummer", .Editor = K::Number},
    {.FieldName = "KURZ", .Caption = "Kurzname"},
    {.FieldName = "ANREDE", .Caption = "Anrede", .Editor = K::Number},
    {.FieldName = "NAME1", .Caption = "Name"},
    {.FieldName = "NAME2", .Caption = "Name 2"},
    {.FieldName = "NAME3", .Caption = "Name 3"},
    {.FieldName = "STRASSE", .Caption = "Straße"},
    {.FieldName = "ORTSTEIL", .Caption = "Ortsteil"},
    {.FieldName = "PLZ", .Caption = "Plz"},
    {.FieldName = "ORT", .Caption = "Ort"},
    // options
    {.FieldName = "PROBENEDIT_TYP", .Caption = "Proben bearbeiten", .Editor = K::Combo,
     .Items = {{"Tankwagentour", 0}, {"Labordatei", 1}}},
    {.FieldName = "HARNST_AUSBLENDEN", .Caption = "Harnstoffwerte nur für ausgewählte Lieferanten übernehmen",
     .Editor = K::CheckBox, .CheckedValue = 1, .UncheckedValue = 0},
    {.FieldName = "AUTOANALYZER", .Caption = "Harnstoffuntersuchung am Autoanalyzer für ausgewählte Lieferanten",
     .Editor = K::CheckBox, .CheckedValue = 1, .UncheckedValue = 0},
    {.FieldName = "ADIS_BEREITST", .Caption = "Datenbereitstellung bei neuer Probe", .Editor = K::CheckBox,
     .CheckedValue = 1, .UncheckedValue = 0},
    {.FieldName = "LISTENDRUCK_LEER", .Caption = "Ausgabe leere Liste", .Editor = K::Combo,
     .Items = {{"erstellen ohne Hinweis", 0}, {"erstellen mit Hinweis", 1}, {"unterdrücken", 2}}},
    {.FieldName = "LISTENDRUCK_LEER_TXT", .Caption = "Hinweistext"},
    // data takeover
    {.FieldName = "ALTER_PROBENAHME", .Caption = "max. Alter der Probenahme (Tage)", .Editor = K::Number},
    {.FieldName = "BARCODE_KTAGE", .Caption = "Karenzzeit Barcode (Tage)", .Editor = K::Number},
    {.FieldName = "DIFF_PROBENAHME", .Caption = "max. Probelaufzeit (Tage)", .Editor = K::Number},
    {.FieldName = "ABSTAND_MPROBE", .Caption = "max. Abstand Mehrfachprobe (Stunden)", .Editor = K::Number},
    {.FieldName = "GPKT_FW_GW", .Caption = "Basiswert Gefrierpunkt, ab dem Fremdwasser berechnet wird", .Editor = K::Number},
    {.FieldName = "GPKT_STORNO", .Caption = "Storno Aktiv", .Editor = K::CheckBox, .CheckedValue = 1, .UncheckedValue = 0},
    {.FieldName = "GPKT_STORNO_GW", .Caption = "Storno, wenn Gefrierpunkt <", .Editor = K::Number},
    {.FieldName = "FP_STORNO", .Caption = "Probe wird storniert, wenn der Abstand zur Vorprobe zu gering ist",
     .Editor = K::CheckBox, .CheckedValue = 1, .UncheckedValue = 0},
    {.FieldName = "FP_STORNO_INH", .Caption = "Inhaltsstoffe < (Tage)", .Editor = K::Number},
    {.FieldName = "FP_STORNO_KZ", .Caption = "Keimzahlen < (Tage)", .Editor = K::Number},
    {.FieldName = "TW_TYP_LNR", .Caption = "Molk-Nr.  vorangestellt (Lief-Nr. <=9999)", .Editor = K::CheckBox,
     .CheckedValue = 1, .UncheckedValue = 0},
    {.FieldName = "BATCHLAB_EINLESEN", .Caption = "P-Datum ignorieren", .Editor = K::CheckBox, .CheckedValue = 1,
     .UncheckedValue = 0},
    {.FieldName = "BATCHLAB_BARCODE", .Caption = "Prüfziffer Barcode ignorieren", .Editor = K::CheckBox,
     .CheckedValue = 1, .UncheckedValue = 0},
    {.FieldName = "SPROBE_NUR_BGR", .Caption = "Fehler bei Probenahme nur kennzeichnen", .Editor = K::CheckBox,
     .CheckedValue = 1, .UncheckedValue = 0},
    // rating and notification
    {.FieldName = "GK1_KZ", .Caption = "Güteklasse 1: Keimzahl  <=", .Editor = K::Number},
    {.FieldName = "GK2_KZ", .Caption = "Güteklasse 2: Keimzahl  <=", .Editor = K::Number},
    {.FieldName = "ZZ_NOTI", .Caption = "Notifizierung: Zellzahl  >", .Editor = K::Number},
    {.FieldName = "KZ_NOTI", .Caption = "Notifizierung: Keimzahl  >", .Editor = K::Number},
    {.FieldName = "GPKT_ABZUG", .Caption = "Gefrierpunktabzug: Gefrierpunkt >", .Editor = K::Number},
    // germ-count carry-over
    {.FieldName = "KZK_AKTIV", .Caption = "Keimzahlkorrektur Aktiv", .Editor = K::CheckBox, .CheckedValue = 1,
     .UncheckedValue = 0},
    {.FieldName = "KZK_X", .Caption = "Keimzahlen sind um ... % der Differenz zur Vorprobe zu mindern,", .Editor = K::Number},
    {.FieldName = "KZK_Y", .Caption = "wenn die Vorprobe um mindestens ... höher liegt", .Editor = K::Number},
    {.FieldName = "KZK_G", .Caption = "und der Wert unter dem Grenzwert ... * 1000 liegt.", .Editor = K::Number},
    {.FieldName = "KZK_Z", .Caption = "Das Ergebnis darf nicht kleiner als ... werden.", .Editor = K::Number},
    // letters
    {.FieldName = "WBRIEF_VERSAND", .Caption = "Versandart Warnbriefe (1 Brief, 2 eMail, 4 Fax)", .Editor = K::Number},
    {.FieldName = "WBRIEF_DEL_AKTIV", .Caption = "Warnbriefe: Löschen nach Ablauf der", .Editor = K::CheckBox,
     .CheckedValue = 1, .UncheckedValue = 0},
    {.FieldName = "WBRIEF_DEL_MON", .Caption = "Warnbriefe: Aufbewahrungsfrist in Monaten", .Editor = K::Number},
    {.FieldName = "IBRIEF_VERSAND", .Caption = "Versandart Infobriefe (1 Brief, 2 eMail, 4 Fax)", .Editor = K::Number},
    {.FieldName = "IBRIEF_DEL_AKTIV", .Caption = "Infobriefe: Löschen nach Ablauf der", .Editor = K::CheckBox,
     .CheckedValue = 1, .UncheckedValue = 0},
    {.FieldName = "IBRIEF_DEL_MON", .Caption = "Infobriefe: Aufbewahrungsfrist in Monaten", .Editor = K::Number},
    // grids
    {.FieldName = "ART", .Caption = "Probenart", .Editor = K::None, .Width = 80, .Required = true},
    {.FieldName = "ART", .Caption = "Ereignis", .Editor = K::None, .Width = 80, .Required = true},
    {.FieldName = "AKTIV", .Caption = "Aktiv", .Editor = K::None, .Width = 50, .CheckedValue = 1, .UncheckedValue = 0},
    {.FieldName = "NB_VWERT", .Caption = "von", .Editor = K::None, .Width = 70},
    {.FieldName = "NB_BWERT", .Caption = "bis", .Editor = K::None, .Width = 70},
    {.FieldName = "NB_AKTIV", .Caption = "Aktiv", .Editor = K::None, .Width = 50, .CheckedValue = 1, .UncheckedValue = 0},
    {.FieldName = "ABWVP_WERT", .Caption = "abs. Wert", .Editor = K::None, .Width = 70},
    {.FieldName = "ABWVP_PROZ", .Caption = "in %", .Editor = K::None, .Width = 50, .CheckedValue = 1, .UncheckedValue = 0},
    {.FieldName = "ABWVP_AKTIV", .Caption = "Aktiv", .Editor = K::None, .Width = 50, .CheckedValue = 1,
     .UncheckedValue = 0},
    {.FieldName = "NUMMER", .Caption = "Nr.", .Editor = K::None, .Width = 50, .Required = true},
    {.FieldName = "BEZEICHNUNG", .Caption = "Bezeichnung", .Editor = K::None, .Width = 220, .Required = true},
    {.FieldName = "EW_VBED", .Caption = "Bed.", .Editor = K::None, .Width = 50},
    {.FieldName = "EW_VWERT", .Caption = "Grenzwert", .Editor = K::None, .Width = 80},
    {.FieldName = "EW_AKTIV", .Caption = "Aktiv", .Editor = K::None, .Width = 50, .CheckedValue = 1, .UncheckedValue = 0},
    {.FieldName = "ART_VERSAND_BRIEF", .Caption = "Brief", .Editor = K::None, .Width = 60},
    {.FieldName = "ART_VERSAND_EMAIL", .Caption = "eMail", .Editor = K::None, .Width = 60},
    {.FieldName = "ART_VERSAND_FAX", .Caption = "Fax", .Editor = K::None, .Width = 60},
    {.FieldName = "VERSAND", .Caption = "Versand", .Editor = K::None, .Width = 60},
    {.FieldName = "LISTE", .Caption = "Brief", .Editor = K::None, .Width = 60},
    {.FieldName = "NUMMER", .Caption = "Test-Barcode", .DataType = ftString, .Size = 8, .Editor = K::None, .Width = 120,
     .Required = true},
    {.FieldName = "NAME", .Caption = "Benutzername", .Editor = K::None, .Width = 200, .Required = true},
    {.FieldName = "PASSWORT", .Caption = "Paßwort", .Editor = K::None, .Width = 120, .Required = true},
};

namespace {
const QStringList kAdresse = {"KURZ", "ANREDE", "NAME1", "NAME2", "NAME3", "STRASSE", "ORTSTEIL", "PLZ", "ORT"};
const QStringList kOptionen = {"PROBENEDIT_TYP", "HARNST_AUSBLENDEN", "AUTOANALYZER", "ADIS_BEREITST",
                               "LISTENDRUCK_LEER", "LISTENDRUCK_LEER_TXT"};
const QStringList kUebernahme = {"ALTER_PROBENAHME", "BARCODE_KTAGE", "DIFF_PROBENAHME", "ABSTAND_MPROBE", "GPKT_FW_GW",
                                 "GPKT_STORNO", "GPKT_STORNO_GW", "FP_STORNO", "FP_STORNO_INH", "FP_STORNO_KZ",
                                 "TW_TYP_LNR", "BATCHLAB_EINLESEN", "BATCHLAB_BARCODE", "SPROBE_NUR_BGR"};
const QStringList kBewertung = {"GK1_KZ", "GK2_KZ", "ZZ_NOTI", "KZ_NOTI", "GPKT_ABZUG"};
const QStringList kKzk = {"KZK_AKTIV", "KZK_X", "KZK_Y", "KZK_G", "KZK_Z"};
const QStringList kBriefe = {"WBRIEF_VERSAND", "WBRIEF_DEL_AKTIV", "WBRIEF_DEL_MON",
                             "IBRIEF_VERSAND", "IBRIEF_DEL_AKTIV", "IBRIEF_DEL_MON"};
const QStringList kPUebernArt = {"ART#Probenart", "AKTIV"};
const QStringList kPlausiArt = {"ART#Probenart", "NB_VWERT", "NB_BWERT", "NB_AKTIV", "ABWVP_WERT", "ABWVP_PROZ", "ABWVP_AKTIV"};
const QStringList kSkl = {"NUMMER#Nr.", "BEZEICHNUNG"};
const QStringList kWBrief = {"ART#Probenart", "EW_VBED", "EW_VWERT", "ART_VERSAND_BRIEF", "ART_VERSAND_EMAIL",
                             "ART_VERSAND_FAX", "EW_AKTIV", "VERSAND", "LISTE"};
const QStringList kIBrief = {"ART#Ereignis", "ART_VERSAND_BRIEF", "ART_VERSAND_EMAIL", "ART_VERSAND_FAX", "AKTIV",
                             "VERSAND", "LISTE"};
const QStringList kBarcode = {"NUMMER#Test-Barcode"};
const QStringList kWeb = {"NAME#Benutzername", "PASSWORT"};

// Check-box columns of the grids.
void markCheckBoxes(QList<kvui::TkvColumn> &cols)
{
    for (kvui::TkvColumn &c : cols)
        if (c.FieldName.endsWith(QLatin1String("AKTIV")) || c.FieldName == QLatin1String("ABWVP_PROZ")) {
            c.CheckBox = true;
            c.CheckedValue = 1;
            c.UncheckedValue = 0;
        }
}

const char *const kPlausiFields[4] = {"NB_VFARBE", "NB_VFONTFARBE", "NB_BFARBE", "NB_BFONTFARBE"};
} // namespace

TfrLabor::TfrLabor(QWidget *owner) : TfrcEinstellungen(owner), Tr(dmDB->db)
{
    struct QDef {
        TkvEditQuery *q;
        const char *sql, *table, *generator;
    };
    const QDef defs[] = {
        {&qLabor, "SELECT * FROM KV_LABOR", "KV_LABOR", ""},
        {&qAdresse, "SELECT ID, NUMMER, KURZ, ANREDE, NAME1, NAME2, NAME3, STRASSE, ORTSTEIL, PLZ, ORT, PFACH_PLZ, PFACH_NR, "
                    "LAND, RBEZ, KREIS, TEL1, TEL2, FAX, EMAIL, ID_ABGLEICH, JOB FROM KV_ADRESSE WHERE ID=:ID",
         "KV_ADRESSE", ""},
        {&qPUebern, "SELECT * FROM KV_PUEBERN WHERE ADRESSE=:ID", "KV_PUEBERN", "KV_PUEBERN"},
        {&qPUebern_Art, "SELECT ID, PUEBERN, ART, AKTIV, JOB FROM KV_PUEBERN_ART WHERE PUEBERN=:ID order by ART",
         "KV_PUEBERN_ART", "KV_PUEBERN_ART"},
        {&qPlausi, "SELECT * FROM KV_PGRENZE WHERE ADRESSE=:ID", "KV_PGRENZE", "KV_PGRENZE"},
        {&qPlausi_Art, "SELECT ID, PGRENZE, ART, NB_VWERT, NB_BWERT, NB_AKTIV, ABWVP_WERT, ABWVP_PROZ, ABWVP_AKTIV, JOB "
                       "FROM KV_PGRENZE_ART WHERE PGRENZE=:ID order by ID",
         "KV_PGRENZE_ART", "KV_PGRENZE_ART"},
        {&qSkl, "SELECT ID, MOLKEREI, NUMMER, BEZEICHNUNG, JOB FROM KV_MOLK_SKL WHERE MOLKEREI=:ID ORDER BY NUMMER",
         "KV_MOLK_SKL", "KV_MOLK_SKL"},
        {&qWeb, "SELECT ID, ADRESSE, NAME, PASSWORT FROM KV_WEB WHERE ADRESSE=:ID ORDER by NAME", "KV_WEB", "KV_WEB"},
        {&qWBrief, "SELECT ID, MOLKEREI, ART, EW_VBED, EW_VWERT, EW_AKTIV, LISTE, JOB, VERSAND, ART_VERSAND_BRIEF, "
                   "ART_VERSAND_EMAIL, ART_VERSAND_FAX FROM KV_MOLK_WBRIEFE WHERE MOLKEREI=:ID order by ART",
         "KV_MOLK_WBRIEFE", "KV_MOLK_WBRIEFE"},
        {&qIBrief, "SELECT ID, MOLKEREI, ART, AKTIV, LISTE, JOB, VERSAND, ART_VERSAND_BRIEF, ART_VERSAND_EMAIL, "
                   "ART_VERSAND_FAX FROM KV_MOLK_IBRIEFE WHERE MOLKEREI=:ID order by ART",
         "KV_MOLK_IBRIEFE", "KV_MOLK_IBRIEFE"},
    };
    for (const QDef &d : defs) {
        d.q->SetDatabase(&dmDB->db);
        d.q->SetTransaction(&Tr);
        d.q->SetSQL(QString::fromLatin1(d.sql));
        d.q->UpdateTable = QString::fromLatin1(d.table);
        d.q->Generator = QString::fromLatin1(d.generator);
        OwnDataSets << d.q;
        if (d.q != &qLabor && d.q != &qAdresse && d.q != &qPUebern && d.q != &qPlausi)
            d.q->BeforePost = [](TDataSet &ds) { dm_DB::SetJobField(ds.FindField(QStringLiteral("JOB"))); };
    }
    // the standard password is changed by its own dialog, never written back from here
    qLabor.NotWritten << QStringLiteral("STAND_PASSWORT");
    OwnDataSets << &memTestBCode;

    qLabor.BeforePost = [this](TDataSet &ds) {
        for (auto [prefix, name] : {std::pair{"WBRIEF", "Warnbrief"}, std::pair{"IBRIEF", "Infobrief"}})
            if (ds.FieldByName(QString::fromLatin1(prefix) + QStringLiteral("_DEL_AKTIV"))->AsInteger() == 1 &&
                ds.FieldByName(QString::fromLatin1(prefix) + QStringLiteral("_DEL_MON"))->AsInteger() <= 1)
                throw EkvExceptionEingabe(
                    this, kv::Format(QStringLiteral("%s - Aufbewahrungsfrist in Monaten muss > %d"), {QString::fromLatin1(name), 1}));
        kvTools::ScaleFloatField(*ds.FieldByName(QStringLiteral("GPKT_ABZUG")), 3, true);
        dm_DB::SetJobField(ds.FindField(QStringLiteral("JOB")));
    };
    qLabor.AfterPost = [this](TDataSet &) { laborWritten_ = true; };
    qAdresse.BeforePost = [](TDataSet &ds) { dm_DB::SetJobField(ds.FindField(QStringLiteral("JOB"))); };
    qPUebern.BeforePost = [this](TDataSet &ds) {
        ds.FieldByName(QStringLiteral("ADRESSE"))->SetAsInteger(laborId_);
        dm_DB::SetJobField(ds.FindField(QStringLiteral("JOB")));
    };
    qPlausi.BeforePost = qPUebern.BeforePost;
    qPUebern_Art.BeforePost = [this](TDataSet &ds) {
        ds.FieldByName(QStringLiteral("PUEBERN"))->SetAsInteger(qPUebern.FieldByName(QStringLiteral("ID"))->AsInteger());
        dm_DB::SetJobField(ds.FindField(QStringLiteral("JOB")));
    };
    qPUebern_Art.OnPostError = [](TDataSet &, const std::exception &e, TDataAction &action) {
        hvs_FIBTools::HandleDuplicateKey(e, action, QStringLiteral("Probenart für Datenübernahme schon vorhanden!"));
    };
    qPUebern_Art.BeforeDelete = [this](TDataSet &) { ConfirmOrAbort(QStringLiteral("Probenart für Datenübernahme löschen?")); };
    qPlausi_Art.BeforePost = [this](TDataSet &ds) {
        if (ds.FieldByName(QStringLiteral("ART"))->AsInteger() == 8)
            for (const char *f : {"NB_VWERT", "NB_BWERT"})
                kvTools::ScaleFloatField(*ds.FieldByName(QString::fromLatin1(f)), 3, true);
        ds.FieldByName(QStringLiteral("PGRENZE"))->SetAsInteger(qPlausi.FieldByName(QStringLiteral("ID"))->AsInteger());
        dm_DB::SetJobField(ds.FindField(QStringLiteral("JOB")));
    };
    qPlausi_Art.OnPostError = [](TDataSet &, const std::exception &e, TDataAction &action) {
        hvs_FIBTools::HandleDuplicateKey(e, action, QStringLiteral("Probenart für Plausibilitätseinstellung schon vorhanden!"));
    };
    qPlausi_Art.BeforeDelete = [this](TDataSet &) {
        ConfirmOrAbort(QStringLiteral("Parameter für Plausibilitätseinstellung löschen?"));
    };
    auto molkerei = [this](TDataSet &ds) {
        ds.FieldByName(QStringLiteral("MOLKEREI"))->SetAsInteger(laborId_);
        dm_DB::SetJobField(ds.FindField(QStringLiteral("JOB")));
    };
    qSkl.BeforePost = molkerei;
    qWBrief.BeforePost = molkerei;
    qIBrief.BeforePost = molkerei;
    qSkl.OnPostError = [](TDataSet &, const std::exception &e, TDataAction &action) {
        hvs_FIBTools::HandleDuplicateKey(e, action, QStringLiteral("S-Klasse für Labor schon vorhanden!"));
    };
    qSkl.BeforeDelete = [this](TDataSet &) { ConfirmOrAbort(QStringLiteral("S-Klasse löschen?")); };
    qWBrief.OnPostError = [](TDataSet &ds, const std::exception &e, TDataAction &action) {
        hvs_FIBTools::HandleDuplicateKey(
            e, action, kv::Format(QStringLiteral("Probenart \"%s\" schon vorhanden!"), {ds.FieldByName(QStringLiteral("ART"))->AsString()}));
    };
    qWBrief.BeforeDelete = [this](TDataSet &) { ConfirmOrAbort(QStringLiteral("Probenart für Warnbrief löschen?")); };
    qIBrief.OnPostError = [](TDataSet &ds, const std::exception &e, TDataAction &action) {
        hvs_FIBTools::HandleDuplicateKey(
            e, action, kv::Format(QStringLiteral("Ereignis \"%s\" schon vorhanden!"), {ds.FieldByName(QStringLiteral("ART"))->AsString()}));
    };
    qIBrief.BeforeDelete = [this](TDataSet &) { ConfirmOrAbort(QStringLiteral("Ereignis für Infobrief löschen?")); };

    // web users: the password column shows asterisks and takes a new password, stored as its hash only
    qWeb.BeforePost = [this](TDataSet &ds) {
        kvTools::CheckRequiredText({ds.FieldByName(QStringLiteral("NAME"))});
        TField *pw = ds.FieldByName(QStringLiteral("PASSWORT"));
        if (pw->IsNull()) {
            kv::fb::Statement q(dmDB->db, Tr, QStringLiteral("select STAND_PASSWORT from KV_LABOR where ID=1"));
            const QVariant stand = q.scalar();
            if (!stand.isNull() && stand.toInt() != 0)
                pw->SetAsInteger(stand.toInt());
        }
        ds.FieldByName(QStringLiteral("ADRESSE"))->SetAsInteger(laborId_);
    };
    qWeb.OnPostError = [](TDataSet &, const std::exception &e, TDataAction &action) {
        hvs_FIBTools::HandleDuplicateKey(e, action, QStringLiteral("Benutzername existiert schon!"));
    };
    qWeb.BeforeDelete = [this](TDataSet &) { ConfirmOrAbort(QStringLiteral("Web-Nutzer löschen?")); };
    qWeb.AfterOpen = [](TDataSet &ds) {
        TField *pw = ds.FieldByName(QStringLiteral("PASSWORT"));
        pw->OnGetText = [](TField &f, QString &text, bool) {
            text = f.IsNull() || f.AsInteger() == hvs_hash::HashString(QString()) ? QString() : QStringLiteral("******");
        };
        pw->OnSetText = [](TField &f, const QString &text) {
            if (text.isEmpty()) {
                f.Clear();
                return;
            }
            if (kvTools::CheckPasswordText(text) == 2)
                throw EkvExceptionEingabe(nullptr, QStringLiteral("Paßwort muss mindestens 6-Zeichen lang sein."));
            f.SetAsInteger(hvs_hash::HashString(text));
        };
    };

    // test barcodes: only new rows; a deleted one is reset when the page is saved
    kvui::CreateFields(Part(Fields, kBarcode), memTestBCode);
    memTestBCode.Open();
    memTestBCode.BeforeEdit = [](TDataSet &) { throw kv::EAbort(); };
    memTestBCode.BeforePost = [this](TDataSet &ds) {
        if (loading_)
            return;
        TField *n = ds.FieldByName(QStringLiteral("NUMMER"));
        n->SetAsString(kvEinstellungen::TestBarcode(n->AsString()));
    };
    memTestBCode.BeforeDelete = [this](TDataSet &ds) {
        ConfirmOrAbort(QStringLiteral("Test-Barcode wirklich zurücksetzen?"));
        const QString n = ds.FieldByName(QStringLiteral("NUMMER"))->AsString();
        if (!reset_.contains(n))
            reset_ << n;
    };

    struct SDef {
        TDataSource *s;
        TDataSet *d;
    };
    for (const SDef &s : {SDef{&dsLabor, &qLabor}, SDef{&dsAdresse, &qAdresse}, SDef{&dsPUebern_Art, &qPUebern_Art},
                          SDef{&dsPlausi_Art, &qPlausi_Art}, SDef{&dsSkl, &qSkl}, SDef{&dsWeb, &qWeb},
                          SDef{&dsWBrief, &qWBrief}, SDef{&dsIBrief, &qIBrief}, SDef{&dsTestBCode, &memTestBCode}})
        s.s->SetDataSet(s.d);

    Actions = new kvui::TkvActionList(this);
    pcLabor = new QTabWidget(this);
    auto *head = new QFormLayout;
    kvui::TkvEditorRows headRows = kvui::BuildEditorRows(Part(Fields, {"NUMMER#Labornummer"}), &dsLabor, this);
    auto *adrPage = editorPage(kAdresse, &dsAdresse);
    pcLabor->addTab(adrPage, QStringLiteral("&Adresse"));
    pcLabor->addTab(editorPage(kOptionen, &dsLabor), QStringLiteral("Einstellungen"));

    auto *uebern = new QWidget(pcLabor);
    auto *ul = new QHBoxLayout(uebern);
    ul->addWidget(editorPage(kUebernahme, &dsLabor), 3);
    auto *gbAnalyse = new QGroupBox(QStringLiteral(" Analysewerte "), uebern);
    auto *gal = new QVBoxLayout(gbAnalyse);
    gal->addWidget(gridPage(QStringLiteral("PUebern_Art"), kPUebernArt, &dsPUebern_Art, qPUebern_Art,
                            [this] { qPUebern_Art.Append(); }, [this] { return qPUebern.Active() && !qPUebern.IsEmpty(); }));
    ul->addWidget(gbAnalyse, 2);
    pcLabor->addTab(uebern, QStringLiteral("&Datenübernahme"));
    pcLabor->addTab(editorPage(kBewertung, &dsLabor), QStringLiteral("&Bewertung/Notifizerung"));

    auto *plausi = new QWidget(pcLabor);
    auto *pl = new QVBoxLayout(plausi);
    pl->addWidget(gridPage(QStringLiteral("Plausi_Art"), kPlausiArt, &dsPlausi_Art, qPlausi_Art,
                           [this] { qPlausi_Art.Append(); }, [this] { return qPlausi.Active() && !qPlausi.IsEmpty(); }),
                  2);
    auto *gbFarbe = new QGroupBox(QStringLiteral(" Abweichung Normbereich "), plausi);
    auto *gf = new QGridLayout(gbFarbe);
    gf->addWidget(new QLabel(QStringLiteral("- Farbe -"), gbFarbe), 0, 0);
    gf->addWidget(new QLabel(QStringLiteral("< von"), gbFarbe), 0, 1);
    gf->addWidget(new QLabel(QStringLiteral("> bis"), gbFarbe), 0, 2);
    gf->addWidget(new QLabel(QStringLiteral("Hintergrund"), gbFarbe), 1, 0);
    gf->addWidget(new QLabel(QStringLiteral("Schrift"), gbFarbe), 2, 0);
    kvui::TkvColorButton **boxes[4] = {&cbVFarbe, &cbVFontFarbe, &cbBFarbe, &cbBFontFarbe};
    for (int i = 0; i < 4; ++i) {
        *boxes[i] = new kvui::TkvColorButton(gbFarbe);
        gf->addWidget(*boxes[i], 1 + i % 2, 1 + i / 2);
        connect(*boxes[i], &kvui::TkvColorButton::colorChanged, this, kvui::Slot([this, i](const QColor &c) {
            if (!loading_)
                SetPlausiColor(i, dm_DB_ui::FromQColor(c));
        }));
    }
    auto *gbKzk = new QGroupBox(QStringLiteral(" Keimzahlverschleppung "), plausi);
    auto *gk = new QVBoxLayout(gbKzk);
    gk->addWidget(editorPage(kKzk, &dsLabor));
    auto *lower = new QHBoxLayout;
    lower->addWidget(gbFarbe);
    lower->addWidget(gbKzk, 1);
    pl->addLayout(lower);
    pcLabor->addTab(plausi, QStringLiteral("&Plausibilitätsgrenzen"));

    pcLabor->addTab(gridPage(QStringLiteral("Skl"), kSkl, &dsSkl, qSkl, [this] { qSkl.Append(); },
                             [this] { return laborId_ > 0 && qSkl.Active() && qSkl.IsEmpty(); }),
                    QStringLiteral("&S-Klassen"));
    auto *wbrief = new QWidget(pcLabor);
    auto *wl = new QVBoxLayout(wbrief);
    wl->addWidget(gridPage(QStringLiteral("WBrief"), kWBrief, &dsWBrief, qWBrief, [this] { qWBrief.Append(); },
                           [this] { return laborId_ > 0; }),
                  2);
    wl->addWidget(editorPage(kBriefe.mid(0, 3), &dsLabor));
    pcLabor->addTab(wbrief, QStringLiteral("&Warnbriefe"));
    auto *ibrief = new QWidget(pcLabor);
    auto *il = new QVBoxLayout(ibrief);
    il->addWidget(gridPage(QStringLiteral("IBrief"), kIBrief, &dsIBrief, qIBrief, [this] { qIBrief.Append(); },
                           [this] { return laborId_ > 0; }),
                  2);
    il->addWidget(editorPage(kBriefe.mid(3), &dsLabor));
    pcLabor->addTab(ibrief, QStringLiteral("&Notif.-/Infobriefe"));
    pcLabor->addTab(gridPage(QStringLiteral("Barcode"), kBarcode, &dsTestBCode, memTestBCode,
                             [this] { memTestBCode.Append(); }, [] { return true; }),
                    QStringLiteral("&Barcode"));
    auto *web = new QWidget(pcLabor);
    auto *webl = new QVBoxLayout(web);
    webl->addWidget(gridPage(QStringLiteral("Web"), kWeb, &dsWeb, qWeb, [this] { qWeb.Append(); },
                             [this] { return laborId_ > 0; }));
    btnStandPasswort = new QPushButton(QStringLiteral("Standardpaßwort Web-Erstanmeldung ändern"), web);
    webl->addWidget(btnStandPasswort, 0, Qt::AlignLeft);
    connect(btnStandPasswort, &QPushButton::clicked, this, kvui::Slot([this] {
        if (!kvMessages::YesNo(QStringLiteral("Wollen Sie wirklich das Standardpaßwort für die Web-Erstanmeldung ändern?")))
            return;
        // the laboratory row changed here is locked by this page until the dialog saves
        if (laborWritten_)
            throw EkvExceptionEingabe(this, QStringLiteral("Bitte die Einstellungen zuerst speichern."));
        if (fr_Labor::PasswortDialog)
            fr_Labor::PasswortDialog(false);
    }));
    pcLabor->addTab(web, QStringLiteral("&Web"));

    // leaving a page posts its pending rows
    connect(pcLabor, &QTabWidget::currentChanged, this, kvui::Slot([this] {
        for (TDataSet *d : std::initializer_list<TDataSet *>{&qPUebern_Art, &qPlausi_Art, &qSkl, &memTestBCode})
            hvs_dbtools::PostIfEditing(*d);
    }));

    head->addRow(headRows.Layout);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(head);
    lay->addWidget(pcLabor, 1);
}

TfrLabor::~TfrLabor()
{
    for (TDataSource *s : {&dsLabor, &dsAdresse, &dsPUebern_Art, &dsPlausi_Art, &dsSkl, &dsWeb, &dsWBrief, &dsIBrief, &dsTestBCode})
        s->SetDataSet(nullptr);
    hvs_dbtools::CloseFrameDataSets(OwnDataSets);
    Tr.rollbackIfActive();
}

QWidget *TfrLabor::editorPage(const QStringList &names, TDataSource *source)
{
    auto *w = new QWidget(this);
    kvui::TkvEditorRows rows = kvui::BuildEditorRows(Part(Fields, names), source, w);
    auto *lay = new QVBoxLayout(w);
    lay->addLayout(rows.Layout);
    lay->addStretch();
    return w;
}

QWidget *TfrLabor::gridPage(const QString &key, const QStringList &names, TDataSource *source, TDataSet &ds,
                            std::function<void()> neu, std::function<bool()> neuEnabled)
{
    auto *w = new QWidget(this);
    auto *tb = new QToolBar(w);
    tb->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QAction *aNeu = tb->addAction(QStringLiteral("Neu"));
    QAction *aSave = tb->addAction(QStringLiteral("Speichern"));
    QAction *aDel = tb->addAction(QStringLiteral("Löschen"));
    actions_.insert(key + QStringLiteral(".Neu"), aNeu);
    connect(aNeu, &QAction::triggered, this, kvui::Slot([neu] { neu(); }));
    connect(aSave, &QAction::triggered, this, kvui::Slot([&ds] { ds.Post(); }));
    connect(aDel, &QAction::triggered, this, kvui::Slot([&ds] { ds.Delete(); }));
    Actions->Add(aNeu, [&ds, neuEnabled] { return ds.Active() && !IsEditState(ds.State()) && neuEnabled(); });
    Actions->Add(aSave, [&ds] { return IsEditState(ds.State()); });
    Actions->Add(aDel, [&ds] { return ds.Active() && !ds.IsEmpty() && !IsEditState(ds.State()); });
    auto *grid = new kvui::TkvGrid(w);
    grid->SetDataSource(source);
    QList<kvui::TkvColumn> cols = kvui::GridColumns(Part(Fields, names));
    markCheckBoxes(cols);
    grid->SetColumns(cols);
    auto *lay = new QVBoxLayout(w);
    lay->addWidget(tb);
    lay->addWidget(grid);
    return w;
}

int TfrLabor::job() const { return dmDB->GetAnmeldung(1); }

void TfrLabor::ensureRow(TkvEditQuery &q, const QString &)
{
    hvs_dbtools::OpenFrameDataSet(q, window());
    if (q.IsEmpty() && laborId_ > 0) {
        q.Append();
        q.Post();
    }
}

void TfrLabor::LoadSettings()
{
    loading_ = true;
    const auto done = qScopeGuard([this] { loading_ = false; });
    hvs_dbtools::ReopenFrameDataSet(qLabor, window());
    kvui::ApplyToFields(Part(Fields, kOptionen + kUebernahme + kBewertung + kKzk + kBriefe + QStringList{"NUMMER#Labornummer"}),
                        qLabor);
    laborOpened();
    rememberedKl_ = plausiStyle(0);
    rememberedGr_ = plausiStyle(2);
    showPlausiColors();
    Actions->UpdateActions();
}

void TfrLabor::laborOpened()
{
    laborId_ = qLabor.IsEmpty() ? 0 : qLabor.FieldByName(QStringLiteral("ID"))->AsInteger();
    for (const char *f : {"GPKT_FW_GW", "GPKT_STORNO_GW", "GPKT_ABZUG"})
        dm_DB::AttachPWertSetText(qLabor.FieldByName(QString::fromLatin1(f)), 8);
    for (TkvEditQuery *q : {&qAdresse, &qPUebern, &qPlausi, &qSkl, &qWeb, &qWBrief, &qIBrief}) {
        q->Close();
        q->Params().ParamByName(QStringLiteral("ID")).SetAsInteger(laborId_);
    }
    hvs_dbtools::OpenFrameDataSet(qAdresse, window());
    kvui::ApplyToFields(Part(Fields, kAdresse), qAdresse);
    hvs_dbtools::OpenFrameDataSet(qSkl, window());
    ensureRow(qPlausi, QStringLiteral("ADRESSE"));
    ensureRow(qPUebern, QStringLiteral("ADRESSE"));
    for (auto [master, detail] : {std::pair{&qPlausi, &qPlausi_Art}, std::pair{&qPUebern, &qPUebern_Art}}) {
        detail->Close();
        detail->Params().ParamByName(QStringLiteral("ID")).SetAsInteger(
            master->IsEmpty() ? -1 : master->FieldByName(QStringLiteral("ID"))->AsInteger());
        hvs_dbtools::OpenFrameDataSet(*detail, window());
    }
    kvui::ApplyToFields(Part(Fields, kPlausiArt), qPlausi_Art);
    kvui::ApplyToFields(Part(Fields, kPUebernArt), qPUebern_Art);
    kvui::ApplyToFields(Part(Fields, kSkl), qSkl);
    loadTestBarcodes();
    for (TkvEditQuery *q : {&qWeb, &qWBrief, &qIBrief})
        hvs_dbtools::OpenFrameDataSet(*q, window());
    kvui::ApplyToFields(Part(Fields, kWeb), qWeb);
}

void TfrLabor::loadTestBarcodes()
{
    const bool was = loading_;
    loading_ = true;
    const auto done = qScopeGuard([this, was] { loading_ = was; });
    memTestBCode.EmptyTable();
    for (const QString &n : kvEinstellungen::LoadTestBarcodes(Tr)) {
        memTestBCode.Append();
        memTestBCode.FieldByName(QStringLiteral("NUMMER"))->SetAsString(n);
        memTestBCode.Post();
    }
    memTestBCode.First();
}

TcxStyle &TfrLabor::plausiStyle(int which) const
{
    return dmDB->srGrid.Style(which < 2 ? QStringLiteral("syPlausiNorm_Kl") : QStringLiteral("syPlausiNorm_Gr"));
}

void TfrLabor::showPlausiColors()
{
    const bool was = loading_;
    loading_ = true;
    const auto done = qScopeGuard([this, was] { loading_ = was; });
    kvui::TkvColorButton *boxes[4] = {cbVFarbe, cbVFontFarbe, cbBFarbe, cbBFontFarbe};
    for (int i = 0; i < 4; ++i) {
        const TcxStyle &s = plausiStyle(i);
        boxes[i]->setColor(dm_DB_ui::ToQColor(i % 2 == 0 ? s.Color : s.FontColor));
    }
}

void TfrLabor::SetPlausiColor(int which, int tcolor)
{
    TcxStyle &s = plausiStyle(which);
    const bool text = which % 2 == 1;
    // every change that differs from what the style shows now, also a change back to the loaded colour
    if ((text ? s.FontColor : s.Color) == tcolor)
        return;
    if (text) {
        s.TextColor = tcolor;
        s.FontColor = tcolor;
    } else {
        s.Color = tcolor;
    }
    if (qPlausi.Active() && !qPlausi.IsEmpty()) {
        if (!IsEditState(qPlausi.State()))
            qPlausi.Edit();
        qPlausi.FieldByName(QString::fromLatin1(kPlausiFields[which]))->SetAsInteger(tcolor);
    }
    showPlausiColors();
}

void TfrLabor::SaveSettings()
{
    hvs_dbtools::PostIfEditing(memTestBCode);
    kvEinstellungen::SaveTestBarcodes(Tr, [this] {
        QStringList all;
        memTestBCode.First();
        while (!memTestBCode.Eof()) {
            all << memTestBCode.FieldByName(QStringLiteral("NUMMER"))->AsString();
            memTestBCode.Next();
        }
        return all;
    }(), reset_, job());
    reset_.clear();
    for (TDataSet *d : std::initializer_list<TDataSet *>{&qPUebern, &qPUebern_Art, &qPlausi, &qPlausi_Art, &qSkl, &qLabor,
                                                         &qAdresse, &qWeb, &qWBrief, &qIBrief})
        hvs_dbtools::PostIfEditing(*d);
    Tr.commitIfActive();
}

void TfrLabor::CancelSettings()
{
    for (TDataSet *d : std::initializer_list<TDataSet *>{&qWBrief, &qIBrief, &memTestBCode, &qPUebern_Art, &qPUebern,
                                                         &qPlausi_Art, &qPlausi, &qSkl, &qWeb, &qAdresse, &qLabor})
        hvs_dbtools::CancelIfEditing(*d);
    plausiStyle(0) = rememberedKl_;
    plausiStyle(2) = rememberedGr_;
    Tr.rollbackIfActive();
}
