/*
 * Asks for the reason of a mark in a modal dialog and writes marks for editors and grid columns.
 * The dialog edits a one-row memory dataset: SetRec fills it from the caller's record, the bound
 * editors change it, and Accept posts it and copies mark and reason back into rec_. Execute wraps
 * that round and touches the caller's record only on OK. SetControlKZ decides by the field behind
 * a control whether a value's mark is written at once or the dialog is asked first.
 */
#include "lab/samples/ui/fm_BKZ_setzen.h"

#include "database/data/hvs_dbtools.h"
#include "database/dm/dm_DB.h"
#include "database/dm/ui/dm_DB_ui.h"
#include "database/product/kvConstPWert.h"
#include "database/ui/hvsFIBSearchBrowser.h"
#include "database/ui/kvKeyFields.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "foundation/ui/kvCxTools.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_grid.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// the caller's mark, the reason chosen here and the value they are for
const kvui::TkvFieldTable TfmBKZ_setzen::Fields = {
    {.FieldName = "BKZ", .DataType = ftSmallint, .Key = true},
    {.FieldName = "BGR", .DataType = ftSmallint, .Key = true},
    {.FieldName = "Spalte", .Caption = "Wert", .DataType = ftString, .Size = 40},
};

TfmBKZ_setzen::TfmBKZ_setzen(kv::fb::Database &db, QWidget *owner) : TfmLeer(owner), Tr(db, this, QStringLiteral("Tr"))
{
    setObjectName(QStringLiteral("fmBKZ_setzen"));
    setWindowTitle(QStringLiteral("Bearbeitungskennzeichen setzen"));
    setProperty("helpKeyword", QStringLiteral("bearbeitungskennzeichen_setzen"));
    // The fields must exist before the dataset opens, and its one appended row is there before the
    // editors are bound.
    kvui::CreateFields(Fields, memKZ_GR);
    // Raising here stops the post, so Accept does not reach its modal result without a reason.
    memKZ_GR.BeforePost = [this](TDataSet &ds) {
        if (ds.FieldByName(QStringLiteral("BGR"))->IsNull())
            RaiseInputError(QStringLiteral("Eingabe Bearbeitungsgrund fehlt!"));
    };
    if (!Tr.active())
        Tr.start();
    hvs_dbtools::ReopenAndAppend(memKZ_GR);

    sbBKZ.SetDatabase(&db, &Tr);
    sbBKZ.SetDataSet(&memKZ_GR);
    hvsFIBSearchBox_ui::AddKeyFields(sbBKZ, Fields, TKVSchlAnzeige::saKurznameText);
    const auto key = [this](const QString &field) {
        QWidget *e = hvsFIBSearchBox_ui::CreateEdit(*sbBKZ.ItemOf(field), &srcKZ_GR, this);
        e->setObjectName(QStringLiteral("ed") + field);
        e->setMinimumWidth(260);
        return e;
    };
    edBKZ = key(QStringLiteral("BKZ"));
    edBGR = key(QStringLiteral("BGR"));
    // the mark is the caller's; only the reason is chosen here
    edBKZ->setEnabled(false);

    edSpalte = new QLineEdit(this);
    edSpalte->setObjectName(QStringLiteral("edSpalte"));
    // filled by SetRec rather than bound, yet it shows that field
    kvui::ShowsField(edSpalte, QStringLiteral("Spalte"));
    edSpalte->setReadOnly(true);
    edSpalte->setFocusPolicy(Qt::NoFocus);
    dm_DB_ui::SetReadOnlyStyle(edSpalte);
    lSpalte = new QLabel(QStringLiteral("Wert"), this);
    auto *form = new QFormLayout;
    form->addRow(lSpalte, edSpalte);
    form->addRow(QStringLiteral("Bearbeitungskennzeichen"), edBKZ);
    form->addRow(QStringLiteral("Bearbeitungsgrund"), edBGR);

    QHBoxLayout *buttons = OkCancelRow(btnOK, btnAbbrechen);
    connect(btnOK, &QPushButton::clicked, this, kvui::Slot([this] { Accept(); }));
    connect(btnAbbrechen, &QPushButton::clicked, this, [this] { SetModalResult(mrAbort); });
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addStretch(1);
    lay->addLayout(buttons);
    edBGR->setFocus();
}

TfmBKZ_setzen::~TfmBKZ_setzen()
{
    // Detached first, so the bound editors do not follow the dataset while it closes.
    srcKZ_GR.SetDataSet(nullptr);
    memKZ_GR.Close();
    Tr.rollbackIfActive();
}

void TfmBKZ_setzen::SetRec(const TAWertKZRec &rec)
{
    // Keeps the whole record, so Probe, NurBGR, PWert and Wert go back to the caller as they came.
    rec_ = rec;
    if (!IsEditState(memKZ_GR.State()))
        memKZ_GR.Edit();
    lSpalte->setVisible(!rec.Probe);
    edSpalte->setVisible(!rec.Probe);
    TField *spalte = memKZ_GR.FieldByName(QStringLiteral("Spalte"));
    if (rec.Probe) {
        spalte->SetAsString(QStringLiteral("Probe"));
    } else {
        lSpalte->setText(kvConstPWert::PWertText(rec.PWert, true));
        // An empty value, as for several rows, leaves the field as it was.
        if (!rec.Wert.isEmpty())
            spalte->SetAsString(rec.Wert);
    }
    edSpalte->setText(spalte->AsString());
    // A 0 is not written: the field stays NULL, and Accept turns NULL back into 0.
    if (rec.BKZ != 0)
        memKZ_GR.FieldByName(QStringLiteral("BKZ"))->SetAsInteger(rec.BKZ);
    if (rec.BGR != 0)
        memKZ_GR.FieldByName(QStringLiteral("BGR"))->SetAsInteger(rec.BGR);
    // a reset keeps its first value: the reason is fixed
    const bool reset = rec.BKZ == 1;
    // The caller must have set a nonzero reason for a reset, because the user cannot choose one
    // here and the post refuses NULL.
    edBGR->setEnabled(!reset);
    (reset ? static_cast<QWidget *>(btnOK) : edBGR)->setFocus();
}

void TfmBKZ_setzen::Accept()
{
    hvs_dbtools::PostIfEditing(memKZ_GR);
    const auto val = [this](const char *n) {
        const TField *f = memKZ_GR.FieldByName(QString::fromLatin1(n));
        return f->IsNull() ? 0 : f->AsInteger();
    };
    rec_.BKZ = val("BKZ");
    rec_.BGR = val("BGR");
    SetModalResult(mrOk);
}

namespace fm_BKZ_setzen {

bool Execute(kv::fb::Database &db, TAWertKZRec &rec, QWidget *owner)
{
    return hvs_tools::ShowModalAndFree<TfmBKZ_setzen>([&](TfmBKZ_setzen &form) { form.SetRec(rec); },
                                                      hvs_tools::AfterShow([&](TfmBKZ_setzen &form, int result) {
                                                          if (result == mrOk)
                                                              rec = form.Rec();
                                                      }),
                                                      db, owner) == mrOk;
}

bool Execute(TAWertKZRec &rec)
{
    // Without the data module nothing is shown and the answer is false, the same as a cancel.
    return dmDB && Execute(dmDB->db, rec);
}

void SetKZColumn(kvui::TkvGrid &view, const QString &fieldName, int value)
{
    const int c = view.Model()->ColumnOfField(fieldName);
    if (c < 0)
        return;
    SetKZField(view.Model()->FieldOf(c), value);
}

TField *ControlField(QWidget *control)
{
    // The focus may sit in an inner line edit, so the search climbs the parents. The property must
    // hold a TField pointer stored as a void pointer, since it is cast straight back.
    for (QWidget *w = control; w; w = w->parentWidget())
        if (const QVariant v = w->property("kvField"); v.isValid())
            return static_cast<TField *>(v.value<void *>());
    return control ? kvCxTools::FieldOfControl(control) : nullptr;
}

void SetControlKZ(QWidget *control, int bkz, kv::fb::Database *db)
{
    TField *field = ControlField(control);
    if (!field)
        return;
    TDataSet &ds = *field->DataSet();
    if (field->FieldName().toUpper() != QLatin1String("LIEF_MOLK")) {
        // A value without such a companion is passed over, and the dataset is not put into edit
        // state for it.
        if (TField *kz = ds.FindField(field->FieldName() + QStringLiteral("_BKZ"))) {
            // A BeforeEdit handler of the dataset may throw here, as the sample editor's does for
            // rows taken over; the mark then stays unwritten.
            if (!IsEditState(ds.State()))
                ds.Edit();
            SetKZField(kz, bkz);
        }
        return;
    }
    TAWertKZRec rec;
    rec.Probe = true;
    rec.Wert = field->DisplayText();
    rec.BKZ = bkz;
    // Presets the reason for a reset, since SetRec locks the choice for mark 1; other marks start
    // empty and make the user choose.
    rec.BGR = bkz == 1 ? 1 : 0;
    if (db ? Execute(*db, rec, control->window()) : Execute(rec))
        SetSampleKZ(ds, rec.BKZ, rec.BGR);
}

} // namespace fm_BKZ_setzen
