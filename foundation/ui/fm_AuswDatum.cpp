/*
 * Asks for one date in a modal dialog whose editor is bound to a one-field record in memory. The
 * constructor opens that record for appending, Init then sets label and default, and OK posts it
 * before the dialog closes. SelectDate runs these steps in order and reads the date back from the
 * record.
 */
#include "foundation/ui/fm_AuswDatum.h"

#include "platform/core/kv_services.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_dbedits.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

TfmAuswDatum::TfmAuswDatum(QWidget *owner) : TfmLeer(owner)
{
    setWindowTitle(QStringLiteral("Auswahl Datum"));
    setSizeGripEnabled(false);
    setProperty("helpKeyword", QStringLiteral("auswahl_datum"));
    TField *datum = memAusw.AddField(QStringLiteral("DATUM"), ftDate);
    datum->Required = true;
    datum->SetDisplayLabel(QStringLiteral("Datum"));
    datum->DisplayFormat = QStringLiteral("dd.mm.yyyy");
    memAusw.Open();
    // The appended record gives the editor something to write to and is still unposted when OK is
    // pressed.
    memAusw.Append();

    lDatum = new QLabel(this);
    edDatum = new kvui::TkvDBDateEdit(this);
    edDatum->setObjectName(QStringLiteral("edDatum"));
    lDatum->setBuddy(edDatum);
    edDatum->SetDataField(QStringLiteral("DATUM"));
    edDatum->SetDataSource(&srcMemAusw);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    btnAbbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    BindModalResult(btnAbbrechen, mrCancel);
    // Not bound with BindModalResult as the cancel button is: the record has to be posted before
    // the dialog may close.
    connect(btnOK, &QPushButton::clicked, this, kvui::Slot([this] { OKClick(); }));

    auto *grid = new QGridLayout;
    grid->addWidget(lDatum, 0, 0);
    grid->addWidget(edDatum, 0, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnAbbrechen);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(grid);
    lay->addStretch();
    lay->addLayout(buttons);
    resize(335, 154);
}

TfmAuswDatum::~TfmAuswDatum()
{
    memAusw.Close();
}

void TfmAuswDatum::Init(int kind, kv::TDateTime defaultDate)
{
    TField *datum = memAusw.FieldByName(QStringLiteral("DATUM"));
    // Kinds other than 1 and 2 keep the label "Datum" from the constructor.
    if (kind == 1)
        datum->SetDisplayLabel(QStringLiteral("P-Datum"));
    else if (kind == 2)
        datum->SetDisplayLabel(QStringLiteral("U-Datum"));
    lDatum->setText(datum->DisplayLabel());
    // A default of 0 means no date, and the field is then left as it was appended.
    if (defaultDate.value() > 0)
        datum->SetAsDateTime(defaultDate);
    edDatum->setFocus();
}

kv::TDateTime TfmAuswDatum::Datum() const
{
    return memAusw.FieldByName(QStringLiteral("DATUM"))->AsDateTime();
}

void TfmAuswDatum::OKClick()
{
    // Typed text goes from the editor to the record first, so that the check and Post work on what
    // the user sees.
    edDatum->commitText();
    memAusw.UpdateRecord();
    if (IsEditState(memAusw.State())) {
        // the product's date rules, installed with the window kit's services
        if (const auto &check = kv::Services().DateCheck)
            check(memAusw);
        memAusw.Post();
    }
    // An exception from the check or from Post skips this line, and the dialog stays open.
    SetModalResult(mrOk);
}

namespace fm_AuswDatum {

kv::TDateTime SelectDate(int kind, kv::TDateTime defaultDate)
{
    std::unique_ptr<TfmAuswDatum> dlg(new TfmAuswDatum(nullptr));
    dlg->Init(kind, defaultDate);
    if (dlg->ShowModal() != mrOk)
        return {};
    return dlg->Datum();
}

} // namespace fm_AuswDatum
