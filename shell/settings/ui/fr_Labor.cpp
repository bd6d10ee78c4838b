/*
 * Runs the settings page of one laboratory: its master row, address, imported analysis kinds,
 * limits, S-classes, letters, web users and test barcodes. The constructor sets up queries, rules,
 * sources and search boxes before the tabs, whose grids look them up. LoadSettings opens the
 * laboratory row, and laborOpened hands its ID to the dependent queries. The queries share the
 * transaction Tr, so posted rows become permanent with the commit in SaveSettings and vanish with
 * the rollback in CancelSettings. While loading_ is set, handlers do not take rows and colours
 * filled in by code for user input.
 */
#include "shell/settings/ui/fr_Labor.h"

#include "database/data/hvs_dbtools.h"
#include "database/data/kvMessages.h"
#include "database/dm/dm_DB.h"
#include "database/dm/ui/dm_DB_ui.h"
#include "database/dm/ui/kvLetterColumns.h"
#include "database/dm/ui/kvSKlasseColumns.h"
#include "database/product/kvTools.h"
#include "foundation/hvs_hash.h"
#include "foundation/kvException.h"
#include "platform/core/kv_error.h"
#include "database/product/kvConstPWert.h"
#include "platform/core/kv_format.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/ui/kv_actions.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_colorbutton.h"
#include "platform/ui/kv_dbedits.h"
#include "foundation/ui/hvsDbGrid.h"
#include "platform/ui/kv_grid.h"
#include "database/ui/hvsFIBSearchBrowser.h"
#include "database/ui/kvKeyFields.h"
#include "foundation/kvWindowMessages.h"
#include "platform/ui/kv_messages.h"
#include "platform/ui/kv_pages.h"
#include "platform/ui/kv_pendingedits.h"
#include "shell/settings/kvEinstSearch.h"
#include "shell/settings/kvEinstellungen.h"

#include <QAction>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QTableView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTabWidget>
#include <QToolBar>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
using K = kvui::TkvEditorKind;
} // namespace

namespace fr_Labor {
// A hook that starts empty. The button on the web page tests it before the call, because calling
// an empty std::function throws.
std::function<bool(bool forUser)> PasswortDialog;
}

// One table serves the editors and the grids; the name lists below pick their parts from it, so a
// new field needs an entry here and its name in a list. NUMMER stands here twice, once as the
// laboratory's number and once as the test barcode, which is why the lists asking for it add the
// caption after a "#".
const kvui::TkvFieldTable TfrLabor::Fields = {
    // laboratory and address
    {.FieldName = "NUMMER", .Caption = "Labornummer", .Editor = K::Number},
    {.FieldName = "KURZ", .Caption = "Kurzname"},
    {.FieldName = "ANREDE", .Caption = "Anrede", .Editor = K::Number, .Key = true},
    {.FieldName = "NAME1", .Caption = "Name"},
    {.FieldName = "NAME2", .Caption = "Name 2"},
    {.FieldName = "NAME3", .Caption = "Name 3"},
    {.FieldName = "STRASSE", .Caption = "Straße"},
    {.FieldName = "ORTSTEIL", .Caption = "Ortsteil"},
    {.FieldName = "PLZ", .Caption = "Plz"},
    {.FieldName = "ORT", .Caption = "Ort"},
    // options
    {.FieldName = "PROBENEDIT_TYP", .Caption = "Proben bearbeiten", .Editor = K::RadioGroup,
     .Items = {{"Tankwagentour", 0}, {"Labordatei", 1}}},
    {.FieldName = "HARNST_AUSBLENDEN", .Caption = "Harnstoffwerte nur für ausgewählte Lieferanten übernehmen",
     .Editor = K::CheckBox, .CheckedValue = 1, .UncheckedValue = 0},
    {.FieldName = "AUTOANALYZER", .Caption = "Harnstoffuntersuchung am Autoanalyzer für ausgewählte Lieferanten",
     .Editor = K::CheckBox, .CheckedValue = 1, .UncheckedValue = 0},
    {.FieldName = "ADIS_BEREITST", .Caption = "Datenbereitstellung bei neuer Probe", .Editor = K::CheckBox,
     .CheckedValue = 1, .UncheckedValue = 0},
    {.FieldName = "LISTENDRUCK_LEER", .Caption = "Ausgabe leere Liste", .Editor = K::RadioGroup,
     .Items = {{"erstellen ohne Hinweis", 0}, {"erstellen mit Hinweis", 1}, {"unterdrücken", 2}}},
    {.FieldName = "LISTENDRUCK_LEER_TXT", .Caption = "Hinweistext"},
    // data takeover
    {.FieldName = "ALTER_PROBENAHME", .Caption = "max. Alter der Probenahme (Tage)", .Editor = K::Number},
    {.FieldName = "BARCODE_KTAGE", .Caption = "Karenzzeit Barcode (Tage)", .Editor = K::Number},
    {.FieldName = "DIFF_PROBENAHME", .Caption = "max. Probelaufzeit (Tage)", .Editor = K::Number},
    {.FieldName = "ABSTAND_MPROBE", .Caption = "max. Abstand Mehrfachprobe (Stunden)", .Editor = K::Number},
    {.FieldName = "GPKT_FW_GW", .Caption = "Basiswert Gefrierpunkt, ab dem Fremdwasser berechnet wird", .Editor = K::Number, .DisplayFormat = "0.000"},
    {.FieldName = "GPKT_STORNO", .Caption = "Storno Aktiv", .Editor = K::CheckBox, .CheckedValue = 1, .UncheckedValue = 0},
    {.FieldName = "GPKT_STORNO_GW", .Caption = "Storno, wenn Gefrierpunkt <", .Editor = K::Number, .DisplayFormat = "0.000"},
    {.FieldName = "FP_STORNO", .Caption = "Probe wird storniert, wenn der Abstand",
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
    {.FieldName = "WBRIEF_VERSAND", .Caption = "Versandart Warnbriefe", .Editor = K::None},
    {.FieldName = "WBRIEF_DEL_AKTIV", .Caption = "Warnbriefe: Löschen nach Ablauf der", .Editor = K::CheckBox,
     .CheckedValue = 1, .UncheckedValue = 0},
    {.FieldName = "WBRIEF_DEL_MON", .Caption = "Warnbriefe: Aufbewahrungsfrist in Monaten", .Editor = K::Number},
    {.FieldName = "IBRIEF_VERSAND", .Caption = "Versandart Infobriefe", .Editor = K::None},
    {.FieldName = "IBRIEF_DEL_AKTIV", .Caption = "Infobriefe: Löschen nach Ablauf der", .Editor = K::CheckBox,
     .CheckedValue = 1, .UncheckedValue = 0},
    {.FieldName = "IBRIEF_DEL_MON", .Caption = "Infobriefe: Aufbewahrungsfrist in Monaten", .Editor = K::Number},
    // grids
    {.FieldName = "ART", .Caption = "Probenart", .DataType = ftInteger, .Editor = K::None, .Width = 120, .Required = true},
    {.FieldName = "AKTIV", .Caption = "Aktiv", .DataType = ftInteger, .Editor = K::None, .Width = 50, .CheckedValue = 1,
     .UncheckedValue = 0},
    {.FieldName = "SCANCODE", .Caption = "Scancode", .DataType = ftInteger, .Editor = K::None, .Width = 70},
    {.FieldName = "ID", .DataType = ftInteger, .Editor = K::None, .InGrid = false},
    {.FieldName = "PUEBERN", .DataType = ftInteger, .Editor = K::None, .InGrid = false},
    {.FieldName = "NB_VWERT", .Caption = "von", .Editor = K::None, .Width = 70},
    {.FieldName = "NB_BWERT", .Caption = "bis", .Editor = K::None, .Width = 70},
    {.FieldName = "NB_AKTIV", .Caption = "Aktiv", .Editor = K::None, .Width = 50, .CheckedValue = 1, .UncheckedValue = 0},
    {.FieldName = "ABWVP_WERT", .Caption = "abs. Wert", .Editor = K::None, .Width = 70},
    {.FieldName = "ABWVP_PROZ", .Caption = "in %", .Editor = K::None, .Width = 50, .CheckedValue = 1, .UncheckedValue = 0},
    {.FieldName = "ABWVP_AKTIV", .Caption = "Aktiv", .Editor = K::None, .Width = 50, .CheckedValue = 1,
     .UncheckedValue = 0},
    {.FieldName = "NUMMER", .Caption = "Test-Barcode", .DataType = ftString, .Size = 8, .Editor = K::None, .Width = 120,
     .Required = true},
    {.FieldName = "NAME", .Caption = "Benutzername", .Editor = K::None, .Width = 200, .Required = true},
    {.FieldName = "PASSWORT", .Caption = "Paßwort", .Editor = K::None, .Width = 120, .Required = true},
};

namespace {
const QStringList kAdresse = {"KURZ", "ANREDE", "NAME1", "NAME2", "NAME3", "STRASSE", "ORTSTEIL", "PLZ", "ORT"};
const QStringList kOptionen = {"PROBENEDIT_TYP", "HARNST_AUSBLENDEN", "AUTOANALYZER", "ADIS_BEREITST",
                               "LISTENDRUCK_LEER", "LISTENDRUCK_LEER_TXT"};
// buildTakeoverPage cuts this list by position: 0 to 3 are the general limits, 5 and 6 the
// freezing-point cancellation, 7 to 9 the follow-up sample, 11 and 12 the BATCHLAB switches.
// Entries 4, 10 and 13 are asked for by name. Inserting or moving a name shifts fields into
// another group unless those slices change as well.
const QStringList kUebernahme = {"ALTER_PROBENAHME", "BARCODE_KTAGE", "DIFF_PROBENAHME", "ABSTAND_MPROBE", "GPKT_FW_GW",
                                 "GPKT_STORNO", "GPKT_STORNO_GW", "FP_STORNO", "FP_STORNO_INH", "FP_STORNO_KZ",
                                 "TW_TYP_LNR", "BATCHLAB_EINLESEN", "BATCHLAB_BARCODE", "SPROBE_NUR_BGR"};
const QStringList kBewertung = {"GK1_KZ", "GK2_KZ", "ZZ_NOTI", "KZ_NOTI", "GPKT_ABZUG"};
const QStringList kKzk = {"KZK_AKTIV", "KZK_X", "KZK_Y", "KZK_G", "KZK_Z"};
// buildPages splits this list after the third name: the first three go to the warning letters, the
// rest to the information letters.
const QStringList kBriefe = {"WBRIEF_VERSAND", "WBRIEF_DEL_AKTIV", "WBRIEF_DEL_MON",
                             "IBRIEF_VERSAND", "IBRIEF_DEL_AKTIV", "IBRIEF_DEL_MON"};
const QStringList kPUebernArt = {"ART#Probenart", "AKTIV", "SCANCODE"};
// The in-memory table carries ID and PUEBERN besides the grid's columns. The ID tells a stored row
// from a new one when the row is written or deleted.
const QStringList kPUebernArtMem = {"ART#Probenart", "AKTIV", "SCANCODE", "ID", "PUEBERN"};
const QStringList kPlausiArt = {"ART#Probenart", "NB_VWERT", "NB_BWERT", "NB_AKTIV", "ABWVP_WERT", "ABWVP_PROZ", "ABWVP_AKTIV"};
constexpr auto kLetterGrid = kvLetterColumns::TGrid::Labor;
constexpr auto kSKlasseGrid = kvSKlasseColumns::TGrid::Labor;
const QStringList kBarcode = {"NUMMER#Test-Barcode"};
const QStringList kWeb = {"NAME#Benutzername", "PASSWORT"};

// Check-box columns of the grids.
void markCheckBoxes(QList<kvui::TkvColumn> &cols)
{
    // Columns are matched by the end of their name, so AKTIV, NB_AKTIV and ABWVP_AKTIV are all
    // caught. A new grid column ending in AKTIV becomes a check box holding 1 or 0 without further
    // code.
    for (kvui::TkvColumn &c : cols)
        if (c.FieldName.endsWith(QLatin1String("AKTIV")) || c.FieldName == QLatin1String("ABWVP_PROZ")) {
            c.CheckBox = true;
            c.CheckedValue = 1;
            c.UncheckedValue = 0;
        }
}

// The index is the "which" of SetPlausiColor: 0 and 1 belong to values below the range, 2 and 3 to
// values above it, and even numbers are backgrounds, odd ones font colours. The button arrays in
// buildPlausiColours and showPlausiColors keep the same order.
const char *const kPlausiFields[4] = {"NB_VFARBE", "NB_VFONTFARBE", "NB_BFARBE", "NB_BFONTFARBE"};

// The dispatch kinds of a letter group as three tick boxes over the field's bits (1 letter,
// 2 e-mail, 4 fax).
class TDispatchBoxes : public QWidget, public kvui::TkvDataAware {
public:
    explicit TDispatchBoxes(QWidget *parent)
        : QWidget(parent), kvui::TkvDataAware(this, [this](TField *f) { load(f); }, [this](TField *f) { store(f); })
    {
        auto *l = new QHBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        // The order of the captions fixes the bits, since box i stands for the value 1 << i.
        // Swapping two captions would give stored values another meaning.
        for (const char *caption : {"Brief", "eMail", "Fax"}) {
            auto *b = new QCheckBox(QString::fromLatin1(caption), this);
            l->addWidget(b);
            boxes_ << b;
            connect(b, &QCheckBox::toggled, this, [this] {
                // setChecked in load fires toggled as well. The Loading test keeps such a tick
                // from being written back as a change by the user, and nothing is committed when
                // BeginChange returns false.
                if (!bind_.Loading() && bind_.BeginChange())
                    bind_.Commit();
            });
        }
        l->addStretch();
    }
    QList<QCheckBox *> boxes_;

private:
    void load(TField *f)
    {
        // A missing field and a NULL value both show as no ticks. A stored 5 is 1 + 4 and ticks
        // "Brief" and "Fax".
        const int v = f && !f->IsNull() ? f->AsInteger() : 0;
        for (int i = 0; i < boxes_.size(); ++i)
            boxes_[i]->setChecked(v & (1 << i));
    }
    void store(TField *f)
    {
        // The value is built anew from the ticks: "eMail" and "Fax" give 2 | 4 = 6. With no box
        // ticked the field gets 0, not NULL.
        int v = 0;
        for (int i = 0; i < boxes_.size(); ++i)
            if (boxes_[i]->isChecked())
                v |= 1 << i;
        f->SetAsInteger(v);
    }
};
} // namespace

TfrLabor::TfrLabor(QWidget *owner) : TfrcEinstellungen(owner), Tr(dmDB->db, this, QStringLiteral("Tr"))
{
    buildQueries();
    buildLaborRules();
    buildTakeoverKinds();
    buildClassesAndLimits();
    buildLetterRows();
    buildWebUsers();
    buildTestBarcodes();
    bindSources();
    // Has to run before buildPages, because gridPage asks boxes_ for the search box of its dataset
    // and attaches the key editors only when it finds one.
    buildSearches();
    buildPages();
}

void TfrLabor::buildQueries()
{
    struct QDef {
        TkvEditQuery *q;
        const char *sql, *table, *generator;
    };
    // the letter rows read the columns their grids show
    const auto lettersOf = [](bool warn) {
        // %1 takes the grid's columns and %2 the table. MOLKEREI and JOB are read besides them
        // because the post rule in buildLetterRows writes both; on this page MOLKEREI holds the
        // laboratory's ID.
        return QStringLiteral("SELECT ID, MOLKEREI, JOB, %1 FROM %2 WHERE MOLKEREI=:ID order by ART")
            .arg(kvLetterColumns::FieldNames(warn, kLetterGrid).join(QStringLiteral(", ")),
                 warn ? QStringLiteral("KV_MOLK_WBRIEFE") : QStringLiteral("KV_MOLK_IBRIEFE"))
            .toLatin1();
    };
    // These arrays need names of their own: QDef keeps plain pointers into them, and they must
    // live until the loop below has turned each text into a QString.
    const QByteArray letterSql[2] = {lettersOf(true), lettersOf(false)};
    const QByteArray sklSql[2] = {kvSKlasseColumns::SelectSQL(false).toLatin1(), kvSKlasseColumns::SelectSQL(true).toLatin1()};
    const QByteArray sklTable[2] = {kvSKlasseColumns::Table(false).toLatin1(), kvSKlasseColumns::Table(true).toLatin1()};
    // The parameter :ID is the laboratory's ID in most of these queries. In qPlausi_Art it is the
    // ID of the qPlausi row, and in qSKL_ART that of the current S-class, so laborOpened sets
    // those two separately.
    const QDef defs[] = {
        {&qLabor, "SELECT * FROM KV_LABOR", "KV_LABOR", ""},
        {&qAdresse, "SELECT ID, NUMMER, KURZ, ANREDE, NAME1, NAME2, NAME3, STRASSE, ORTSTEIL, PLZ, ORT, PFACH_PLZ, PFACH_NR, "
                    "LAND, RBEZ, KREIS, TEL1, TEL2, FAX, EMAIL, ID_ABGLEICH, JOB FROM KV_ADRESSE WHERE ID=:ID",
         "KV_ADRESSE", ""},
        {&qPUebern, "SELECT * FROM KV_PUEBERN WHERE ADRESSE=:ID", "KV_PUEBERN", "KV_PUEBERN"},
        {&qPlausi, "SELECT * FROM KV_PGRENZE WHERE ADRESSE=:ID", "KV_PGRENZE", "KV_PGRENZE"},
        {&qPlausi_Art, "SELECT ID, PGRENZE, ART, NB_VWERT, NB_BWERT, NB_AKTIV, ABWVP_WERT, ABWVP_PROZ, ABWVP_AKTIV, JOB "
                       "FROM KV_PGRENZE_ART WHERE PGRENZE=:ID order by ID",
         "KV_PGRENZE_ART", "KV_PGRENZE_ART"},
        {&qSkl, sklSql[0].constData(), sklTable[0].constData(), sklTable[0].constData()},
        {&qSKL_ART, sklSql[1].constData(), sklTable[1].constData(), sklTable[1].constData()},
        {&qWeb, "SELECT ID, ADRESSE, NAME, PASSWORT FROM KV_WEB WHERE ADRESSE=:ID ORDER by NAME", "KV_WEB", "KV_WEB"},
        {&qWBrief, letterSql[0].constData(), "KV_MOLK_WBRIEFE", "KV_MOLK_WBRIEFE"},
        {&qIBrief, letterSql[1].constData(), "KV_MOLK_IBRIEFE", "KV_MOLK_IBRIEFE"},
    };
    for (const QDef &d : defs) {
        d.q->SetDatabase(&dmDB->db);
        d.q->SetTransaction(&Tr);
        d.q->SetSQL(QString::fromLatin1(d.sql));
        d.q->UpdateTable = QString::fromLatin1(d.table);
        d.q->Generator = QString::fromLatin1(d.generator);
        // The destructor closes the datasets collected here before it rolls the transaction back.
        OwnDataSets << d.q;
        // The four queries left out get their post rule in buildLaborRules. A later assignment to
        // BeforePost replaces this handler instead of adding to it, so a rule set further down has
        // to call SetJobField itself.
        if (d.q != &qLabor && d.q != &qAdresse && d.q != &qPUebern && d.q != &qPlausi)
            d.q->BeforePost = [](TDataSet &ds) { dm_DB::SetJobField(ds.FindField(QStringLiteral("JOB"))); };
    }
    // the standard password is changed by its own dialog, never written back from here
    qLabor.NotWritten << QStringLiteral("STAND_PASSWORT");
    OwnDataSets << &memTestBCode;
}

void TfrLabor::buildLaborRules()
{
    // With the deletion of old letters switched on, a retention of 2 months passes, while 1 or 0
    // throws and the row is not posted. With the switch off the number of months is not looked at,
    // so a small value may stay in the field.
    qLabor.BeforePost = [this](TDataSet &ds) {
        for (auto [prefix, name] : {std::pair{"WBRIEF", "Warnbrief"}, std::pair{"IBRIEF", "Infobrief"}})
            if (ds.FieldByName(QString::fromLatin1(prefix) + QStringLiteral("_DEL_AKTIV"))->AsInteger() == 1 &&
                ds.FieldByName(QString::fromLatin1(prefix) + QStringLiteral("_DEL_MON"))->AsInteger() <= 1)
                throw EkvExceptionEingabe(
                    this, kv::Format(QStringLiteral("%s - Aufbewahrungsfrist in Monaten muss > %d"), {QString::fromLatin1(name), 1}));
        kvTools::ScaleFloatField(*ds.FieldByName(QStringLiteral("GPKT_ABZUG")), 3, true);
        dm_DB::SetJobField(ds.FindField(QStringLiteral("JOB")));
    };
    // From here on the open transaction holds a changed laboratory row. The button for the
    // standard password in buildWebPage refuses to open its dialog while this flag is set.
    qLabor.AfterPost = [this](TDataSet &) { laborWritten_ = true; };
    qAdresse.BeforePost = [](TDataSet &ds) { dm_DB::SetJobField(ds.FindField(QStringLiteral("JOB"))); };
    // The owner is filled in at posting time, so ensureRow can append an empty row and post it at
    // once, and the row still belongs to the laboratory.
    qPUebern.BeforePost = [this](TDataSet &ds) {
        ds.FieldByName(QStringLiteral("ADRESSE"))->SetAsInteger(laborId_);
        dm_DB::SetJobField(ds.FindField(QStringLiteral("JOB")));
    };
    // The copied handler works on the dataset it is handed, and KV_PGRENZE keeps its laboratory in
    // ADRESSE too, so the same rule fits both.
    qPlausi.BeforePost = qPUebern.BeforePost;
}

void TfrLabor::buildTakeoverKinds()
{
    // This table has no query behind it. loadPUebernArt fills it, and postPUebernArt and the
    // delete handler below carry each change to the database themselves.
    kvui::CreateFields(kvui::FieldSubset(Fields, kPUebernArtMem), memPUebern_Art);
    memPUebern_Art.FieldByName(QStringLiteral("ART"))->Required = true;
    memPUebern_Art.Open();
    {
        TField *scan = memPUebern_Art.FieldByName(QStringLiteral("SCANCODE"));
        // shown "#0A", typed as two hexadecimal digits
        scan->OnGetText = [](TField &f, QString &text, bool display) {
            // The cell shows the text made by ScanCodeText, while the editor gets bare digits: a
            // stored 10 is offered as "0A", 255 as "FF". NULL gives an empty editor.
            text = display ? kvEinstellungen::ScanCodeText(f.IsNull() ? QVariant() : QVariant(f.AsInteger()))
                           : (f.IsNull() ? QString() : QStringLiteral("%1").arg(f.AsInteger(), 2, 16, QLatin1Char('0')).toUpper());
        };
        // Empty or blank text clears the field to NULL, so that "no scan code" stays different
        // from code 0.
        scan->OnSetText = [](TField &f, const QString &text) {
            if (text.trimmed().isEmpty())
                f.Clear();
            else
                f.SetAsInteger(kvEinstellungen::ScanCodeFromText(text));
        };
        // a kind brings its stored scan code along
        memPUebern_Art.FieldByName(QStringLiteral("ART"))->OnChange = [this](TField &f) {
            // While loadPUebernArt fills the table, each row brings its own scan code, so the
            // lookup is skipped. An emptied kind has nothing to look up and leaves the scan code
            // as it is.
            if (loading_ || f.IsNull())
                return;
            memPUebern_Art.FieldByName(QStringLiteral("SCANCODE"))->SetValue(kvEinstellungen::KindScanCode(Tr, f.AsInteger()));
        };
    }
    // Keeps the kind the row had before the edit. postPUebernArt searches for duplicates only when
    // the kind differs from it, so changing just the scan code of a row never collides with the
    // row itself.
    memPUebern_Art.BeforeEdit = [this](TDataSet &ds) { editArt_ = ds.FieldByName(QStringLiteral("ART"))->AsInteger(); };
    // A new row has no former kind; with 0 here, any other kind chosen for it goes through the
    // duplicate search.
    memPUebern_Art.OnNewRecord = [this](TDataSet &) { editArt_ = 0; };
    memPUebern_Art.BeforePost = [this](TDataSet &ds) { postPUebernArt(ds); };
    memPUebern_Art.BeforeDelete = [this](TDataSet &ds) {
        ConfirmOrAbort(QStringLiteral("Probenart für Datenübernahme löschen?"));
        // Only a row with a stored ID has a counterpart in the database; one that was never posted
        // simply leaves the in-memory table. The database row is deleted within Tr, so cancelling
        // the page brings it back.
        if (const int id = ds.FieldByName(QStringLiteral("ID"))->AsInteger(); id > 0)
            kvEinstellungen::DeletePUebernArt(Tr, id);
    };
}

void TfrLabor::buildClassesAndLimits()
{
    qSKL_ART.BeforePost = [this](TDataSet &ds) {
        if (ds.FieldByName(QStringLiteral("ART"))->AsInteger() == 8)
            for (const char *f : {"AMW_VWERT", "MMW_VWERT", "AEW_VWERT", "VEW_VWERT"})
                kvTools::ScaleFloatField(*ds.FieldByName(QString::fromLatin1(f)), 3, true);
        // The link is taken from the S-class that is current at this moment. The S-class therefore
        // has to have its ID, and the cursor must not have moved to another one, before a
        // parameter row is posted.
        ds.FieldByName(QStringLiteral("MOLK_SKL"))->SetAsInteger(qSkl.FieldByName(QStringLiteral("ID"))->AsInteger());
        dm_DB::SetJobField(ds.FindField(QStringLiteral("JOB")));
    };
    // No search for duplicates runs on this side: a second row with the same kind fails in the
    // database, and this handler supplies the text for that case.
    qSKL_ART.OnPostError = [](TDataSet &, const std::exception &e, TDataAction &action) {
        hvs_FIBTools::HandleDuplicateKey(e, action, QStringLiteral("Probenart für S-Klasse schon vorhanden!"));
    };
    qSKL_ART.BeforeDelete = [this](TDataSet &) { ConfirmOrAbort(QStringLiteral("Parameter für S-Klassen löschen?")); };
    // a parameter row edited puts its S-class into edit; the S-class posted posts it
    qSKL_ART.BeforeInsert = [this](TDataSet &) {
        // An S-class just being added is already in an edit state and stays as it is. Without any
        // S-class there is nothing to put into edit.
        if (qSkl.Active() && !qSkl.IsEmpty() && !IsEditState(qSkl.State()))
            qSkl.Edit();
    };
    qSKL_ART.BeforeEdit = qSKL_ART.BeforeInsert;
    // The order matters: the parameter row copies its MOLK_SKL from the S-class, so the S-class is
    // posted first and its pending parameter row after it.
    qSkl.AfterPost = [this](TDataSet &) { kvTools::PostDetail(qSKL_ART); };
    kvui::DeclareDetail(this, qSKL_ART, qSkl);
    kvui::DeclareDetail(this, qPlausi_Art, qPlausi);
    // Moving to another S-class fetches that one's parameters. During loading the handler stays
    // quiet, because laborOpened calls reopenSklArt itself once the S-classes are open and
    // formatted.
    qSkl.AfterScroll = [this](TDataSet &) {
        if (loading_)
            return;
        reopenSklArt();
    };
    qPlausi_Art.BeforePost = [this](TDataSet &ds) {
        if (ds.FieldByName(QStringLiteral("ART"))->AsInteger() == 8)
            for (const char *f : {"NB_VWERT", "NB_BWERT"})
                kvTools::ScaleFloatField(*ds.FieldByName(QString::fromLatin1(f)), 3, true);
        // As with the S-class parameters, the parent's ID is copied at posting time; laborOpened
        // makes sure through ensureRow that a laboratory with an ID has this parent row.
        ds.FieldByName(QStringLiteral("PGRENZE"))->SetAsInteger(qPlausi.FieldByName(QStringLiteral("ID"))->AsInteger());
        dm_DB::SetJobField(ds.FindField(QStringLiteral("JOB")));
    };
    qPlausi_Art.OnPostError = [](TDataSet &, const std::exception &e, TDataAction &action) {
        hvs_FIBTools::HandleDuplicateKey(e, action, QStringLiteral("Probenart für Plausibilitätseinstellung schon vorhanden!"));
    };
    qPlausi_Art.BeforeDelete = [this](TDataSet &) {
        ConfirmOrAbort(QStringLiteral("Parameter für Plausibilitätseinstellung löschen?"));
    };
}

void TfrLabor::buildLetterRows()
{
    // Shared by the S-classes and both letter tables, which keep their owner in a column named
    // MOLKEREI. Here that owner is the laboratory.
    auto molkerei = [this](TDataSet &ds) {
        ds.FieldByName(QStringLiteral("MOLKEREI"))->SetAsInteger(laborId_);
        dm_DB::SetJobField(ds.FindField(QStringLiteral("JOB")));
    };
    // new letter rows start with the table's defaults (the columns refuse NULL)
    for (bool warn : {true, false})
        (warn ? qWBrief : qIBrief).OnNewRecord = [warn](TDataSet &ds) { kvLetterColumns::NewRow(ds, warn); };
    // The other rules of qSkl stand in buildClassesAndLimits; this one is here because it uses the
    // lambda above. Both methods have to be read before the posting of S-classes is changed.
    qSkl.BeforePost = molkerei;
    // The warning letters need more than the shared rule, so this handler checks the row, treats
    // the limit of kind 8 and then calls the shared lambda for the owner and job fields.
    qWBrief.BeforePost = [this, molkerei](TDataSet &ds) {
        kvLetterColumns::CheckWarnRow(ds, this);
        if (ds.FieldByName(QStringLiteral("ART"))->AsInteger() == 8)
            kvTools::ScaleFloatField(*ds.FieldByName(QStringLiteral("EW_VWERT")), 3, true);
        molkerei(ds);
    };
    qIBrief.BeforePost = molkerei;
    qSkl.OnPostError = [](TDataSet &, const std::exception &e, TDataAction &action) {
        hvs_FIBTools::HandleDuplicateKey(e, action, QStringLiteral("S-Klasse für Labor schon vorhanden!"));
    };
    qSkl.BeforeDelete = [this](TDataSet &) { ConfirmOrAbort(QStringLiteral("S-Klasse löschen?")); };
    qWBrief.OnPostError = [](TDataSet &ds, const std::exception &e, TDataAction &action) {
        // DisplayText puts the kind into the message as the grid shows it, not as the bare number
        // stored in ART.
        hvs_FIBTools::HandleDuplicateKey(
            e, action, kv::Format(QStringLiteral("Probenart \"%s\" schon vorhanden!"), {ds.FieldByName(QStringLiteral("ART"))->DisplayText()}));
    };
    qWBrief.BeforeDelete = [this](TDataSet &) { ConfirmOrAbort(QStringLiteral("Probenart für Warnbrief löschen?")); };
    qIBrief.OnPostError = [](TDataSet &ds, const std::exception &e, TDataAction &action) {
        hvs_FIBTools::HandleDuplicateKey(
            e, action, kv::Format(QStringLiteral("Ereignis \"%s\" schon vorhanden!"), {ds.FieldByName(QStringLiteral("ART"))->DisplayText()}));
    };
    qIBrief.BeforeDelete = [this](TDataSet &) { ConfirmOrAbort(QStringLiteral("Ereignis für Infobrief löschen?")); };
}

void TfrLabor::buildWebUsers()
{
    // web users: the password column shows asterisks and takes a new password, stored as its hash only
    qWeb.BeforePost = [this](TDataSet &ds) {
        kvTools::CheckRequiredText({ds.FieldByName(QStringLiteral("NAME"))});
        TField *pw = ds.FieldByName(QStringLiteral("PASSWORT"));
        // A user saved without a password gets the laboratory's standard one. STAND_PASSWORT is
        // copied as the number it is stored as, without hashing it again; when it is NULL or 0,
        // the field stays NULL. It is read by a statement of its own within Tr, from the row with
        // ID 1.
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
    // Runs at each opening, so the two text handlers are in place again after laborOpened has
    // closed the query and opened it anew.
    qWeb.AfterOpen = [](TDataSet &ds) {
        TField *pw = ds.FieldByName(QStringLiteral("PASSWORT"));
        pw->OnGetText = [](TField &f, QString &text, bool) {
            // Six asterisks stand for a password of any length, because only its hash is known
            // here. NULL and the hash of an empty text both show as empty.
            text = f.IsNull() || f.AsInteger() == hvs_hash::HashString(QString()) ? QString() : QStringLiteral("******");
        };
        pw->OnSetText = [](TField &f, const QString &text) {
            // Clearing the text sets NULL, and the post rule above then puts in the standard
            // password. So emptying the cell resets the user to that password.
            if (text.isEmpty()) {
                f.Clear();
                return;
            }
            if (kvTools::CheckPasswordText(text) == 2)
                throw EkvExceptionEingabe(nullptr, QStringLiteral("Paßwort muss mindestens 6-Zeichen lang sein."));
            f.SetAsInteger(hvs_hash::HashString(text));
        };
    };
}

void TfrLabor::buildTestBarcodes()
{
    // test barcodes: only new rows; a deleted one is reset when the page is saved
    kvui::CreateFields(kvui::FieldSubset(Fields, kBarcode), memTestBCode);
    memTestBCode.Open();
    // Throwing here refuses the edit of a listed number. Adding a row does not pass through
    // BeforeEdit, so new numbers can still be typed.
    memTestBCode.BeforeEdit = [](TDataSet &) { throw kv::EAbort(); };
    memTestBCode.BeforePost = [this](TDataSet &ds) {
        // Numbers coming from loadTestBarcodes are taken as they are stored; only a typed number
        // goes through TestBarcode, which returns the text that is kept.
        if (loading_)
            return;
        TField *n = ds.FieldByName(QStringLiteral("NUMMER"));
        n->SetAsString(kvEinstellungen::TestBarcode(n->AsString()));
    };
    memTestBCode.BeforeDelete = [this](TDataSet &ds) {
        ConfirmOrAbort(QStringLiteral("Test-Barcode wirklich zurücksetzen?"));
        const QString n = ds.FieldByName(QStringLiteral("NUMMER"))->AsString();
        // SaveTestBarcodes receives this list later. The test keeps a number listed once even if
        // it is deleted, typed again and deleted a second time.
        if (!reset_.contains(n))
            reset_ << n;
    };
}

void TfrLabor::bindSources()
{
    struct SDef {
        TDataSource *s;
        TDataSet *d;
    };
    for (const SDef &s : {SDef{&dsLabor, &qLabor}, SDef{&dsAdresse, &qAdresse}, SDef{&dsPUebern_Art, &memPUebern_Art},
                          SDef{&dsPlausi_Art, &qPlausi_Art}, SDef{&dsSkl, &qSkl}, SDef{&dsSKL_ART, &qSKL_ART}, SDef{&dsWeb, &qWeb},
                          SDef{&dsWBrief, &qWBrief}, SDef{&dsIBrief, &qIBrief}, SDef{&dsTestBCode, &memTestBCode}})
        s.s->SetDataSet(s.d);
    // Any change in the laboratory row asks the dependent editors again, so ticking "Storno Aktiv"
    // frees its limit at once instead of after the next load.
    dsLabor.OnDataChange = [this](TDataSource &, TField *) { updateEnabled(); };
}

void TfrLabor::buildSearches()
{
    // key columns show their texts: kinds, keys, articles and letter layouts; "Anrede" its text,
    // chosen from its key group as in the address editors
    kvEinstSearch::Register();
    hvsFIBSearchBox_ui::AddKeyFields(*searchBox(qAdresse), kvui::FieldSubset(Fields, kAdresse), TKVSchlAnzeige::saText);
    {
        auto kind = [this](TDataSet &ds, TKVProbenart anzeige) {
            // AddItem is given the class by name and the cast relies on that name, so the string
            // and the type must be changed together. The classes have to be registered before,
            // which the Register call at the top does.
            auto *k = static_cast<TkvsProbenart *>(searchBox(ds)->AddItem(QStringLiteral("ART"), QStringLiteral("TkvsProbenart")).Properties());
            k->KurzText = false;
            k->SetAnzeige(anzeige);
            return k;
        };
        kind(memPUebern_Art, TKVProbenart::paScan);
        kind(qPlausi_Art, TKVProbenart::paMittelwert);
        kind(qSKL_ART, TKVProbenart::paSKlasse);
        hvsFIBSearchBox_ui::AddKeyFields(*searchBox(qSKL_ART), kvSKlasseColumns::Parameter(kSKlasseGrid));
        kvLetterColumns::AddChoices(*searchBox(qWBrief), true, kLetterGrid);
        kvLetterColumns::AddChoices(*searchBox(qIBrief), false, kLetterGrid);
    }
}

void TfrLabor::UpdateActions() { Actions->UpdateActions(); }

void TfrLabor::buildPages()
{
    // The page builders below need both objects: gridPage registers its commands with Actions, and
    // several pages take pcLabor as their parent.
    Actions = new kvui::TkvActionList(this);
    pcLabor = new kvui::TkvPageControl(this);
    kvui::TkvEditorRows headRows = kvui::BuildEditorRows(kvui::FieldSubset(Fields, {"NUMMER#Labornummer"}), &dsLabor, this);
    auto *adrPage = editorPage(kAdresse, &dsAdresse);
    // Follows editorPage, because the key editors are put into the form layout that editorPage has
    // built. "Anrede" is such a field, a number chosen by its text.
    if (auto *form = adrPage->findChild<QFormLayout *>())
        hvsFIBSearchBox_ui::KeyEditors(*searchBox(qAdresse), Fields, form, &dsAdresse);
    pcLabor->addTab(adrPage, QStringLiteral("&Adresse"));
    pcLabor->addTab(editorPage(kOptionen, &dsLabor), QStringLiteral("Einstellungen"));
    pcLabor->addTab(buildTakeoverPage(), QStringLiteral("&Datenübernahme"));
    pcLabor->addTab(editorPage(kBewertung, &dsLabor), QStringLiteral("&Bewertung/Notifizerung"));
    pcLabor->addTab(buildPlausiPage(), QStringLiteral("&Plausibilitätsgrenzen"));
    // Alt+S is the dialog's "&Speichern", Alt+B "&Bewertung/Notifizerung", Alt+W "&Warnbriefe"
    pcLabor->addTab(buildSklPage(), QStringLiteral("S-&Klassen"));
    pcLabor->addTab(buildLetterPage(QStringLiteral("WBrief"), &dsWBrief, qWBrief, QStringLiteral("Versandart Warnbriefe"),
                                    "WBRIEF_VERSAND", kBriefe.mid(0, 3)),
                    QStringLiteral("&Warnbriefe"));
    pcLabor->addTab(buildLetterPage(QStringLiteral("IBrief"), &dsIBrief, qIBrief, QStringLiteral("Versandart Infobriefe"),
                                    "IBRIEF_VERSAND", kBriefe.mid(3)),
                    QStringLiteral("&Notif.-/Infobriefe"));
    // The test barcodes are loaded without a laboratory ID, so unlike on the other grids "Neu"
    // needs no parent row here.
    pcLabor->addTab(gridPage(QStringLiteral("Barcode"), kvui::FieldSubset(Fields, kBarcode), &dsTestBCode, memTestBCode,
                             [this] { memTestBCode.Append(); }, [] { return true; }),
                    QStringLiteral("Ba&rcode"));
    pcLabor->addTab(buildWebPage(), QStringLiteral("W&eb"));

    // leaving a page posts its pending rows
    connect(pcLabor, &QTabWidget::currentChanged, this, kvui::Slot([this] {
        // The signal names the new page and not the one just left, so each of these tables is
        // asked, and those not being edited stay untouched. The connection is made after the tabs
        // are added, since adding the first tab changes the current page as well. Web users,
        // letters and the laboratory row wait for SaveSettings.
        for (TDataSet *d : std::initializer_list<TDataSet *>{&memPUebern_Art, &qPlausi_Art, &qSkl, &qSKL_ART, &memTestBCode})
            hvs_dbtools::PostIfEditing(*d);
    }));

    // the laboratory's federal state: the rating and the takeover take their rules from it
    cbLand = new kvui::TkvDBComboBox(this);
    cbLand->setObjectName(QStringLiteral("edLAND"));
    cbLand->setMinimumWidth(220);
    kvui::Guarded([this] {
        kvTools::FillJoinedList(Tr, laender_,
                                QStringLiteral("select LAND as NR, LAND, NAME from KVP_I_GEMEINDESCHL(1, null, null, null, null, "
                                               "null, null, null, null)"),
                                QStringLiteral("LAND"));
    });
    QList<std::pair<QString, QVariant>> items;
    // Strings holds the text of a state and Objects its number. laborOpened uses the same list to
    // turn LAND into text and back, so laender_ has to stay filled after this.
    for (int i = 0; i < laender_.Count(); ++i)
        items.append({laender_.Strings.at(i), laender_.Objects.at(i)});
    cbLand->SetItems(items);
    // The state is stored in the address row, so this box hangs on dsAdresse although it stands
    // beside the laboratory's number.
    cbLand->SetDataSource(&dsAdresse);
    cbLand->SetDataField(QStringLiteral("LAND"));
    auto *lLand = new QLabel(QStringLiteral("Land:"), this);
    lLand->setBuddy(cbLand);
    // beside the laboratory's number: the pages below keep their height
    auto *headRow = new QHBoxLayout;
    headRow->addLayout(headRows.Layout, 1);
    headRow->addWidget(lLand);
    headRow->addWidget(cbLand, 1);
    if (QWidget *nummer = headRows.Editor("NUMMER"))
        setTabOrder(nummer, cbLand);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(headRow);
    lay->addWidget(pcLabor, 1);
}

QWidget *TfrLabor::buildTakeoverPage()
{
    auto *uebern = new QWidget(pcLabor);
    // The limits in two columns of small groups on top; below them the analysis kinds the
    // analyser import depends on, with room for their rows and buttons, beside the file switches.
    // Check boxes take a row of their own and long captions wrap, so that nothing is cut in the
    // settings dialog's size.
    auto rowsOf = [this](const QStringList &names, QWidget *parent) {
        kvui::TkvEditorRows rows = kvui::BuildEditorRows(kvui::FieldSubset(Fields, names), &dsLabor, parent);
        QFormLayout *form = rows.Layout;
        form->setContentsMargins(0, 0, 0, 0);
        form->setRowWrapPolicy(QFormLayout::WrapLongRows);
        // Rows are taken out and put back at the same position r, so the row count stays the same
        // and the index remains valid throughout the loop.
        for (int r = 0; r < form->rowCount(); ++r) {
            QLayoutItem *label = form->itemAt(r, QFormLayout::LabelRole);
            QLayoutItem *field = form->itemAt(r, QFormLayout::FieldRole);
            if (auto *l = label ? qobject_cast<QLabel *>(label->widget()) : nullptr) {
                l->setWordWrap(true);
                // the unit after the value, as in "max. Alter der Probenahme [5] Tage"
                static const QRegularExpression unit(QStringLiteral("^(.*) \\((Tage|Stunden)\\):$"));
                // The unit has to stand in brackets at the very end of the caption. "max. Abstand
                // Mehrfachprobe (Stunden):" becomes the label "max. Abstand Mehrfachprobe:" with
                // "Stunden" behind the number box; a caption without such an ending keeps its row.
                if (const QRegularExpressionMatch m = unit.match(l->text()); m.hasMatch() && field && field->widget()) {
                    l->setText(m.captured(1) + QLatin1Char(':'));
                    // takeRow deletes neither the widgets nor the layout items. The widgets are
                    // placed again in the new row, and the two items have to be deleted by hand.
                    const QFormLayout::TakeRowResult taken = form->takeRow(r);
                    QWidget *editor = taken.fieldItem->widget();
                    delete taken.fieldItem;
                    auto *box = new QWidget(parent);
                    auto *h = new QHBoxLayout(box);
                    h->setContentsMargins(0, 0, 0, 0);
                    editor->setMaximumWidth(60);
                    h->addWidget(editor);
                    h->addWidget(new QLabel(m.captured(2), box));
                    h->addStretch();
                    form->insertRow(r, l, box);
                    delete taken.labelItem;
                    // The layout item behind "field" has been deleted by now, so the checks
                    // further down must not run for this row.
                    continue;
                }
            }
            if (field && qobject_cast<QCheckBox *>(field->widget())) {
                // over the whole row, not indented by the labels beside it
                const QFormLayout::TakeRowResult taken = form->takeRow(r);
                QWidget *box = taken.fieldItem->widget();
                // A check box carries its own caption, so the label beside it is deleted together
                // with its item before the box takes the whole width.
                if (taken.labelItem) {
                    delete taken.labelItem->widget();
                    delete taken.labelItem;
                }
                delete taken.fieldItem;
                // a long caption on two lines: the page stays within the dialog's width
                if (auto *cb = qobject_cast<QCheckBox *>(box); cb && cb->text().size() > 30) {
                    QString t = cb->text();
                    // The text is broken at the space nearest its middle. "Molk-Nr.  vorangestellt
                    // (Lief-Nr. <=9999)" has 41 characters and its middle at 20; the next space is
                    // at 23, the one before at 9, so the break falls at 23, in front of the
                    // bracket. A text without a suitable space stays on one line.
                    const int middle = int(t.size()) / 2;
                    int cut = int(t.indexOf(QLatin1Char(' '), middle));
                    if (const int before = int(t.lastIndexOf(QLatin1Char(' '), middle)); before > 0 && (cut < 0 || middle - before < cut - middle))
                        cut = before;
                    if (cut > 0)
                        cb->setText(t.replace(cut, 1, QLatin1Char('\n')));
                }
                form->insertRow(r, box);
            } else if (field && field->widget()) {
                // Number boxes are kept narrow so that two columns of groups fit side by side.
                field->widget()->setMaximumWidth(60);
            }
        }
        return form;
    };
    auto group = [uebern, &rowsOf](const QString &caption, const QStringList &names) {
        auto *g = new QGroupBox(caption, uebern);
        auto *l = new QVBoxLayout(g);
        l->setContentsMargins(6, 0, 6, 2);
        l->addLayout(rowsOf(names, g));
        return g;
    };
    auto *ul = new QVBoxLayout(uebern);
    ul->setContentsMargins(4, 2, 4, 2);
    ul->setSpacing(2);
    auto *top = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->setSpacing(2);
    left->addLayout(rowsOf(kUebernahme.mid(0, 4), uebern));
    left->addWidget(group(QStringLiteral(" Fremdwasser "), {QStringLiteral("GPKT_FW_GW")}));
    left->addWidget(group(QStringLiteral(" Lieferanten-Nr. bilden "), {QStringLiteral("TW_TYP_LNR")}));
    left->addWidget(group(QStringLiteral(" Tankwagendatei "), {QStringLiteral("SPROBE_NUR_BGR")}));
    left->addStretch();
    auto *right = new QVBoxLayout;
    right->setSpacing(2);
    right->addWidget(group(QStringLiteral(" Storno Gefrierpunkt "), kUebernahme.mid(5, 2)));
    QGroupBox *fp = group(QStringLiteral(" Storno Folgeprobe "), kUebernahme.mid(7, 3));
    // The caption of the check box, the two limits and this label read as one sentence: the sample
    // is cancelled when the distance "zur Vorprobe zu gering ist".
    fp->layout()->addWidget(new QLabel(QStringLiteral("zur Vorprobe zu gering ist"), fp));
    right->addWidget(fp);
    right->addWidget(group(QStringLiteral(" MSC/BSC-Datei"), kUebernahme.mid(11, 2)));
    right->addStretch();
    top->addLayout(left, 1);
    top->addLayout(right, 1);
    ul->addLayout(top);
    auto *gbAnalyse = new QGroupBox(QStringLiteral(" Analysewerte "), uebern);
    gbAnalyse->setObjectName(QStringLiteral("gbAnalysewerte"));
    auto *gal = new QVBoxLayout(gbAnalyse);
    gal->setContentsMargins(4, 2, 4, 4);
    // "Neu" needs the KV_PUEBERN row, because postPUebernArt stores its ID in each kind as the
    // parent.
    QWidget *kinds = gridPage(QStringLiteral("PUebern_Art"), kvui::FieldSubset(Fields, kPUebernArt), &dsPUebern_Art, memPUebern_Art,
                              [this] { memPUebern_Art.Append(); }, [this] { return qPUebern.Active() && !qPUebern.IsEmpty(); });
    kinds->layout()->setContentsMargins(0, 0, 0, 0);
    kinds->layout()->setSpacing(2);
    // five rows under the column captions, whatever else the page holds
    if (kvui::TkvGrid *g = Grid(QStringLiteral("PUebern_Art")))
        g->setMinimumHeight(g->View()->horizontalHeader()->sizeHint().height() + 5 * g->View()->verticalHeader()->defaultSectionSize() +
                            2 * g->View()->frameWidth() + 4);
    gal->addWidget(kinds);
    ul->addWidget(gbAnalyse, 1);
    return uebern;
}

QWidget *TfrLabor::buildPlausiPage()
{
    auto *plausi = new QWidget(pcLabor);
    auto *pl = new QVBoxLayout(plausi);
    // A limit can be added only while the KV_PGRENZE row is there, whose ID the rows take over
    // when they are posted.
    pl->addWidget(gridPage(QStringLiteral("Plausi_Art"), kvui::FieldSubset(Fields, kPlausiArt), &dsPlausi_Art, qPlausi_Art,
                           [this] { qPlausi_Art.Append(); }, [this] { return qPlausi.Active() && !qPlausi.IsEmpty(); }),
                  2);
    QGroupBox *gbFarbe = buildPlausiColours(plausi);
    auto *gbKzk = new QGroupBox(QStringLiteral(" Keimzahlverschleppung "), plausi);
    auto *gk = new QVBoxLayout(gbKzk);
    gk->addWidget(editorPage(kKzk, &dsLabor));
    auto *lower = new QHBoxLayout;
    lower->addWidget(gbFarbe);
    lower->addWidget(gbKzk, 1);
    pl->addLayout(lower);
    return plausi;
}

QGroupBox *TfrLabor::buildPlausiColours(QWidget *parent)
{
    auto *gbFarbe = new QGroupBox(QStringLiteral(" Abweichung Normbereich "), parent);
    auto *gf = new QGridLayout(gbFarbe);
    gf->addWidget(new QLabel(QStringLiteral("- Farbe -"), gbFarbe), 0, 0);
    gf->addWidget(new QLabel(QStringLiteral("< von"), gbFarbe), 0, 1);
    gf->addWidget(new QLabel(QStringLiteral("> bis"), gbFarbe), 0, 2);
    gf->addWidget(new QLabel(QStringLiteral("Hintergrund"), gbFarbe), 1, 0);
    gf->addWidget(new QLabel(QStringLiteral("Schrift"), gbFarbe), 2, 0);
    // Holds the addresses of the four member pointers, so the loop can create the buttons and fill
    // the members in one go.
    kvui::TkvColorButton **boxes[4] = {&cbVFarbe, &cbVFontFarbe, &cbBFarbe, &cbBFontFarbe};
    for (int i = 0; i < 4; ++i) {
        *boxes[i] = new kvui::TkvColorButton(gbFarbe);
        // The button index is turned into a cell: i % 2 chooses the row for background or font, i
        // / 2 the column for below or above the range. Index 1 lands in row 2, column 1, and index
        // 2 in row 1, column 2.
        gf->addWidget(*boxes[i], 1 + i % 2, 1 + i / 2);
        // showPlausiColors sets the buttons too. Without the loading_ test, merely showing the
        // stored colours would go through SetPlausiColor as if the user had picked them.
        connect(*boxes[i], &kvui::TkvColorButton::colorChanged, this, kvui::Slot([this, i](const QColor &c) {
            if (!loading_)
                SetPlausiColor(i, dm_DB_ui::FromQColor(c));
        }));
    }
    return gbFarbe;
}

QWidget *TfrLabor::buildSklPage()
{
    auto *skl = new QWidget(pcLabor);
    auto *sl = new QVBoxLayout(skl);
    // "Neu" is enabled only while the table is empty, so this page gives a laboratory one S-class
    // at most.
    sl->addWidget(gridPage(QStringLiteral("Skl"), kvSKlasseColumns::Klassen(kSKlasseGrid), &dsSkl, qSkl, [this] { qSkl.Append(); },
                           [this] { return laborId_ > 0 && qSkl.Active() && qSkl.IsEmpty(); }),
                  1);
    auto *gbSklArt = new QGroupBox(QStringLiteral(" Parameter "), skl);
    auto *gsa = new QVBoxLayout(gbSklArt);
    gsa->addWidget(gridPage(QStringLiteral("SKL_ART"), kvSKlasseColumns::Parameter(kSKlasseGrid), &dsSKL_ART, qSKL_ART, [this] { qSKL_ART.Append(); },
                            [this] { return qSkl.Active() && !qSkl.IsEmpty(); }));
    sl->addWidget(gbSklArt, 2);
    return skl;
}

QWidget *TfrLabor::buildLetterPage(const QString &key, TDataSource *source, TDataSet &letters,
                                   const QString &dispatchCaption, const char *dispatchField, const QStringList &options)
{
    auto *page = new QWidget(pcLabor);
    auto *lay = new QVBoxLayout(page);
    // The field table stays empty because gridPage recognises the two letter queries and takes
    // their columns from kvLetterColumns.
    lay->addWidget(gridPage(key, {}, source, letters, [&letters] { letters.Append(); }, [this] { return laborId_ > 0; }), 2);
    // The options list holds the same dispatch field, but Fields marks it with the editor kind
    // None; the tick boxes made here are its editor.
    lay->addWidget(dispatchRow(dispatchCaption, dispatchField, page));
    lay->addWidget(editorPage(options, &dsLabor));
    return page;
}

QWidget *TfrLabor::buildWebPage()
{
    auto *web = new QWidget(pcLabor);
    auto *webl = new QVBoxLayout(web);
    webl->addWidget(gridPage(QStringLiteral("Web"), kvui::FieldSubset(Fields, kWeb), &dsWeb, qWeb, [this] { qWeb.Append(); },
                             [this] { return laborId_ > 0; }));
    btnStandPasswort = new QPushButton(QStringLiteral("Standardpaßwort Web-Erstanmeldung ändern"), web);
    webl->addWidget(btnStandPasswort, 0, Qt::AlignLeft);
    connect(btnStandPasswort, &QPushButton::clicked, this, kvui::Slot([this] {
        if (!kvMessages::YesNo(QStringLiteral("Wollen Sie wirklich das Standardpaßwort für die Web-Erstanmeldung ändern?")))
            return;
        // the laboratory row changed here is locked by this page until the dialog saves
        if (laborWritten_)
            throw EkvExceptionEingabe(this, QStringLiteral("Bitte die Einstellungen zuerst speichern."));
        // The argument forUser is false because this button concerns the laboratory's standard
        // password and not that of one web user.
        if (fr_Labor::PasswortDialog)
            fr_Labor::PasswortDialog(false);
    }));
    return web;
}

TfrLabor::~TfrLabor()
{
    // The data sources let go first, so that closing the queries no longer reaches grids and
    // editors. Those child widgets outlive this body and the member datasets, since Qt deletes
    // children in the base class destructor.
    for (TDataSource *s : {&dsLabor, &dsAdresse, &dsPUebern_Art, &dsPlausi_Art, &dsSkl, &dsSKL_ART, &dsWeb, &dsWBrief, &dsIBrief,
                           &dsTestBCode})
        s->SetDataSet(nullptr);
    // The search boxes were created with new in searchBox and belong to this page alone. They go
    // before the datasets they are bound to are closed.
    qDeleteAll(boxes_);
    boxes_.clear();
    hvs_dbtools::CloseFrameDataSets(OwnDataSets);
    // Whatever was posted but not saved is dropped here, in case the page is destroyed without a
    // call of SaveSettings or CancelSettings.
    Tr.rollbackIfActive();
}

QWidget *TfrLabor::dispatchRow(const QString &caption, const char *field, QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new QLabel(caption, w));
    auto *boxes = new TDispatchBoxes(w);
    boxes->setObjectName(QString::fromLatin1(field));
    boxes->SetDataSource(&dsLabor);
    boxes->SetDataField(QString::fromLatin1(field));
    l->addWidget(boxes, 1);
    return w;
}

QWidget *TfrLabor::editorPage(const QStringList &names, TDataSource *source)
{
    auto *w = new QWidget(this);
    kvui::TkvEditorRows rows = kvui::BuildEditorRows(kvui::FieldSubset(Fields, names), source, w);
    auto *lay = new QVBoxLayout(w);
    lay->addLayout(rows.Layout);
    lay->addStretch();
    return w;
}

// Builds the toolbar and the grid for one dataset. The key files the grid in grids_ and the
// new-row command in actions_, so "Skl" gives "Skl.Neu". The lambdas keep a reference to ds and
// run long after this method has returned, so ds has to be a member of the page and not a local
// dataset.
QWidget *TfrLabor::gridPage(const QString &key, const kvui::TkvFieldTable &fields, TDataSource *source, TDataSet &ds,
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
    // "Neu" on a row being typed keeps that row first (the append posts it), as a navigator does
    Actions->Add(aNeu, [&ds, neuEnabled] { return ds.Active() && neuEnabled(); });
    // "Speichern" is enabled only during an edit and "Löschen" only outside one, so the two are
    // never available together. The triggers above post or delete without asking the state again.
    Actions->Add(aSave, [&ds] { return IsEditState(ds.State()); });
    Actions->Add(aDel, [&ds] { return ds.Active() && !ds.IsEmpty() && !IsEditState(ds.State()); });
    // the test barcodes are typed one after another: Enter posts the number and goes on to a new row
    auto *grid = &ds == &memTestBCode ? new ThvsDbGrid(w) : new kvui::TkvGrid(w);
    grid->SetDataSource(source);
    const bool letters = &ds == &qWBrief || &ds == &qIBrief;
    QList<kvui::TkvColumn> cols = letters ? kvLetterColumns::Columns(&ds == &qWBrief, kLetterGrid) : kvui::GridColumns(fields);
    markCheckBoxes(cols);
    // band captions above the columns: (grid, band, its fields)
    static const struct {
        const char *grid;
        const char *band;
        QStringList fields;
    } kBands[] = {
        {"Plausi_Art", "Probenart", {"ART"}},
        {"Plausi_Art", "Normbereich", {"NB_VWERT", "NB_BWERT", "NB_AKTIV"}},
        {"Plausi_Art", "Abweichung Vorprobe", {"ABWVP_WERT", "ABWVP_PROZ", "ABWVP_AKTIV"}},
    };
    QList<kvui::TkvGridBand> bands = letters            ? kvLetterColumns::Bands(&ds == &qWBrief, kLetterGrid)
                                     : &ds == &qSKL_ART ? kvSKlasseColumns::Bands(kSKlasseGrid)
                                                        : QList<kvui::TkvGridBand>();
    for (const auto &b : kBands) {
        if (key != QLatin1String(b.grid))
            continue;
        // A column's Band is the position of its caption in the list, which is why it is set
        // before the append. For "Plausi_Art" the list starts empty: ART gets 0, the three NB_
        // columns 1 and the ABWVP_ columns 2.
        for (kvui::TkvColumn &c : cols)
            if (b.fields.contains(c.FieldName, Qt::CaseInsensitive))
                c.Band = int(bands.size());
        bands.append({.Caption = QString::fromUtf8(b.band)});
    }
    if (!bands.isEmpty()) {
        grid->SetBands(bands);
        // the letter's edit link belongs to its layout
        for (kvui::TkvColumn &c : cols)
            if (c.Band < 0)
                c.Band = int(bands.size()) - 1;
    }
    grid->SetColumns(cols);
    grids_.insert(key, grid);
    // Uses value instead of searchBox so that no box is created here. Grids without key columns,
    // such as the web users, find none and go without these editors.
    if (TkvSearchBox *box = boxes_.value(&ds); box && letters)
        kvLetterColumns::AssignEditors(*box, grid, &ds == &qWBrief, kLetterGrid);
    else if (box)
        hvsFIBSearchBox_ui::AssignEditors(*box, grid);
    if (letters) {
        // The edit link is expected in the last column, so a column added behind it in
        // kvLetterColumns would take over the click.
        const int linkColumn = int(cols.size()) - 1;
        // SourceRow turns the row of the view into the row of the dataset before the comparison.
        // The layout opens only when the clicked row is the current one, because EditLayout works
        // on the current record of ds.
        connect(grid->View(), &QAbstractItemView::clicked, this, kvui::Slot([this, grid, linkColumn, &ds](const QModelIndex &index) {
            if (index.column() == linkColumn && grid->GroupModel()->SourceRow(index.row()) == ds.ActiveIndex())
                EditLayout(ds);
        }));
    }
    auto *lay = new QVBoxLayout(w);
    lay->addWidget(tb);
    lay->addWidget(grid);
    return w;
}

// Handed to the writes in kvEinstellungen, which do not pass through the BeforePost rules where
// SetJobField fills the field.
int TfrLabor::job() const { return dmDB->GetAnmeldung(1); }

// Opens the query and adds the one parent row when it is missing. The empty row can be posted
// because its BeforePost rule fills in ADRESSE. Without a laboratory nothing is added. The new row
// belongs to Tr, so it stays only if the page is saved.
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
    // The guard resets the flag on an exception too; otherwise a failed load would leave the
    // handlers of the page switched off.
    const auto done = qScopeGuard([this] { loading_ = false; });
    hvs_dbtools::ReopenFrameDataSet(qLabor, window());
    kvui::ApplyToFields(kvui::FieldSubset(Fields, kOptionen + kUebernahme + kBewertung + kKzk + kBriefe + QStringList{"NUMMER#Labornummer"}),
                        qLabor);
    // the fields show in the formats just given ("-0,520" as the dairy editor shows it)
    qLabor.DisableControls();
    qLabor.EnableControls();
    laborOpened();
    // Copies, not references, because SetPlausiColor changes the styles directly and
    // CancelSettings needs the former state. Two copies are enough: 0 and 1 share one style, 2 and
    // 3 the other.
    rememberedKl_ = plausiStyle(0);
    rememberedGr_ = plausiStyle(2);
    showPlausiColors();
    Actions->UpdateActions();
}

void TfrLabor::laborOpened()
{
    // 0 stands for "no laboratory row". The buttons for S-classes, letters and web users test for
    // it, and ensureRow adds nothing in that case.
    laborId_ = qLabor.IsEmpty() ? 0 : qLabor.FieldByName(QStringLiteral("ID"))->AsInteger();
    for (const char *f : {"GPKT_FW_GW", "GPKT_STORNO_GW", "GPKT_ABZUG"})
        dm_DB::AttachPWertSetText(qLabor.FieldByName(QString::fromLatin1(f)), 8);
    // The queries are closed before they get the new ID and are opened one by one below.
    // qPlausi_Art and qSKL_ART are missing from this list because their ID comes from a parent row
    // that has to be read first.
    for (TkvEditQuery *q : {&qAdresse, &qPUebern, &qPlausi, &qSkl, &qWeb, &qWBrief, &qIBrief}) {
        q->Close();
        q->Params().ParamByName(QStringLiteral("ID")).SetAsInteger(laborId_);
    }
    hvs_dbtools::OpenFrameDataSet(qAdresse, window());
    kvui::ApplyToFields(kvui::FieldSubset(Fields, kAdresse), qAdresse);
    bindSearch(qAdresse);
    {
        TField *land = qAdresse.FieldByName(QStringLiteral("LAND"));
        land->SetDisplayLabel(QStringLiteral("Land"));
        // The field stores the number of the state but is shown and typed as text, both ways
        // through laender_. A text not found in the list ends in an error with the message given
        // below.
        land->OnGetText = [this](TField &f, QString &text, bool) {
            text.clear();
            kvTools::ListFieldToText(f, laender_, text, true);
        };
        land->OnSetText = [this](TField &f, const QString &text) {
            kvTools::TextToListFieldOrError(f, laender_, text, true, QStringLiteral("wurde nicht gefunden!"));
        };
    }
    hvs_dbtools::OpenFrameDataSet(qSkl, window());
    // Both parent rows have to exist before their details are opened: the limits take the ID of
    // qPlausi a few lines down, and loadPUebernArt that of qPUebern.
    ensureRow(qPlausi, QStringLiteral("ADRESSE"));
    ensureRow(qPUebern, QStringLiteral("ADRESSE"));
    qPlausi_Art.Close();
    // Without a parent row the parameter becomes -1, an ID no parent is expected to have, so the
    // query is open but empty and its fields can still be set up.
    qPlausi_Art.Params().ParamByName(QStringLiteral("ID")).SetAsInteger(
        qPlausi.IsEmpty() ? -1 : qPlausi.FieldByName(QStringLiteral("ID"))->AsInteger());
    hvs_dbtools::OpenFrameDataSet(qPlausi_Art, window());
    kvui::ApplyToFields(kvui::FieldSubset(Fields, kPlausiArt), qPlausi_Art);
    for (const char *f : {"NB_VWERT", "NB_BWERT"})
        dm_DB::AttachPWertByKind(qPlausi_Art.FieldByName(QString::fromLatin1(f)), QStringLiteral("ART"), QStringLiteral("#0.###"));
    dm_DB::AttachPWertByKind(qPlausi_Art.FieldByName(QStringLiteral("ABWVP_WERT")), QStringLiteral("ART"), QStringLiteral("#0.###"),
                             {}, false);
    kvui::ApplyToFields(kvSKlasseColumns::Klassen(kSKlasseGrid), qSkl);
    reopenSklArt();
    loadPUebernArt();
    loadTestBarcodes();
    // The letters and web users depend on the laboratory's ID alone, so they can be opened after
    // the tables that hang on a parent row.
    for (TkvEditQuery *q : {&qWeb, &qWBrief, &qIBrief})
        hvs_dbtools::OpenFrameDataSet(*q, window());
    kvui::ApplyToFields(kvui::FieldSubset(Fields, kWeb), qWeb);
    for (TDataSet *ds : std::initializer_list<TDataSet *>{&memPUebern_Art, &qPlausi_Art, &qWBrief, &qIBrief})
        bindSearch(*ds);
    for (bool warn : {true, false})
        kvLetterColumns::SetupFields(warn ? qWBrief : qIBrief, warn, kLetterGrid);
    // Asked once more at the end, when the data and the editors are in their final state.
    updateEnabled();
}

// Serves both the first load and each move to another S-class. Formats, value handlers and the
// search box are set again each time, because they are applied to the fields of the query just
// opened.
void TfrLabor::reopenSklArt()
{
    qSKL_ART.Close();
    // With no S-class the ID is -1, which leaves the parameter grid empty instead of showing the
    // rows of the S-class before.
    qSKL_ART.Params().ParamByName(QStringLiteral("ID")).SetAsInteger(
        qSkl.Active() && !qSkl.IsEmpty() ? qSkl.FieldByName(QStringLiteral("ID"))->AsInteger() : -1);
    hvs_dbtools::OpenFrameDataSet(qSKL_ART, window());
    kvui::ApplyToFields(kvSKlasseColumns::Parameter(kSKlasseGrid), qSKL_ART);
    for (const char *f : {"AMW_VWERT", "MMW_VWERT", "AEW_VWERT", "VEW_VWERT"})
        dm_DB::AttachPWertByKind(qSKL_ART.FieldByName(QString::fromLatin1(f)), QStringLiteral("ART"), QStringLiteral("#0.###"));
    bindSearch(qSKL_ART);
}

TkvSearchBox *TfrLabor::searchBox(TDataSet &ds)
{
    // The reference points at the slot in the hash, which is created with a null pointer on first
    // use, so storing the new box through it also files it. Later calls for the same dataset get
    // the same box, and the destructor deletes it.
    TkvSearchBox *&box = boxes_[&ds];
    if (!box) {
        box = new TkvSearchBox;
        box->SetDatabase(&dmDB->db, &Tr);
    }
    return box;
}

void TfrLabor::bindSearch(TDataSet &ds)
{
    // Datasets without a search box are passed over, and no box is created for them here.
    if (TkvSearchBox *box = boxes_.value(&ds))
        box->SetDataSet(&ds);
}

void TfrLabor::loadPUebernArt()
{
    // The former value is kept because laborOpened calls this while LoadSettings is still loading.
    // Setting the flag to false at the end would switch the handlers on too early.
    const bool was = loading_;
    loading_ = true;
    const auto done = qScopeGuard([this, was] { loading_ = was; });
    // Emptied before the parent is checked, so that no kinds of an earlier load remain when there
    // is no KV_PUEBERN row.
    memPUebern_Art.EmptyTable();
    if (!qPUebern.Active() || qPUebern.IsEmpty())
        return;
    for (const kvEinstellungen::TPUebernArt &r :
         kvEinstellungen::LoadPUebernArt(Tr, qPUebern.FieldByName(QStringLiteral("ID"))->AsInteger())) {
        memPUebern_Art.Append();
        memPUebern_Art.FieldByName(QStringLiteral("ID"))->SetAsInteger(r.ID);
        memPUebern_Art.FieldByName(QStringLiteral("PUEBERN"))->SetAsInteger(r.PUebern);
        memPUebern_Art.FieldByName(QStringLiteral("ART"))->SetAsInteger(r.Art);
        memPUebern_Art.FieldByName(QStringLiteral("AKTIV"))->SetValue(r.Aktiv);
        memPUebern_Art.FieldByName(QStringLiteral("SCANCODE"))->SetValue(r.ScanCode);
        // Post runs postPUebernArt, which returns at once while loading_ is set. Without the flag
        // each row just read would be written back to the database.
        memPUebern_Art.Post();
    }
    memPUebern_Art.First();
}

// Checks the edited row and writes it to the database before the in-memory table accepts it. An
// exception thrown here keeps the row in edit, so the table and the database do not drift apart.
void TfrLabor::postPUebernArt(TDataSet &ds)
{
    if (loading_)
        return;
    TField *art = ds.FieldByName(QStringLiteral("ART"));
    if (art->IsNull())
        throw EDatabaseError(QStringLiteral("Feld '%1' muss einen Wert haben").arg(art->DisplayName()));
    // another row with the kind, unless the row keeps its own
    const int kind = art->AsInteger();
    // With kind 5 kept as 5 the search is skipped. Changing it to 7 looks through the other rows,
    // and a row that already holds 7 refuses the change.
    if (kind != editArt_) {
        const int current = ds.ActiveIndex();
        bool taken = false;
        for (int r = 0; r < ds.DisplayCount() && !taken; ++r) {
            if (r == current)
                continue;
            // The scope makes row r the one the fields read from and ends with each pass. This is
            // why "kind" was read before the loop: inside it, "art" gives the value of the other
            // row.
            TDataSet::TRecordScope scope(ds, r);
            taken = art->AsInteger() == kind;
        }
        if (taken)
            throw EkvExceptionEingabe(this, QStringLiteral("Probenart für Datenübernahme schon vorhanden!"));
    }
    kvEinstellungen::TPUebernArt row;
    row.ID = ds.FieldByName(QStringLiteral("ID"))->AsInteger();
    row.PUebern = qPUebern.FieldByName(QStringLiteral("ID"))->AsInteger();
    row.Art = art->AsInteger();
    row.Aktiv = ds.FieldByName(QStringLiteral("AKTIV"))->Value();
    row.ScanCode = ds.FieldByName(QStringLiteral("SCANCODE"))->Value();
    try {
        row.ID = kvEinstellungen::WritePUebernArt(Tr, row, job());
    } catch (const kv::fb::Error &e) {
        // The search above knows only the rows loaded on this page. When the database finds the
        // kind already taken, the user gets the same message; other errors are passed on
        // unchanged.
        if (kv::fb::isUniqueViolation(e))
            throw EkvExceptionEingabe(this, QStringLiteral("Probenart für Datenübernahme schon vorhanden!"));
        throw;
    }
    // The ID returned by the write goes back into the row. Without it, a later edit would again
    // look like a new row, and the delete handler would leave the stored one behind.
    ds.FieldByName(QStringLiteral("ID"))->SetAsInteger(row.ID);
    ds.FieldByName(QStringLiteral("PUEBERN"))->SetAsInteger(row.PUebern);
}

bool TfrLabor::EditLayout(TDataSet &letters) { return kvLetterColumns::OpenLayout(letters); }

void TfrLabor::updateEnabled()
{
    // With no laboratory row there are no switches to read, so the editors stay as they are.
    if (!qLabor.Active() || qLabor.IsEmpty())
        return;
    auto on = [this](const char *field, int value) { return qLabor.FieldByName(QString::fromLatin1(field))->AsInteger() == value; };
    auto enable = [this](const QStringList &fields, bool enabled) {
        // An editor is found by its object name, "ed" and the field, for example
        // "edGPKT_STORNO_GW". A name that matches nothing is passed over silently, so a renamed
        // field would just stop being switched.
        for (const QString &f : fields)
            if (QWidget *e = findChild<QWidget *>(QStringLiteral("ed") + f)) {
                e->setEnabled(enabled);
                if (QWidget *parent = e->parentWidget())
                    for (QLabel *l : parent->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
                        if (l->buddy() == e)
                            l->setEnabled(enabled);
            }
    };
    // Value 1 is "erstellen mit Hinweis", the one choice that uses the hint text; for 0 and 2 the
    // text box is disabled.
    enable({QStringLiteral("LISTENDRUCK_LEER_TXT")}, on("LISTENDRUCK_LEER", 1));
    enable({QStringLiteral("GPKT_STORNO_GW")}, on("GPKT_STORNO", 1));
    enable({QStringLiteral("FP_STORNO_INH"), QStringLiteral("FP_STORNO_KZ")}, on("FP_STORNO", 1));
    enable({QStringLiteral("KZK_X"), QStringLiteral("KZK_Y"), QStringLiteral("KZK_G"), QStringLiteral("KZK_Z")}, on("KZK_AKTIV", 1));
}

void TfrLabor::loadTestBarcodes()
{
    // Saved and restored as in loadPUebernArt, since this also runs inside LoadSettings. The flag
    // keeps the post rule from converting numbers that are already stored.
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

// Indexes 0 and 1 lead to the style for values below the range, 2 and 3 to the one above it. The
// reference points into the style list of dmDB, so a change through it is a change to the shared
// style itself and not to a copy.
TcxStyle &TfrLabor::plausiStyle(int which) const
{
    return dmDB->srGrid.Style(which < 2 ? QStringLiteral("syPlausiNorm_Kl") : QStringLiteral("syPlausiNorm_Gr"));
}

void TfrLabor::showPlausiColors()
{
    // setColor reports a change like a pick by the user; the flag keeps that report away from
    // SetPlausiColor, which calls this method itself.
    const bool was = loading_;
    loading_ = true;
    const auto done = qScopeGuard([this, was] { loading_ = was; });
    kvui::TkvColorButton *boxes[4] = {cbVFarbe, cbVFontFarbe, cbBFarbe, cbBFontFarbe};
    for (int i = 0; i < 4; ++i) {
        const TcxStyle &s = plausiStyle(i);
        // Even indexes show the background of their style and odd ones the font colour, matching
        // the rows of the button grid.
        boxes[i]->setColor(dm_DB_ui::ToQColor(i % 2 == 0 ? s.Color : s.FontColor));
    }
}

// Applies a chosen colour to the shared style at once and notes it in the limits row. For example,
// 3 changes the font colour of the style above the range and the field NB_BFONTFARBE.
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
    // The row is only put into edit and not posted here. Several colours can be chosen in a row,
    // and SaveSettings posts them together.
    if (qPlausi.Active() && !qPlausi.IsEmpty()) {
        if (!IsEditState(qPlausi.State()))
            qPlausi.Edit();
        qPlausi.FieldByName(QString::fromLatin1(kPlausiFields[which]))->SetAsInteger(tcolor);
    }
    showPlausiColors();
}

void TfrLabor::SaveSettings()
{
    // A number still being typed is posted first; otherwise it would be missing from the list
    // collected next.
    hvs_dbtools::PostIfEditing(memTestBCode);
    // The lambda is called on the spot and returns the numbers now in the grid. They are handed
    // over together with those deleted since, and the write runs in the same transaction as the
    // rest of the page.
    kvEinstellungen::SaveTestBarcodes(Tr, [this] {
        QStringList all;
        memTestBCode.First();
        while (!memTestBCode.Eof()) {
            all << memTestBCode.FieldByName(QStringLiteral("NUMMER"))->AsString();
            memTestBCode.Next();
        }
        return all;
    }(), reset_, job());
    // Cleared only after the call has succeeded, so a failed save still knows the deleted numbers
    // at the next attempt.
    reset_.clear();
    // Parents stand before their details: qPUebern before its kinds, qPlausi before its limits,
    // qSkl before its parameters. The post rules of the details read the parent's ID, so this
    // order has to be kept when a dataset is added.
    for (TDataSet *d : std::initializer_list<TDataSet *>{&qPUebern, &memPUebern_Art, &qPlausi, &qPlausi_Art, &qSkl, &qSKL_ART, &qLabor,
                                                         &qAdresse, &qWeb, &qWBrief, &qIBrief})
        hvs_dbtools::PostIfEditing(*d);
    // The single commit comes last. An exception from any step above skips it, so nothing of a
    // half-finished save becomes permanent.
    Tr.commitIfActive();
}

// Details are cancelled before their parents, the reverse of the order for saving. This ends open
// edits only; rows already posted are taken back by the rollback at the end.
void TfrLabor::CancelSettings()
{
    for (TDataSet *d : std::initializer_list<TDataSet *>{&qWBrief, &qIBrief, &memTestBCode, &memPUebern_Art, &qPUebern,
                                                         &qPlausi_Art, &qPlausi, &qSKL_ART, &qSkl, &qWeb, &qAdresse, &qLabor})
        hvs_dbtools::CancelIfEditing(*d);
    // The colours were changed in the shared styles as soon as they were picked, and a rollback
    // does not reach those. The copies made in LoadSettings put them back.
    plausiStyle(0) = rememberedKl_;
    plausiStyle(2) = rememberedGr_;
    Tr.rollbackIfActive();
}
