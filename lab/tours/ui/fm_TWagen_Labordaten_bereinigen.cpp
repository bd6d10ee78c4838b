/*
 * Lets the user clean up tour and laboratory data older than a minimum age, in a wizard of two
 * pages. Page one edits a single in-memory row that is filled from the settings record in
 * KV_LABOR. Leaving that page runs start, which checks the input, writes the settings back, asks
 * for confirmation and does the clean-up; page two then shows the counts. All database work runs
 * in the transaction tr_, and the flag done_ decides at closing whether that transaction is
 * committed or rolled back.
 */
#include "lab/tours/ui/fm_TWagen_Labordaten_bereinigen.h"

#include "database/dm/dm_DB.h"
#include "foundation/hvs_dbtools_wait.h"
#include "foundation/kvException.h"
#include "foundation/ui/HVS_StrDlg.h"
#include "foundation/ui/hvsWizard.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "platform/core/kv_format.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/ui/kv_boundary.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
// The position plus one is the stored scope value, so the order must match the numbers in Fields:
// start turns scope 2 into kScopes[1], "Labordaten". It has to stay above Fields, which reads it
// during static initialisation, and that runs in order of definition within one source file.
const QStringList kScopes = {QStringLiteral("Tourdaten"), QStringLiteral("Labordaten"), QStringLiteral("Tour- und Labordaten")};
}

const kvui::TkvFieldTable TfmTWagen_Labordaten_bereinigen::Fields = {
    {.FieldName = "PROBEN_BEREINIGEN", .Caption = "Mindestalter der Probe", .DataType = ftInteger,
     .Editor = kvui::TkvEditorKind::Number, .Width = 60},
    {.FieldName = "PROBEN_BEREINIGEN_WAS", .Caption = " Auswahl ", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::Combo,
     .Items = {{kScopes[0], 1}, {kScopes[1], 2}, {kScopes[2], 3}}},
};

TfmTWagen_Labordaten_bereinigen::TfmTWagen_Labordaten_bereinigen(QWidget *owner, kv::fb::Database &db, int job,
                                                                 std::function<QDate()> today)
    : THvsForm(owner), db_(db), tr_(db, this, QStringLiteral("tr")), job_(job), today_(std::move(today))
{
    setObjectName(QStringLiteral("fmTWagen_Labordaten_bereinigen"));
    setWindowTitle(QStringLiteral("Tour- und Labordaten bereinigen"));
    setProperty("helpKeyword", QStringLiteral("tour_labordaten_bereinigen"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(440, 260);
    Wizard = new ThvsWizard(this);
    Wizard->setObjectName(QStringLiteral("Wizard"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(Wizard);

    // The fields are created and the set opened before anything uses them: loadSettings appends
    // the one row, and the editors and the date label work on it.
    kvui::CreateFields(Fields, qLabor);
    qLabor.Open();
    dsLabor.SetDataSet(&qLabor);
    wpDatum = new ThvsWizardPage(Wizard);
    wpDatum->setObjectName(QStringLiteral("wpDatum"));
    const kvui::TkvEditorRows rows = kvui::BuildEditorRows(Fields, &dsLabor, wpDatum);
    lDatum = new QLabel(wpDatum);
    lDatum->setObjectName(QStringLiteral("lDatum"));
    // Index 1 puts the date text directly below the first editor row, the minimum age it belongs
    // to.
    rows.Layout->insertRow(1, QString(), lDatum);
    auto *p1 = new QVBoxLayout(wpDatum);
    p1->addLayout(rows.Layout);
    p1->addStretch();

    wpErgebnis = new ThvsWizardPage(Wizard);
    wpErgebnis->setObjectName(QStringLiteral("wpErgebnis"));
    // By the time this page shows, the clean-up is committed, so there is no step back to page
    // one.
    wpErgebnis->SetEnableBack(false);
    auto *grid = new QGridLayout;
    const auto result = [this](const char *name) {
        auto *e = new QLineEdit(wpErgebnis);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignRight);
        e->setMaximumWidth(80);
        return e;
    };
    edTour_Ende = result("edTour_Ende");
    edTour_del = result("edTour_del");
    edLab_Ende = result("edLab_Ende");
    edLab_Del = result("edLab_Del");
    grid->addWidget(new QLabel(QStringLiteral("beendet"), wpErgebnis), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("gelöscht"), wpErgebnis), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Anz. Tourdateien"), wpErgebnis), 1, 0);
    grid->addWidget(edTour_Ende, 1, 1);
    grid->addWidget(edTour_del, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Anz. Labordateien"), wpErgebnis), 2, 0);
    grid->addWidget(edLab_Ende, 2, 1);
    grid->addWidget(edLab_Del, 2, 2);
    auto *p2 = new QVBoxLayout(wpErgebnis);
    p2->addLayout(grid);
    p2->addStretch();

    loadSettings();
    // The handler is attached after loadSettings, so loading does not trigger it; the explicit
    // call that follows sets the label for the first time.
    qLabor.FieldByName("PROBEN_BEREINIGEN")->OnChange = [this](TField &) { updateDateLabel(); };
    updateDateLabel();
    // Leaving page one is the trigger for the clean-up; start answers through allow whether the
    // page may change.
    wpDatum->OnChanging = [this](QObject *, bool &allow) { start(allow); };
}

// The row is appended whether or not the record with ID 1 exists, so the editors have a row to
// work on even without stored settings. It is left unposted here; start posts it.
void TfmTWagen_Labordaten_bereinigen::loadSettings()
{
    kv::fb::Statement q(db_, tr_, QStringLiteral("SELECT PROBEN_BEREINIGEN, PROBEN_BEREINIGEN_WAS FROM KV_LABOR where ID=1"));
    q.execute();
    qLabor.Append();
    if (q.next()) {
        qLabor.FieldByName("PROBEN_BEREINIGEN")->SetValue(q.field(0).value());
        qLabor.FieldByName("PROBEN_BEREINIGEN_WAS")->SetValue(q.field(1).value());
    }
}

// Gives the cut-off day, today minus the entered days: with 30 days on the 31st of a month it is
// the 1st. Below 1 day the result is an invalid QDate, which updateDateLabel tests for.
QDate TfmTWagen_Labordaten_bereinigen::MinPDatum() const
{
    const int days = qLabor.FieldByName("PROBEN_BEREINIGEN")->AsInteger();
    return days >= 1 ? today_().addDays(-days) : QDate();
}

void TfmTWagen_Labordaten_bereinigen::updateDateLabel()
{
    const QDate d = MinPDatum();
    // The inserted part brings its own spaces: a valid date gives "Tage (< date) sind.", otherwise
    // the single space gives "Tage sind.".
    lDatum->setText(QStringLiteral("Tage%1sind.").arg(d.isValid() ? QStringLiteral(" (< %1) ").arg(d.toString(QStringLiteral("dd.MM.yyyy")))
                                                                  : QStringLiteral(" ")));
}

void TfmTWagen_Labordaten_bereinigen::start(bool &allow)
{
    // Refused from the outset, so an exception or a "no" to the question keeps page one without
    // further code; only the last step of a successful run sets it to true.
    allow = false;
    const bool ok = kvui::Guarded([&] {
        if (IsEditState(qLabor.State()))
            qLabor.Post();
        const int days = qLabor.FieldByName("PROBEN_BEREINIGEN")->AsInteger();
        const int scope = qLabor.FieldByName("PROBEN_BEREINIGEN_WAS")->AsInteger();
        // Ages are checked in two stages. Anything below 1 is refused before the settings are
        // written; a value from 1 up to just below MinBereinigenTage is written first and then
        // refused. That update is still uncommitted in tr_ at this point.
        if (days < 1)
            throw EkvExceptionEingabe(this, kvTouren::BereinigenTageText(1));
        {
            kv::fb::Statement u(db_, tr_, QStringLiteral("UPDATE KV_LABOR SET PROBEN_BEREINIGEN = :T, PROBEN_BEREINIGEN_WAS = :W WHERE ID = 1"));
            u.param(QStringLiteral("T")).setInteger(days);
            u.param(QStringLiteral("W")).setValue(qLabor.FieldByName("PROBEN_BEREINIGEN_WAS")->Value());
            u.execute();
        }
        if (days < kvTouren::MinBereinigenTage)
            throw EkvExceptionEingabe(this, kvTouren::BereinigenTageText(kvTouren::MinBereinigenTage));
        const QDate cutoff = MinPDatum();
        // The range check protects the index, because the scope comes from a database field that
        // may hold something other than 1 to 3.
        const QString what = scope >= 1 && scope <= 3 ? kScopes[scope - 1] : QString();
        if (!HVS_Str::YesNoQuestion(QStringLiteral("Sollen wirklich alle %1 deren Datum vor dem '%2' liegen bereinigt werden?")
                                        .arg(what, cutoff.toString(QStringLiteral("dd.MM.yyyy"))),
                                    true))
            return;
        kvTouren::TBereinigenResult r;
        try {
            hvs_dbtools::RunWithWaitForm([&] { r = kvTouren::Bereinigen(db_, tr_, cutoff, scope, job_); });
            // Makes the clean-up and the settings update permanent together, while the transaction
            // stays active; DoCloseQuery ends it later.
            tr_.commitRetaining();
        } catch (...) {
            // nothing of a failed clean-up stays; the page stays too
            tr_.rollbackRetaining();
            throw;
        }
        // Set only after the commit has succeeded, because DoCloseQuery takes it as proof that
        // there is something to keep.
        done_ = true;
        edTour_Ende->setText(QString::number(r.TourEnde));
        edTour_del->setText(QString::number(r.TourDel));
        edLab_Ende->setText(QString::number(r.LabEnde));
        edLab_Del->setText(QString::number(r.LabDel));
        Wizard->BtnCancel()->SetCaption(QStringLiteral("&Ende"));
        allow = true;
    });
    if (!ok)
        allow = false;
}

void TfmTWagen_Labordaten_bereinigen::DoCloseQuery(bool &canClose)
{
    // the settings written on page 1 stay only with a clean-up
    if (done_)
        tr_.commit();
    else if (tr_.active())
        tr_.rollback();
    // An open transaction blocks closing, so the window cannot go away with work still undecided.
    canClose = !tr_.active();
}

namespace fm_TWagen_Labordaten_bereinigen {

int Execute()
{
    if (!dmDB)
        return 0;
    return hvs_tools::ShowModalAndFree<TfmTWagen_Labordaten_bereinigen>([](TfmTWagen_Labordaten_bereinigen &) {}, nullptr, dmDB->db,
                                                                        dmDB->GetAnmeldung(1), dmDB->Today);
}

} // namespace fm_TWagen_Labordaten_bereinigen
