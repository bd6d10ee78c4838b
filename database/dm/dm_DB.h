#pragma once
// The central data module: the one database connection of the desktop program, its schema and
// the shared transactions, the user's session (who, which rights, the job of the day), the
// laboratory's options, the grid styles and the per-user grid layouts.
//
// How a window uses it (later windows copy this pattern):
//
//   // its datasets run on the central connection, in the window's own transaction
//   kv::fb::Transaction tr{dmDB->db, this, QStringLiteral("tr")};
//   ThvsFIBQuery q;  q.SetDatabase(&dmDB->db);  q.SetTransaction(&tr);
//   q.BeforePost = [](TDataSet &ds) { dm_DB::SetJobField(ds.FindField("JOB")); };
//
//   // key fields shown and typed as text: one search box, one item per key field
//   // (the box follows tr: its start drops cached texts, its end closes the popup lists).
//   // A key field says only that it is one (.Key) in the window's field table; its group comes
//   // from the key table by the field's name (kvFieldKeys), never written in the window.
//   static const kvui::TkvFieldTable Fields = {
//       {.FieldName = "N_ZZ", .Caption = "Zellen", .DataType = ftInteger, .Key = true}, ...};
//   TkvSearchBox box;  box.SetDatabase(&dmDB->db, &tr);  box.SetDataSet(&q);
//   hvsFIBSearchBox_ui::AddKeyFields(box, Fields);                    // an item per .Key row
//   kvui::TkvEditorRows rows = kvui::BuildEditorRows(Fields, &source, this);
//   hvsFIBSearchBox_ui::KeyEditors(box, Fields, rows.Layout, &source);   // the keys' own editors
//   AddAdresse(box, "MOLKEREI", TKVAdresse::adMolkerei);             // addresses by their kind
//   hvsFIBSearchBox_ui::AssignEditors(box, grid);                     // grid columns
//   QWidget *e = hvsFIBSearchBox_ui::CreateEdit(*box.ItemOf("MOLKEREI"), &source, this);
//   // code without a box reads a key field's texts at once: kvFieldKeys::Texts(db, tr, "N_ZZ")
//
//   // the grid's views (tabs) with the user's own layouts, stored in KV_LISTENCONT
//   TcxListenContainer lc(this);  lc.GridView = grid;
//   lc.RequiredFields = {"NR"};  lc.LayoutControl = panel;   // required headers, hideable items
//   lc.AddListe()->Caption = "Alle";  ...  lc.Loaded();   // designed lists, then the settings file
//   ThvsTabBarTarget tabs(tabBar);  lc.AssignToTabControl(tabs);
//   dmDB->LoadListenCont(lc, 17, 0, &tabs);               // 17: this grid's number
//   dmDB->EditListenCont(lc, 17, true, tabs);             // "Anzeige speichern unter"
//   dmDB->EditListenCont(lc, 17, false, tabs);            // "Anzeige ... löschen."
//
// The program block creates the module, hands it kvSchema::Fill and calls DataModuleCreate();
// false ends the program (its message was shown).
//
// The headless part lives here; the styling of editors is dm_DB_ui (database/dm/ui).
#include "database/data/hvsFIBDatabase.h"
#include "database/schema/hvsFIBDef.h"
#include "platform/fb/kv_fb_transaction.h"

#include <QDate>
#include <QObject>
#include <array>
#include <functional>
#include <vector>

class TField;
class TDataSet;
class TParam;
class ThvsCustomListenContainer;
class ThvsTabTarget;
namespace kv::fb {
class Param;
}

// ---- colours as stored: blue in the high byte, system colours with 0x80 in the top byte -------
using TColor = qint32;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clNavy = 0x800000;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clScrollBar = TColor(0x80000000);
constexpr TColor clWindow = TColor(0x80000005);
constexpr TColor clWindowText = TColor(0x80000008);
constexpr TColor clHighlight = TColor(0x8000000D);
constexpr TColor clHighlightText = TColor(0x8000000E);
constexpr TColor clBtnFace = TColor(0x8000000F);
constexpr TColor clBtnText = TColor(0x80000012);
constexpr TColor clInfoBk = TColor(0x80000018);
constexpr TColor clDefault = 0x20000000;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor RGB(int r, int g, int b) { return TColor(r | (g << 8) | (b << 16)); }

namespace dm_DB {
bool IsSystemColor(TColor c);
// The system colour's index (clWindowText: 8).
int SystemColorIndex(TColor c);
// 0xAARRGGBB of a plain colour (system colours and clDefault: as the callback gives them).
quint32 ColorToArgb(TColor c, const std::function<quint32(int systemIndex)> &system = {});
TColor ArgbToColor(quint32 argb);
} // namespace dm_DB

// One style of the grids: background, text colour and font, Tag 1 while a display marking is on.
struct TcxStyle {
    QString Name;
    TColor Color = clDefault;
    TColor TextColor = clDefault;
    bool HasFont = false;  // the style sets a font ("Tahoma" 8 pt)
    QString FontName = QStringLiteral("Tahoma");
    int FontSize = 8;
    bool Bold = false;
    bool Underline = false;
    TColor FontColor = clWindowText;
    int Tag = 0;
};

class TcxStyleRepository {
public:
    TcxStyle &Add(const QString &name);
    TcxStyle *Find(const QString &name);
    TcxStyle &Style(const QString &name); // raises when missing
    int Count() const { return int(styles_.size()); }
    const TcxStyle &Item(int i) const { return *styles_.at(size_t(i)); }
    // The style sheets of table views and banded table views.
    QStringList ssView, ssBandView, ssView1;

private:
    std::vector<std::unique_ptr<TcxStyle>> styles_;
};

struct TAnzeigeFarbeRec {
    int ID = 0;
    QString Caption;
    QString StyleName;
    TcxStyle *Style = nullptr;
    bool StdFarbe = false;
    TColor Farbe = clDefault;
    bool StdTextFarbe = false;
    TColor TextFarbe = clWindowText;
    bool Aktiv = true;
    bool Fett = false;
};
using TAnzeigeFarbeArr = std::array<TAnzeigeFarbeRec, 8>;

class TdmDB : public QObject {
public:
    explicit TdmDB(QObject *owner = nullptr);
    ~TdmDB() override;

    // The whole product schema goes into def (kvSchema::Fill, which lives with the procedure
    // bodies): the program block passes it, so that windows linking this module need no PSQL.
    using TSchemaFiller = std::function<void(THvsIBDef &)>;
    void SetSchemaFiller(TSchemaFiller fill) { fill_ = std::move(fill); }
    // The connection file: a name beside the executable ("Korvanel.ibconf"), or an absolute path.
    void SetConfigFile(const QString &path);

    ThvsFIBDatabase db;
    kv::fb::Transaction tr{db, QStringLiteral("dmDB"), QStringLiteral("tr")};
    kv::fb::Transaction trJob{db, QStringLiteral("dmDB"), QStringLiteral("trJob")};
    THvsFIBDef def;
    TcxStyleRepository srGrid;

    TibDBOpenResult OpenResult = iboNone;
    kv::TDateTime DatumDB;
    int Job = 0;
    int NutzerID = 0;
    int Rechte = 0;
    QDate AnmeldeDatum;
    int LaborID = 0;
    bool TourModus = true;
    bool AutoAnalyzer = false;
    bool HarnstAusblenden = false;
    bool AdisBereitst = false;
    int ListendruckLeer = 0;
    QString ListendruckLeerTxt;
    QString LaborAdresse;
    TAnzeigeFarbeArr AnzeigeFarben;

    // The program date the schema is compared with (the build date unless a test sets one) and
    // the clock of the session (today).
    kv::TDateTime ProgramDate;
    std::function<QDate()> Today = [] { return QDate::currentDate(); };

    // Connects, creates or upgrades the database, seeds and cleans it and loads the options;
    // shows the outcome. False: the program must end (its message was shown).
    bool DataModuleCreate();
    // Its first step: the list framework's styles of required and read-only columns from
    // syPflichtfeld and syReadOnly (the window side installs it: dm_DB_ui::InstallListStyles).
    static std::function<void(TdmDB &)> &OnSetListStyles();
    void DataModuleDestroy() { CloseDatabase(); }
    // The work under the wait form: the schema open and the start steps by its result.
    void OpenDatabase();
    void CloseDatabase();

    // 1 the job, 2 the user's ID, 3 the rights level; any other kind 0. Logs in when needed: once
    // a day, and again when the settings name another signum than the session's.
    int GetAnmeldung(int kind);
    bool HatRechte(int level) { return GetAnmeldung(3) >= level; }
    // Whether the stored password hash of the user equals hash; an unknown signum (or "0") shows
    // "Nutzer ist nicht angemeldet!" and gives false (and false in known).
    bool CheckPasswort(const QString &signum, qint32 hash, bool *known = nullptr);
    // The logged-in user's password (forUser) or the laboratory's standard web password.
    void SetPasswort(bool forUser, qint32 hash);
    // "SIGNUM" (signum) or "NAME" of the logged-in user.
    QString GetNutzerText(bool signum);
    int GetLaborID();
    int GetLBriefeErstRFolge();
    void SetLBriefeErstRFolge(int value);
    bool GemeindeschlLeer();
    void LoadEinstellungen(bool afterSettings);
    void LoadPlausiColors();
    void LoadLaborOptionen(int laborId);
    void LoadAnzeigeEinstellungen();
    void LoadAnzeigeStyle(TAnzeigeFarbeRec &entry);

    // ---- shared helpers ----
    void ExecSQL(kv::fb::Transaction &t, const QString &sql);
    void SetText1Dec(TField &field, const QString &text);
    void SetText2Dec(TField &field, const QString &text);
    void SetText3Dec(TField &field, const QString &text);
    void SetText3DecNeg(TField &field, const QString &text);

    // ---- stored grid layouts ----
    void LoadListenCont(ThvsCustomListenContainer &container, int grid, int tab, ThvsTabTarget *tabs);
    int SaveListenCont(ThvsCustomListenContainer &container, int grid, bool userLayout, int index);
    void DeleteListenCont(ThvsCustomListenContainer &container, int grid, int index);
    // Save: "Anzeige speichern unter" a new name; delete: the selected tab's layout.
    void EditListenCont(ThvsCustomListenContainer &container, int grid, bool save, ThvsTabTarget &tabs);

    // The texts of the open's outcome, the start steps' failures included (tests, logs).
    QStringList Messages;

private:
    void BuildStyles();
    void RunStartSteps();
    bool SeedMissing();
    void reportFailures(const QString &what, const QStringList &failures);
    TSchemaFiller fill_;
    QString anmeldeSignum_; // whose session Job, NutzerID and Rechte are
    // outcome of the work under the wait form
    bool openFailed_ = false;
    TibDBOpenResult failCode_ = iboNone;
    QString failText_;
    QString safetyText_; // what became of the safety backup, when the user must hear it
    QString restoredText_; // a database restored from its backup to complete an upgrade
};

extern TdmDB *dmDB;

namespace dm_DB {
// The job of the day into a field or a parameter (nothing without one).
void SetJobField(TField *field);
void SetJobParam(kv::fb::Param *param);
void SetJobParam(TParam *param);
void SetPWertText(TField *field, const QString &text, int kind);
TField *AttachPWertSetText(TField *field, int kind);
void SetupPWertField(TField *field, int kind);
void SetupPWertFieldOf(TDataSet &ds, int kind);
// A value whose kind is the row's kindField: shown in the kind's format (PWertFormat) and typed
// by its rule (SetPWertText: decimals, a freezing point negated); without a kind shown in the
// plain formats and stored as typed. typedByKind false: typed as a plain number always.
void AttachPWertByKind(TField *field, const QString &kindField, const QString &plainFormat,
                       const QString &plainEditFormat = {}, bool typedByKind = true);
} // namespace dm_DB
