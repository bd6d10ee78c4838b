/*
 * Runs the shared header of a window on one supplier and one month. The header lives in one record
 * of memAusw: the search boxes and setters write its fields, and the OnChange handlers keep dairy,
 * supplier and address in step, while the month goes through SetMonat. A change of supplier or
 * month first passes HeaderChanging, which gives up unsaved work through Verwerfen, and then
 * HeaderChanged, which calls Laden once both are set. Uebernehmen and OK save through Speichern.
 * inSearch_ and inLaden_ hold back reactions to changes the code makes itself.
 */
#include "lab/rating/ui/fmc_LieferantMonat.h"

#include "database/dm/dm_DB.h"
#include "database/product/kvTools.h"
#include "database/ui/hvsFIBSearchBrowser.h"
#include "foundation/kvWindowMessages.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "platform/core/kv_error.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/core/kv_datetime.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_dateedit.h"
#include "platform/ui/kv_messages.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// ID holds the key of a KV_LIEF_MOLK row, so its value fixes the dairy as well; ValidateLieferant
// relies on this when it looks the dairy up.
const kvui::TkvFieldTable TfmcLieferantMonat::Fields = {
    {.FieldName = "MOLKEREI", .Caption = "Molkerei", .DataType = ftInteger},
    {.FieldName = "ID", .Caption = "Lieferant", .DataType = ftInteger},
    {.FieldName = "Monat", .Caption = "Monat", .DataType = ftDate, .Editor = kvui::TkvEditorKind::Month},
};

TfmcLieferantMonat::TfmcLieferantMonat(kv::fb::Database &db, QWidget *owner) : TfmLeer(owner), Db(db), Tr(db, this, QStringLiteral("Tr"))
{
    kvui::CreateFields(Fields, memAusw);
    memAusw.Open();
    // Leaves the record in an edit state so the header fields can be written at once; the setters
    // still test the state and call Edit when it has been left.
    memAusw.Append();
    sbMemAusw.SetDatabase(&Db, &Tr);
    sbMemAusw.SetDataSet(&memAusw);
    AddAdresse(sbMemAusw, QStringLiteral("MOLKEREI"), TKVAdresse::adMolkerei);
    AddAdresse(sbMemAusw, QStringLiteral("ID"), TKVAdresse::adLieferant);

    edMolkerei = hvsFIBSearchBox_ui::CreateEdit(*sbMemAusw.ItemOf(QStringLiteral("MOLKEREI")), &dsAusw, this);
    edMolkerei->setObjectName(QStringLiteral("edMolkerei"));
    edLieferant = hvsFIBSearchBox_ui::CreateEdit(*sbMemAusw.ItemOf(QStringLiteral("ID")), &dsAusw, this);
    edLieferant->setObjectName(QStringLiteral("edLieferant"));
    edMonat = new kvui::TkvMonthEdit(this);
    edMonat->setObjectName(QStringLiteral("edMonat"));
    // kept in step with Monat by SetMonat rather than bound, yet it shows that field
    kvui::ShowsField(edMonat, QStringLiteral("Monat"));
    mAnschrift = new QPlainTextEdit(this);
    mAnschrift->setObjectName(QStringLiteral("mAnschrift"));
    mAnschrift->setReadOnly(true);
    // it only shows: no Tab stop
    mAnschrift->setFocusPolicy(Qt::NoFocus);
    mAnschrift->setMaximumHeight(90);

    // Both handlers can reach UpdateActions, which uses buttons created further down, so no
    // supplier or dairy may be set before the constructor has made them.
    memAusw.FieldByName(QStringLiteral("ID"))->OnChange = [this](TField &) { ValidateLieferant(); };
    memAusw.FieldByName(QStringLiteral("MOLKEREI"))->OnChange = [this](TField &) { ValidateMolkerei(); };
    connect(edMonat, &kvui::TkvMonthEdit::monthChanged, this, [this](const QDate &m) { SetMonat(m); });

    const kvui::TkvMonthStepActions steps = kvui::MonthStepActions(this, [this](int months) { StepMonth(months); });
    acMonat_Dec = steps.Dec;
    acMonat_Inc = steps.Inc;

    acInfoLieferant = new QAction(QStringLiteral("Info Lieferant"), this);
    connect(acInfoLieferant, &QAction::triggered, this, [this] { InfoLieferant(); });
    // tool buttons as beside every field: Return passes over them
    auto *info = new QToolButton(this);
    info->setText(QStringLiteral("i"));
    info->setObjectName(QStringLiteral("btnInfoLieferant"));
    info->setToolTip(acInfoLieferant->text());
    info->setFixedWidth(28);
    connect(info, &QToolButton::clicked, acInfoLieferant, &QAction::trigger);
    // The button is only connected to the action's trigger, so its enabled state has to be copied
    // over whenever the action changes.
    connect(acInfoLieferant, &QAction::changed, info, [info, this] { info->setEnabled(acInfoLieferant->isEnabled()); });
    // the supplier search of the shell over every dairy; its choice brings its dairy along
    acAuswLieferant = new QAction(QStringLiteral("Lieferant suchen"), this);
    connect(acAuswLieferant, &QAction::triggered, this, kvui::Slot([this] { AuswLieferant(); }));
    auto *search = new QToolButton(this);
    search->setText(QStringLiteral("..."));
    search->setObjectName(QStringLiteral("btnAuswLieferant"));
    search->setToolTip(acAuswLieferant->text());
    search->setFixedWidth(28);
    connect(search, &QToolButton::clicked, acAuswLieferant, &QAction::trigger);
    auto *supplierRow = new QHBoxLayout;
    supplierRow->addWidget(edLieferant, 1);
    supplierRow->addWidget(search);
    supplierRow->addWidget(info);

    auto *head = new QFormLayout;
    head->addRow(QStringLiteral("Molkerei"), edMolkerei);
    head->addRow(QStringLiteral("Lieferant"), supplierRow);
    auto *monthRow = new QHBoxLayout;
    // tool buttons too, as the two beside "Lieferant"
    auto *dec = new QToolButton(this);
    dec->setText(QStringLiteral("<"));
    dec->setToolTip(acMonat_Dec->text());
    auto *inc = new QToolButton(this);
    inc->setText(QStringLiteral(">"));
    inc->setToolTip(acMonat_Inc->text());
    for (QToolButton *b : {dec, inc})
        b->setFixedWidth(28);
    connect(dec, &QToolButton::clicked, acMonat_Dec, &QAction::trigger);
    connect(inc, &QToolButton::clicked, acMonat_Inc, &QAction::trigger);
    monthRow->addWidget(dec);
    monthRow->addWidget(edMonat, 1);
    monthRow->addWidget(inc);
    head->addRow(QStringLiteral("Monat"), monthRow);
    head->addRow(QString(), mAnschrift);

    btnUebernehmen = new QPushButton(QStringLiteral("Ü&bernehmen"), this);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setToolTip(QStringLiteral("Speichern & Schließen"));
    btnAbbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    connect(btnUebernehmen, &QPushButton::clicked, this, [this] { Uebernehmen(); });
    connect(btnOK, &QPushButton::clicked, this, [this] {
        // An exception from Speichern skips the modal result, so OK does not close the window over
        // a failed save.
        Speichern();
        SetModalResult(mrOk);
    });
    BindModalResult(btnAbbrechen, mrCancel);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnUebernehmen);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnAbbrechen);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(head);
    Body = new QVBoxLayout;
    layout->addLayout(Body, 1);
    layout->addLayout(buttons);
    resize(460, 420);
    // Inside the constructor this virtual call reaches the version of this class; an override in a
    // descendant takes part only in later calls.
    UpdateActions();
}

TfmcLieferantMonat::~TfmcLieferantMonat()
{
    if (Tr.active())
        Tr.rollback();
}

// The descendants make their fields after the buttons below them: Tab and Return go from the
// header into those fields, the buttons last.
void TfmcLieferantMonat::Loaded()
{
    TfmLeer::Loaded();
    const QList<QWidget *> buttons{btnUebernehmen, btnOK, btnAbbrechen};
    QWidget *last = nullptr;
    // The focus chain is a ring, so the walk ends on coming back to this window. What remains in
    // last is the final Tab stop that is not one of the three buttons; they are then chained
    // behind it one after the other.
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
        if (isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && !buttons.contains(w))
            last = w;
    if (!last)
        return;
    for (QWidget *b : buttons) {
        setTabOrder(last, b);
        last = b;
    }
}

void TfmcLieferantMonat::AuswLieferant()
{
    const qintptr member = kvWindowMessages::Call(kvWindowMessages::TEntry::AuswLieferant, 0);
    // Zero or less means nothing was chosen, and the header stays as it is.
    if (member <= 0)
        return;
    SetLieferant(int(member));
    focusNextChild();
}

// A null field reads as 0, which the callers take as no supplier.
int TfmcLieferantMonat::Lieferant() const
{
    const TField *f = memAusw.FieldByName(QStringLiteral("ID"));
    return f->IsNull() ? 0 : f->AsInteger();
}

int TfmcLieferantMonat::Molkerei() const
{
    const TField *f = memAusw.FieldByName(QStringLiteral("MOLKEREI"));
    return f->IsNull() ? 0 : f->AsInteger();
}

// Writing or clearing ID sets off ValidateLieferant, so this call can ask about unsaved changes,
// switch the dairy and load data before it returns. Zero or a negative number clears the supplier.
void TfmcLieferantMonat::SetLieferant(int membership)
{
    if (!IsEditState(memAusw.State()))
        memAusw.Edit();
    if (membership > 0)
        memAusw.FieldByName(QStringLiteral("ID"))->SetAsInteger(membership);
    else
        memAusw.FieldByName(QStringLiteral("ID"))->Clear();
}

void TfmcLieferantMonat::SetMolkerei(int dairy)
{
    if (!IsEditState(memAusw.State()))
        memAusw.Edit();
    memAusw.FieldByName(QStringLiteral("MOLKEREI"))->SetAsInteger(dairy);
}

void TfmcLieferantMonat::SetMonat(const QDate &anyDay)
{
    // Any day stands for its month: 17 March becomes 1 March. A second day of the same month
    // therefore compares equal and changes nothing, and an invalid date clears the month.
    const QDate first = anyDay.isValid() ? QDate(anyDay.year(), anyDay.month(), 1) : QDate();
    if (first == monat_)
        return;
    // Has to come before monat_ is assigned: Verwerfen still sees the old month, and an exception
    // from here leaves the month untouched.
    HeaderChanging();
    monat_ = first;
    if (!IsEditState(memAusw.State()))
        memAusw.Edit();
    if (first.isValid())
        memAusw.FieldByName(QStringLiteral("Monat"))->SetValue(QDateTime(first, QTime(0, 0)));
    else
        memAusw.FieldByName(QStringLiteral("Monat"))->Clear();
    // Setting the edit can emit monthChanged and call SetMonat again; monat_ already holds the new
    // value, so that inner call returns at the comparison.
    if (edMonat->month() != first)
        edMonat->setMonth(first);
    HeaderChanged();
}

void TfmcLieferantMonat::PresetMonat()
{
    SetMonat(dmDB ? dmDB->Today() : QDate::currentDate());
}

void TfmcLieferantMonat::StepMonth(int months)
{
    // monat_ is the first of a month, so addMonths has no day to clip: one step back from 1
    // January gives 1 December of the year before.
    if (monat_.isValid())
        SetMonat(monat_.addMonths(months));
}

void TfmcLieferantMonat::SetModified(bool on)
{
    modified_ = on;
    UpdateActions();
}

void TfmcLieferantMonat::UpdateActions()
{
    btnUebernehmen->setEnabled(modified_);
    btnOK->setEnabled(modified_);
    acMonat_Dec->setEnabled(monat_.isValid());
    acMonat_Inc->setEnabled(monat_.isValid());
    acInfoLieferant->setEnabled(Lieferant() > 0);
}

void TfmcLieferantMonat::InfoLieferant()
{
    // The action is disabled without a supplier, but the method is public and can be called
    // directly.
    if (Lieferant() <= 0)
        return;
    const QDate day = monat_.isValid() ? monat_ : QDate::currentDate();
    kvui::PostMessage(kvui::MainForm(), kvWindowMessages::WM_INFO_LIEFERANT, Lieferant(),
                      qintptr(kv::TDateTime::fromDate(day).days()));
}

// The order matters: modified_ is cleared last, so an exception while saving or committing leaves
// the buttons enabled and the question about unsaved changes in force. The retaining commit keeps
// the transaction open for further work in the window.
void TfmcLieferantMonat::Uebernehmen()
{
    Speichern();
    if (Tr.active())
        Tr.commitRetaining();
    SetModified(false);
}

// Unsaved changes are given up (after asking) before the header moves on.
void TfmcLieferantMonat::HeaderChanging()
{
    // Laden may touch the header itself; that must not ask about changes or discard them.
    if (inLaden_)
        return;
    if (modified_) {
        ConfirmOrAbort(QStringLiteral("Änderungen verwerfen!"));
        Verwerfen();
        SetModified(false);
    }
}

void TfmcLieferantMonat::HeaderChanged()
{
    UpdateActions();
    if (inLaden_ || Lieferant() <= 0 || !monat_.isValid())
        return;
    // Keeps a header change made within Laden from loading again; the guard resets the flag even
    // when Laden throws.
    inLaden_ = true;
    const auto done = qScopeGuard([this] { inLaden_ = false; });
    Laden();
}

// Runs after the ID field has changed, so Verwerfen, called through HeaderChanging, already finds
// the new supplier in Lieferant(). A hook that needs the former one must have kept it itself.
void TfmcLieferantMonat::ValidateLieferant()
{
    HeaderChanging();
    const int id = Lieferant();
    if (id > 0) {
        // Setting the dairy below sets off ValidateMolkerei, which would otherwise clear the
        // supplier that was just chosen.
        inSearch_ = true;
        const auto done = qScopeGuard([this] { inSearch_ = false; });
        kv::fb::Statement q(Db, Tr, QStringLiteral("select MOLKEREI from KV_LIEF_MOLK where ID=:ID"));
        q.param(QStringLiteral("ID")).setInteger(id);
        const QVariant m = q.scalar();
        q.close();
        if (!m.isNull() && m.toInt() != Molkerei())
            memAusw.FieldByName(QStringLiteral("MOLKEREI"))->SetAsInteger(m.toInt());
    }
    // The address is read again only for a different supplier; with none, the empty list clears
    // the box.
    if (id != shownLieferant_) {
        shownLieferant_ = id;
        QStringList lines;
        if (id > 0)
            kvTools::LoadAdressBlock(Tr, id, 1, lines);
        mAnschrift->setPlainText(lines.join(QLatin1Char('\n')));
    }
    HeaderChanged();
}

// sbMemAusw still holds the previous dairy here, which shows what has changed. From 5 to 7 the
// supplier is cleared, since its membership belongs to dairy 5; from 0 to 5 it is kept, as no
// dairy was set before. Clearing it runs ValidateLieferant, which leaves the dairy alone when
// there is no supplier.
void TfmcLieferantMonat::ValidateMolkerei()
{
    const int m = Molkerei();
    if (m == sbMemAusw.Molkerei())
        return;
    const bool hadDairy = sbMemAusw.Molkerei() != 0;
    if (!inSearch_ && hadDairy && Lieferant() != 0)
        memAusw.FieldByName(QStringLiteral("ID"))->Clear();
    sbMemAusw.SetMolkerei(m);
    UpdateActions();
}

void TfmcLieferantMonat::DoCloseQuery(bool &canClose)
{
    hvs_tools::TransactionCloseQuery(ModalResult(), Tr, modified_, canClose);
}
