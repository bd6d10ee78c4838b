/*
 * Runs a two-page wizard that looks up where one barcode was used. The first page edits a single
 * in-memory row, memErf; leaving it calls search, which checks the entries, binds them to the
 * query and lets the page change only when there are hits, shown in the grid on the second page.
 * Typed barcodes pass through setBarcodeText, which finds the key, while Preset fills barcode and
 * key directly. The search goes by that key, so the two fields must change together.
 */
#include "lab/tours/ui/fm_FindBarcode.h"

#include "database/dm/dm_DB.h"
#include "database/product/kvTools.h"
#include "foundation/hvs_dbtools_wait.h"
#include "foundation/kvException.h"
#include "foundation/ui/hvsWizard.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_grid.h"

#include <QFormLayout>
#include <QVBoxLayout>

// BARCODE_ID is the hidden key belonging to the text in BARCODE; search binds the key and uses the
// text just for a message and the band caption. The three check boxes hold 1 or 0, which search
// turns into the WO sum.
const kvui::TkvFieldTable TfmFindBarcode::Fields = {
    {.FieldName = "BARCODE_ID", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None, .InGrid = false},
    {.FieldName = "BARCODE", .Caption = "Barcode", .DataType = ftString, .Size = 8, .Width = 90, .Required = true},
    {.FieldName = "Tour", .Caption = "Tankwagentour", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::CheckBox,
     .CheckedValue = 1, .UncheckedValue = 0},
    {.FieldName = "BatchLab", .Caption = "Laborwerte", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::CheckBox,
     .CheckedValue = 1, .UncheckedValue = 0},
    {.FieldName = "VerarbProben", .Caption = "verarbeitete Proben", .DataType = ftInteger,
     .Editor = kvui::TkvEditorKind::CheckBox, .CheckedValue = 1, .UncheckedValue = 0},
    {.FieldName = "VPDATUM", .Caption = "P-Datum", .DataType = ftDate, .Editor = kvui::TkvEditorKind::Date, .DisplayFormat = "dd.mm.yy"},
    {.FieldName = "BPDATUM", .Caption = "bis", .DataType = ftDate, .Editor = kvui::TkvEditorKind::Date, .DisplayFormat = "dd.mm.yy"},
};

// LIEF_NR and MOLK_NR come from left joins in the query, so a hit without a supplier or dairy
// still appears, with those cells blank. Band numbers follow the SetBands call in the constructor.
const kvui::TkvFieldTable TfmFindBarcode::ResultFields = {
    {.FieldName = "TYP", .Caption = "Typ", .Width = 75, .Band = 0},
    {.FieldName = "PDATUM", .Caption = "P-Datum", .Width = 75, .DisplayFormat = "dd.mm.yy", .Band = 0},
    {.FieldName = "PZEIT", .Caption = "P-Zeit", .Width = 75, .DisplayFormat = "hh:nn", .Band = 0},
    // the numbers the laboratory knows, not the internal keys
    {.FieldName = "LIEF_NR", .Caption = "Lieferant", .Width = 70, .Band = 1},
    {.FieldName = "MOLK_NR", .Caption = "Molk.", .Width = 50, .Band = 1},
    {.FieldName = "UDATUM", .Caption = "U-Datum", .Width = 70, .DisplayFormat = "dd.mm.yy", .Band = 1},
    {.FieldName = "UERGEBNIS", .Caption = "U-Erg.", .Width = 60, .Band = 1},
    {.FieldName = "BATCH_TW", .Caption = "Batchname", .Width = 110, .Band = 2},
    {.FieldName = "TOUR", .Caption = "Tour-Nr.", .Width = 60, .Band = 2},
    {.FieldName = "PNR_TW", .Caption = "PNr-TW", .Width = 65, .Band = 2},
    {.FieldName = "BATCH_LABOR", .Caption = "Batchname", .Width = 110, .Band = 3},
    {.FieldName = "PNR_LAB", .Caption = "PNr-Lab", .Width = 65, .Band = 3},
};

QString TfmFindBarcode::TypText(int typ)
{
    // the pictures of the original list as words; other kinds have none
    switch (typ) {
    case 1: return QStringLiteral("Tour");
    case 2: return QStringLiteral("Labor");
    case 3: return QStringLiteral("Tour/Labor");
    case 7: return QStringLiteral("verarbeitet");
    default: return QString();
    }
}

TfmFindBarcode::TfmFindBarcode(QWidget *owner, kv::fb::Database &db, int job) : THvsForm(owner), db_(db), tr_(db, this, QStringLiteral("tr")), job_(job)
{
    setObjectName(QStringLiteral("fmFindBarcode"));
    setWindowTitle(QStringLiteral("Barcode suchen"));
    resize(760, 380);
    Wizard = new ThvsWizard(this);
    Wizard->setObjectName(QStringLiteral("Wizard"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(Wizard);

    kvui::CreateFields(Fields, memErf);
    // Applies to text from the editor; values set with SetAsString skip it, or setBarcodeText
    // would call itself without end.
    memErf.FieldByName("BARCODE")->OnSetText = [this](TField &f, const QString &text) { setBarcodeText(f, text); };
    memErf.Open();
    dsErf.SetDataSet(&memErf);
    wpParameter = new ThvsWizardPage(Wizard);
    wpParameter->setObjectName(QStringLiteral("wpParameter"));
    const kvui::TkvEditorRows rows = kvui::BuildEditorRows(Fields, &dsErf, wpParameter);
    auto *p1 = new QVBoxLayout(wpParameter);
    p1->addLayout(rows.Layout);
    p1->addStretch();
    // the date range belongs to the result search only
    const auto enableDates = [rows, this] {
        // The editor rows are captured by value because this lambda outlives the constructor in
        // the OnChange handler.
        const bool on = memErf.FieldByName("VerarbProben")->AsInteger() == 1;
        for (const char *f : {"VPDATUM", "BPDATUM"})
            if (QWidget *w = rows.Editor(QString::fromLatin1(f)))
                w->setEnabled(on);
    };
    memErf.FieldByName("VerarbProben")->OnChange = [enableDates](TField &) { enableDates(); };

    qFindBCode.SetDatabase(&db_);
    qFindBCode.SetTransaction(&tr_);
    // the dairy's number is the dairy's, not the address's customer number
    qFindBCode.SetSQL(QStringLiteral("SELECT F.*, LM.NUMMER as LIEF_NR, M.NUMMER as MOLK_NR "
                                     "FROM KVP_FIND_BARCODE(:BARCODE, :VPDATUM, :BPDATUM, :WO) F "
                                     "left join KV_LIEF_MOLK LM on LM.ID = F.LIEF_MOLK "
                                     "left join KV_MOLKEREI M on M.ID = coalesce(F.MOLKEREI, LM.MOLKEREI) "
                                     "order by F.PDATUM desc"));
    // the fields come with each opening: formats and texts then
    qFindBCode.AfterOpen = [](TDataSet &ds) {
        kvui::ApplyToFields(ResultFields, ds);
        if (TField *typ = ds.FindField(QStringLiteral("TYP")))
            typ->OnGetText = [](TField &f, QString &text, bool) { text = f.IsNull() ? QString() : TypText(f.AsInteger()); };
    };
    dsFindBCode.SetDataSet(&qFindBCode);
    wpErgebnis = new ThvsWizardPage(Wizard);
    wpErgebnis->setObjectName(QStringLiteral("wpErgebnis"));
    vBCode = new kvui::TkvGrid(wpErgebnis);
    vBCode->setObjectName(QStringLiteral("vBCode"));
    vBCode->SetReadOnly(true);
    vBCode->SetDataSource(&dsFindBCode);
    vBCode->SetBands({{QStringLiteral("Barcode")}, {QStringLiteral("Probe")}, {QStringLiteral("Tour")}, {QStringLiteral("Labor")}});
    vBCode->SetColumns(kvui::GridColumns(ResultFields));
    // the starting record stands out
    vBCode->SetCellStyle([this](int row, const QString &field, kvui::TkvCellStyle &style) {
        // The kind names the column that id_ belongs to: 1 PROBE, 2 BATCHPROBE, 3 UERGEBNIS. With
        // kind 2 and id 815, each cell of a row whose BATCHPROBE is 815 turns yellow and bold, TYP
        // included. The range test on kind_ must come first, since it guards the array index.
        static const char *const keys[] = {"PROBE", "BATCHPROBE", "UERGEBNIS"};
        if (kind_ >= 1 && kind_ <= 3 && id_ > 0 &&
            vBCode->Model()->RowValue(row, QString::fromLatin1(keys[kind_ - 1])).toInt() == id_) {
            style.Background = QColor(255, 255, 200);
            style.Bold = true;
        } else if (field == QLatin1String("TYP")) {
            style.Background = QColor(241, 239, 226);
        }
    });
    auto *p2 = new QVBoxLayout(wpErgebnis);
    p2->addWidget(vBCode);

    // The row starts with tours and laboratory values ticked and processed samples not; the direct
    // enableDates call sets the date editors to match, whether or not OnChange fired.
    memErf.Append();
    memErf.FieldByName("Tour")->SetAsInteger(1);
    memErf.FieldByName("BatchLab")->SetAsInteger(1);
    memErf.FieldByName("VerarbProben")->SetAsInteger(0);
    enableDates();
    wpParameter->OnChanging = [this](QObject *, bool &allow) { search(allow); };
}

// Sets text and key as a pair: empty input clears both, a found barcode sets both, and a failed
// look-up (negative id) changes neither, so the earlier barcode stays in force.
void TfmFindBarcode::setBarcodeText(TField &field, const QString &text)
{
    const QString padded = kvTouren::PadBarcode(text);
    if (padded.isEmpty()) {
        field.Clear();
        memErf.FieldByName("BARCODE_ID")->Clear();
        return;
    }
    // the look-up reports what is wrong itself; the field keeps its value then
    const int id = kvTools::FindBarcode(tr_, padded, job_, false);
    if (id < 0)
        throw kv::EAbort();
    field.SetAsString(padded);
    memErf.FieldByName("BARCODE_ID")->SetAsInteger(id);
}

// id_ and kind_ are kept for highlighting the starting record in the grid, even when no barcode is
// found for it; the user then types one. A barcode that is found needs no look-up, as its key
// comes with it. The dates are filled in advance but take effect only once processed samples are
// ticked.
void TfmFindBarcode::Preset(int id, int kind)
{
    id_ = id;
    kind_ = kind;
    const kvTouren::TBarcodePreset p = kvTouren::PresetBarcode(db_, tr_, id, kind);
    if (p.BarcodeId > 0) {
        memErf.FieldByName("BARCODE_ID")->SetAsInteger(p.BarcodeId);
        memErf.FieldByName("BARCODE")->SetAsString(p.Barcode);
        memErf.FieldByName("VPDATUM")->SetAsDate(p.Von);
        memErf.FieldByName("BPDATUM")->SetAsDate(p.Bis);
    }
    memErf.FieldByName("Tour")->SetAsInteger(1);
    memErf.FieldByName("BatchLab")->SetAsInteger(1);
    memErf.FieldByName("VerarbProben")->SetAsInteger(0);
}

void TfmFindBarcode::search(bool &allow)
{
    // Refusal is the default: an exception thrown inside the block skips its last line, so the
    // wizard stays on the first page.
    allow = false;
    kvui::Guarded([&] {
        if (IsEditState(memErf.State()))
            memErf.Post();
        const bool verarb = memErf.FieldByName("VerarbProben")->AsInteger() == 1;
        // Only the start date is required; a missing end date goes to the query as null.
        if (verarb && memErf.FieldByName("VPDATUM")->IsNull())
            throw EkvExceptionEingabe(this, QStringLiteral("Eingabe P-Datum fehlt!"));
        // Adds one bit per place to search: tours 1, laboratory values 2, processed samples 4. The
        // preset ticks give 1 + 2 = 3, tours with processed samples 1 + 4 = 5, and 0 means that
        // nothing is ticked.
        const int wo = (memErf.FieldByName("Tour")->AsInteger() == 1 ? 1 : 0) +
                       (memErf.FieldByName("BatchLab")->AsInteger() == 1 ? 2 : 0) + (verarb ? 4 : 0);
        if (wo == 0)
            throw EkvExceptionEingabe(this, QStringLiteral("Barcode 'suchen in' wurde nicht auswählen"));
        const QString barcode = memErf.FieldByName("BARCODE")->AsString();
        if (memErf.FieldByName("BARCODE_ID")->IsNull())
            throw EkvExceptionEingabe(this, QStringLiteral("Feld 'Barcode' muss einen Wert haben"));
        QList<kvui::TkvGridBand> bands = vBCode->Bands();
        bands[0].Caption = QStringLiteral("Barcode - %1 -").arg(barcode);
        vBCode->SetBands(bands);
        // a failing search is an error of its own, never a "not found"
        hvs_dbtools::RunWithWaitForm([&] {
            // The query may still be open from an earlier search, when the user went back to
            // change the entries.
            qFindBCode.Close();
            qFindBCode.Params().ParamByName(QStringLiteral("BARCODE")).Value = memErf.FieldByName("BARCODE_ID")->Value();
            qFindBCode.Params().ParamByName(QStringLiteral("WO")).Value = wo;
            for (const char *d : {"VPDATUM", "BPDATUM"}) {
                TField *f = memErf.FieldByName(QString::fromLatin1(d));
                // Dates left in disabled editors must not limit the search, so they are sent only
                // with processed samples; otherwise both go out as null.
                qFindBCode.Params().ParamByName(QString::fromLatin1(d)).Value = verarb && !f->IsNull() ? f->Value() : QVariant();
            }
            qFindBCode.Open();
        });
        if (qFindBCode.IsEmpty())
            throw EkvExceptionEingabe(this, QStringLiteral("Für diese Auswahl wurde der Barcode '%1' nicht gefunden!").arg(barcode));
        allow = true;
    });
}

namespace fm_FindBarcode {

// False without the data module, and whenever the wizard ends other than with OK. The number from
// GetAnmeldung(1) becomes job_, which setBarcodeText passes to the barcode look-up.
bool Execute(int id, int kind)
{
    if (!dmDB)
        return false;
    return hvs_tools::ShowModalAndFree<TfmFindBarcode>([&](TfmFindBarcode &form) { form.Preset(id, kind); }, nullptr, dmDB->db,
                                                       dmDB->GetAnmeldung(1)) == mrOk;
}

} // namespace fm_FindBarcode
