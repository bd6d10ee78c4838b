/*
 * Asks which additional analyses to order and into which folder, then writes their order files for
 * a given set of samples. The two Execute functions gather the samples, from a batch number or
 * from a caller's rows, and open the form with Init as its preparation. Weiter checks the choice
 * and exports: full success closes the form with OK, any failure turns to a page with the error
 * lines. The form's database work goes through Tr, bound once to the caller's transaction or to
 * ownTr_, and only ownTr_ is started or ended by the form.
 */
#include "lab/results/ui/fm_ZuAnalyseExport_ui.h"

#include "database/data/kvMessages.h"
#include "database/dm/dm_DB.h"
#include "database/product/kvTools.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "platform/ui/kv_boundary.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace ex = fm_ZuAnalyseExport;

// Init and Weiter find these fields by name, so a renamed entry has to change there too.
const kvui::TkvFieldTable TfmZuAnalyseExport::Fields = {
    {.FieldName = "HARNSTOFF", .Caption = "Harnstoff (Autoanalyzer)", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::CheckBox, .CheckedValue = 1, .UncheckedValue = 0},
    {.FieldName = "CLOSTRIDIEN", .Caption = "Clostridien", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::CheckBox, .CheckedValue = 1, .UncheckedValue = 0},
    {.FieldName = "LEUKOSE", .Caption = "Leukose-und Brucellose", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::CheckBox, .CheckedValue = 1, .UncheckedValue = 0},
    {.FieldName = "VERZEICHNIS", .Caption = "Verzeichnis", .DataType = ftString, .Size = 250},
};

TfmZuAnalyseExport::TfmZuAnalyseExport(kv::fb::Database &db, std::vector<ex::TProbe> rows, bool autoAnalyzer, QWidget *owner,
                                       kv::fb::Transaction *callerTr)
    : TfmLeer(owner), ownTr_(db, this, QStringLiteral("ownTr")), Tr(callerTr ? *callerTr : ownTr_), rows_(std::move(rows))
{
    setWindowTitle(QStringLiteral("Export Zusatzanalysedatei"));
    kvui::CreateFields(Fields, memAuswahl);
    memAuswahl.Open();
    memAuswahl.Append();
    Pages = new QStackedWidget(this);
    auto *auswahl = new QWidget(Pages);
    Rows = kvui::BuildEditorRows(Fields, &dsAuswahl, auswahl);
    auto *l1 = new QVBoxLayout(auswahl);
    l1->addWidget(new QLabel(QStringLiteral("Zusatzanalysen und Verzeichnis wählen"), auswahl));
    l1->addLayout(Rows.Layout);
    l1->addStretch(1);
    auto *fehler = new QWidget(Pages);
    mFehler = new QPlainTextEdit(fehler);
    mFehler->setReadOnly(true);
    auto *l2 = new QVBoxLayout(fehler);
    l2->addWidget(new QLabel(QStringLiteral("folgende Dateien konnten nicht erstellt werden"), fehler));
    l2->addWidget(mFehler, 1);
    // The order of adding gives the page index: 0 for the selection, 1 for the errors, which
    // Weiter shows by that number.
    Pages->addWidget(auswahl);
    Pages->addWidget(fehler);
    btnWeiter = new QPushButton(QStringLiteral("&Weiter >"), this);
    btnEnde = new QPushButton(QStringLiteral("Abbrechen"), this);
    connect(btnWeiter, &QPushButton::clicked, this, kvui::Slot([this] { Weiter(); }));
    BindModalResult(btnEnde, mrCancel);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnWeiter);
    buttons->addWidget(btnEnde);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Pages, 1);
    layout->addLayout(buttons);
    resize(520, 300);
    // urea only where the batch has samples of autoanalyzer suppliers
    Rows.Editor(QStringLiteral("HARNSTOFF"))->setEnabled(ex::HatAutoanalyzerProben(autoAnalyzer, &suppliers_, Tr, rows_));
    // Ends what the supplier check may have begun on ownTr_, so no transaction of the form's own
    // stays open while the user decides; with a caller's transaction ownTr_ is idle.
    if (ownTr_.active())
        ownTr_.commit();
}

TfmZuAnalyseExport::~TfmZuAnalyseExport()
{
    // Active here when Export threw in Weiter and the commit after it was skipped.
    if (ownTr_.active())
        ownTr_.rollback();
}

void TfmZuAnalyseExport::Init(int kind)
{
    memAuswahl.Edit();
    static const char *const names[] = {"HARNSTOFF", "CLOSTRIDIEN", "LEUKOSE"};
    // A kind of -1 passes by and leaves the boxes as they are; 1 ticks CLOSTRIDIEN.
    if (kind >= 0 && kind <= 2)
        memAuswahl.FieldByName(QLatin1String(names[kind]))->SetAsInteger(1);
    memAuswahl.FieldByName(QStringLiteral("VERZEICHNIS"))->SetAsString(kvTools::GetVerzeichnis(1, 18));
    memAuswahl.Post();
}

void TfmZuAnalyseExport::Weiter()
{
    if (IsEditState(memAuswahl.State()))
        memAuswahl.Post();
    static const char *const names[] = {"HARNSTOFF", "CLOSTRIDIEN", "LEUKOSE"};
    int kinds = 0;
    // Bit k stands for names[k]: CLOSTRIDIEN and LEUKOSE ticked give 2 | 4 = 6. The enabled test
    // matters because Init can set HARNSTOFF to 1 although its box is locked.
    for (int k = 0; k < 3; ++k)
        if (memAuswahl.FieldByName(QLatin1String(names[k]))->AsInteger() == 1 && Rows.Editor(QLatin1String(names[k]))->isEnabled())
            kinds |= 1 << k;
    if (kinds == 0)
        RaiseInputError(QStringLiteral("Auswahl Zusatzanalyse fehlt."));
    const QString folder = memAuswahl.FieldByName(QStringLiteral("VERZEICHNIS"))->AsString().trimmed();
    if (folder.isEmpty())
        RaiseInputError(QStringLiteral("Eingabe Verzeichnis für Zusatzanalyse fehlt!"));
    // Stored under the same pair 1, 18 that Init reads, and only once both input checks have
    // passed.
    kvTools::SetVerzeichnis(1, 18, folder);
    QStringList errors;
    const bool own = &Tr == &ownTr_;
    if (own)
        ownTr_.start();
    const int failed = ex::Export(kinds, folder, suppliers_, Tr, rows_, &errors);
    // Committed before failed is looked at, so a partly failed export keeps what Export wrote in
    // the transaction.
    if (own)
        ownTr_.commit();
    errors << ex::FehlerZeilen(failed);
    if (failed) {
        mFehler->setPlainText(errors.join(QLatin1Char('\n')));
        Pages->setCurrentIndex(1);
        // The export cannot be repeated from the error page; the renamed button is still bound to
        // mrCancel, so the form does not report OK.
        btnWeiter->setEnabled(false);
        btnEnde->setText(QStringLiteral("&Ende"));
        return;
    }
    kvMessages::ShowInfo(QStringLiteral("Ausgabedateien wurden erstellt."));
    SetModalResult(mrOk);
}

namespace fm_ZuAnalyseExport {

int Execute(int batch, int kind)
{
    std::vector<TProbe> rows;
    {
        kv::fb::Transaction t(dmDB->db, QStringLiteral("fm_ZuAnalyseExport"), QStringLiteral("Execute.t"));
        rows = LoadBatch(t, batch);
    }
    return hvs_tools::ShowModalAndFree<TfmZuAnalyseExport>([kind](TfmZuAnalyseExport &f) { f.Init(kind); }, dmDB->db,
                                                           std::move(rows), dmDB->AutoAnalyzer, nullptr);
}

int Execute(QWidget *owner, kv::fb::Transaction &tr, TDataSet &rows, int kind)
{
    std::vector<TProbe> probes = RowsOf(rows);
    // No supplier set is asked for here, since the form's constructor runs the same check again
    // with its own.
    if (kind == kHarnstoff && !HatAutoanalyzerProben(dmDB->AutoAnalyzer, nullptr, tr, probes))
        return 0;
    return hvs_tools::ShowModalAndFree<TfmZuAnalyseExport>([kind](TfmZuAnalyseExport &f) { f.Init(kind); }, tr.database(),
                                                           std::move(probes), dmDB->AutoAnalyzer, owner, &tr);
}

} // namespace fm_ZuAnalyseExport
