/*
 * Runs a modal dialog that edits one tour filter as a single row of an in-memory data set. Init
 * writes the given filter into a new row, Accept posts what the user typed, and Result turns the
 * row back into a filter and works out whether it is active. Execute ties these together and
 * changes the caller's filter only after OK.
 */
#include "lab/tours/ui/fm_AuswTour_Filter.h"

#include "database/dm/dm_DB.h"
#include "database/ui/hvsFIBSearchBrowser.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "platform/ui/kv_boundary.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using kvui::TkvEditorKind;

// MOLKEREI has no editor of its own here because the constructor puts an address search box in its
// place; the entry still supplies the column for that box.
const kvui::TkvFieldTable TfmAuswTour_Filter::Fields = {
    {.FieldName = "MOLKEREI", .Caption = "Molkerei", .DataType = ftInteger, .Editor = TkvEditorKind::None},
    {.FieldName = "BATCH_TW", .Caption = "Batch-Tankwagen", .DataType = ftString, .Size = 30, .Width = 180},
    {.FieldName = "TOUR_NR", .Caption = "Tour-Nr.", .DataType = ftInteger, .Editor = TkvEditorKind::Number, .Width = 60},
    {.FieldName = "PDatum", .Caption = "P-Datum", .DataType = ftDate, .Editor = TkvEditorKind::Date, .DisplayFormat = "dd.mm.yy"},
};

TfmAuswTour_Filter::TfmAuswTour_Filter(kv::fb::Database &db, QWidget *owner) : TkvInputDialogOf(Fields, owner), tr_(db, this, QStringLiteral("tr"))
{
    setObjectName(QStringLiteral("fmAuswTour_Filter"));
    setWindowTitle(QStringLiteral("Auswahl"));
    sbSetup.SetDatabase(&db, &tr_);
    sbSetup.SetDataSet(&mem());
    ThvsFIBSearchItem &item = sbSetup.AddItem(QStringLiteral("MOLKEREI"), QStringLiteral("TkvsAdresse"));
    if (auto *a = dynamic_cast<TkvsAdresse *>(item.Properties())) {
        a->SetUmfang(TKVAdresse::adMolkerei);
        a->SetAnzeige(TKVAdrAnzeige::aaNrKurzname);
    }
    edMolkerei = hvsFIBSearchBox_ui::CreateEdit(item, &src(), this);
    edMolkerei->setObjectName(QStringLiteral("edMolkerei"));
    Rows().Layout->insertRow(0, QStringLiteral("Molkerei:"), edMolkerei);

    KeepRowsAtTop();
    resize(380, 200);
    // Opens the data set with one blank row, so the editors have a row to write to even before a
    // caller presets a filter.
    Init({});
}

TfmAuswTour_Filter::~TfmAuswTour_Filter()
{
    src().SetDataSet(nullptr);
    if (tr_.active())
        tr_.rollback();
}

// Values that are unset in the filter are left null, not written as 0 or an empty text, because
// Result takes null to mean unset.
void TfmAuswTour_Filter::Init(const kvTouren::TRecTourfilter &filter)
{
    mem().Close();
    mem().Open();
    mem().Append();
    if (filter.Molkerei > 0)
        mem().FieldByName(QStringLiteral("MOLKEREI"))->SetAsInteger(filter.Molkerei);
    if (!filter.BatchTW.isEmpty())
        mem().FieldByName(QStringLiteral("BATCH_TW"))->SetAsString(filter.BatchTW);
    if (filter.TourNr > 0)
        mem().FieldByName(QStringLiteral("TOUR_NR"))->SetAsInteger(filter.TourNr);
    if (filter.PDatum.isValid())
        mem().FieldByName(QStringLiteral("PDatum"))->SetAsDate(filter.PDatum);
}

kvTouren::TRecTourfilter TfmAuswTour_Filter::Result() const
{
    kvTouren::TRecTourfilter f;
    const auto field = [this](const char *n) { return mem().FieldByName(QString::fromLatin1(n)); };
    if (!field("MOLKEREI")->IsNull())
        f.Molkerei = field("MOLKEREI")->AsInteger();
    if (!field("BATCH_TW")->IsNull())
        f.BatchTW = field("BATCH_TW")->AsString().trimmed().toUpper();
    if (!field("TOUR_NR")->IsNull())
        f.TourNr = field("TOUR_NR")->AsInteger();
    if (!field("PDatum")->IsNull())
        f.PDatum = field("PDatum")->AsDate();
    // Decided from the cleaned values, not from the nulls: a name of blanks trims to nothing and a
    // typed tour number 0 fails the test, so neither alone makes the filter active.
    f.Aktiv = f.Molkerei > 0 || !f.BatchTW.isEmpty() || f.TourNr > 0 || f.PDatum.isValid();
    return f;
}

void TfmAuswTour_Filter::Accept()
{
    // Pending editor text has to reach the row before Post, or Result would miss the last entry.
    mem().UpdateRecord();
    if (IsEditState(mem().State()))
        mem().Post();
    SetModalResult(mrOk);
}

namespace fm_AuswTour_Filter {

bool Execute(kv::fb::Database &db, kvTouren::TRecTourfilter &filter)
{
    // The result is copied while the form still exists, since the form is freed before this call
    // returns.
    return hvs_tools::ShowModalAndFree<TfmAuswTour_Filter>([&](TfmAuswTour_Filter &f) { f.Init(filter); },
                                                           hvs_tools::AfterShow([&](TfmAuswTour_Filter &f, int result) {
                                                               if (result == mrOk)
                                                                   filter = f.Result();
                                                           }),
                                                           db) == mrOk;
}

bool Execute(kvTouren::TRecTourfilter &filter)
{
    return dmDB ? Execute(dmDB->db, filter) : false;
}

} // namespace fm_AuswTour_Filter
