/*
 * Edits one sample with its values, marks and reasons in a single-record memory table and steps
 * through the rows of the caller's overview. Init sets dairy, membership and month and calls
 * Laden, which reads the sample and passes it to Show; Buffer leads back from the table to a data
 * record. loaded_ keeps the state last read or saved, and Speichern compares against it. OnChange
 * handlers check input and set dirty_, while loading_ keeps Show's own writes from counting as
 * input. Tr serves loading, barcode lookup, saving and deleting, and is rolled back on closing if
 * still active.
 */
#include "lab/results/ui/fm_UErgBearb.h"

#include "database/data/kvMessages.h"
#include "database/dm/ui/dm_DB_ui.h"
#include "database/dm/dm_DB.h"
#include "database/product/kvConstPWert.h"
#include "database/ui/hvsFIBSearchBrowser.h"
#include "database/ui/kvKeyFields.h"
#include "database/product/kvTools.h"
#include "foundation/HVS_Str.h"
#include "foundation/kvException.h"
#include "foundation/ui/fm_Frage.h"
#include "lab/samples/dm_Probe.h"
#include "lab/samples/ui/fm_BKZ_setzen.h"
#include "platform/ui/kv_actions.h"
#include "foundation/kvWindowMessages.h"
#include "platform/core/kv_datetime.h"
#include "platform/core/kv_error.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_messages.h"

#include <QFormLayout>
#include <QScopeGuard>
#include <algorithm>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The sample's fields come first, the values with their marks and reasons after them.
constexpr size_t kHeadFields = 18;

// Builds the field list in two parts: the fixed sample fields, then three entries for each kind in
// EditKinds, named after the kind: the value, its mark with _BKZ and its reason with _BGR. The
// constructor relies on this order of three and on kHeadFields matching the fixed part.
kvui::TkvFieldTable uergFields()
{
    using kvui::TkvEditorKind;
    kvui::TkvFieldTable t = {
        {.FieldName = "ID", .Caption = "ID", .DataType = ftInteger, .Editor = TkvEditorKind::None, .InGrid = false},
        {.FieldName = "MOLKEREI_ID", .Caption = "Molkerei", .DataType = ftInteger, .ReadOnly = true},
        {.FieldName = "LIEF_MOLK", .Caption = "Lieferant", .DataType = ftInteger, .ReadOnly = true},
        {.FieldName = "TOUR", .Caption = "Tour", .DataType = ftInteger, .ReadOnly = true},
        {.FieldName = "PNR_TW", .Caption = "Pr.-Nr. Tour", .DataType = ftInteger, .ReadOnly = true},
        {.FieldName = "PNR_LAB", .Caption = "Pr.-Nr. Labor", .DataType = ftInteger, .ReadOnly = true},
        {.FieldName = "PDATUM", .Caption = "P-Datum", .DataType = ftDate, .Editor = TkvEditorKind::Date, .Required = true, .DisplayFormat = "dd.mm.yy"},
        {.FieldName = "PZEIT", .Caption = "P-Zeit", .DataType = ftString, .Size = 5},
        {.FieldName = "UDATUM", .Caption = "U-Datum", .DataType = ftDate, .Editor = TkvEditorKind::Date, .Required = true, .DisplayFormat = "dd.mm.yy"},
        {.FieldName = "BARCODE", .Caption = "Barcode", .DataType = ftString, .Size = 8},
        {.FieldName = "BARCODE_ID", .DataType = ftInteger, .Editor = TkvEditorKind::None, .InGrid = false},
        {.FieldName = "P_BKZ", .Caption = "BKZ", .DataType = ftInteger, .ReadOnly = true, .Key = true},
        {.FieldName = "P_BGR", .Caption = "BGR", .DataType = ftInteger, .ReadOnly = true, .Key = true},
        {.FieldName = "MMENGE", .Caption = "M-Menge", .DataType = ftFloat, .Editor = TkvEditorKind::Number},
        {.FieldName = "MMENGE_BKZ", .Caption = "M-Menge BKZ", .DataType = ftInteger, .ReadOnly = true, .Key = true},
        // the reason is chosen by its text, in a search edit of its own
        {.FieldName = "MMENGE_BGR", .Caption = "M-Menge BGR", .DataType = ftInteger, .Editor = TkvEditorKind::None, .Key = true},
        {.FieldName = "TEMP", .Caption = "Temp.", .DataType = ftFloat, .Editor = TkvEditorKind::Number, .ReadOnly = true},
        {.FieldName = "FW", .Caption = "Fw", .DataType = ftFloat, .Editor = TkvEditorKind::Number, .ReadOnly = true},
    };
    for (int k : kvUErgebnis::EditKinds) {
        const QString n = kvConstPWert::PWertName(k);
        t.push_back({.FieldName = n, .Caption = kvConstPWert::PWertText(k, true), .DataType = ftFloat, .Editor = TkvEditorKind::Number});
        t.push_back({.FieldName = n + QStringLiteral("_BKZ"), .Caption = QStringLiteral("BKZ"), .DataType = ftInteger, .Key = true});
        t.push_back({.FieldName = n + QStringLiteral("_BGR"), .Caption = QStringLiteral("BGR"), .DataType = ftInteger, .Key = true});
    }
    return t;
}

// Null and 0 are different answers here: a field without content becomes nullopt, while a typed 0
// stays a value.
std::optional<int> optInt(const TField *f) { return f->IsNull() ? std::nullopt : std::optional<int>(f->AsInteger()); }
std::optional<double> optFloat(const TField *f) { return f->IsNull() ? std::nullopt : std::optional<double>(f->AsFloat()); }
// The reverse of optInt and optFloat: nullopt empties the field, so nothing from an earlier value
// remains.
template <class T>
void setOpt(TField *f, const std::optional<T> &v)
{
    if (v)
        f->SetValue(*v);
    else
        f->Clear();
}

} // namespace

const kvui::TkvFieldTable TfmUergBearb::Fields = uergFields();

// Builds the window in a fixed order: dataset and search items, edits, actions, buttons, and the
// field handlers last. Search items must exist before their edits are made, and the actions before
// the buttons that trigger them.
TfmUergBearb::TfmUergBearb(kv::fb::Database &db, int job, TdmProbe *probe, QWidget *owner)
    : TfmLeer(owner), Tr(db, this, QStringLiteral("Tr")), TrSuche(db, this, QStringLiteral("TrSuche")), db_(db), job_(job), probe_(probe)
{
    setWindowTitle(QStringLiteral("U-Ergebnis bearbeiten"));
    setProperty("helpKeyword", QStringLiteral("u_ergebnis_bearbeiten"));
    kvui::CreateFields(Fields, memUerg);
    // a new result is loaded without its dates: they are required when it is saved, not before
    for (const char *f : {"PDATUM", "UDATUM"})
        memUerg.FieldByName(QLatin1String(f))->Required = false;
    memUerg.Open();
    // The table holds a single record, present from the start so that edits and handlers can read
    // the fields before the first Init.
    memUerg.Append();
    sbUErg.SetDatabase(&db, &TrSuche);
    sbUErg.SetDataSet(&memUerg);
    AddAdresse(sbUErg, QStringLiteral("MOLKEREI_ID"), TKVAdresse::adMolkerei);
    AddAdresse(sbUErg, QStringLiteral("LIEF_MOLK"), TKVAdresse::adLieferant);

    // the sample's data, the values, their marks and their reasons side by side
    kvui::TkvFieldTable head(Fields.begin(), Fields.begin() + kHeadFields), werte, bkz, bgr;
    // Unpacks the groups of three from uergFields: index 18 is the first value, 19 its mark and 20
    // its reason, and 21 starts the next kind. The three lists therefore have the same length and
    // order, which keeps the columns of the value box aligned.
    for (size_t i = kHeadFields; i < Fields.size(); i += 3) {
        werte.push_back(Fields[i]);
        bkz.push_back(Fields[i + 1]);
        bgr.push_back(Fields[i + 2]);
    }
    hvsFIBSearchBox_ui::AddKeyFields(sbUErg, head, TKVSchlAnzeige::saKurznameText);
    hvsFIBSearchBox_ui::AddKeyFields(sbUErg, bgr, TKVSchlAnzeige::saKurznameText);
    // the values' marks sit in narrow edits: their short names
    hvsFIBSearchBox_ui::AddKeyFields(sbUErg, bkz, TKVSchlAnzeige::saKurzname);
    Rows = kvui::BuildEditorRows(head, &srcUErg, this);
    const auto rw = kvui::BuildEditorRows(werte, &srcUErg, this);
    const auto rk = kvui::BuildEditorRows(bkz, &srcUErg, this);
    // The names, "ed" plus the field name, are more than labels: Init, PaintValue and the palette
    // lookup at the end of the constructor find the edits by them. reasonEdit names the reason
    // edits in the same way.
    for (const kvui::TkvEditorRows *r : std::initializer_list<const kvui::TkvEditorRows *>{&rw, &rk, &Rows})
        for (QWidget *e : r->Editors())
            e->setObjectName(QStringLiteral("ed") + e->property("DataField").toString());
    // the reasons are chosen by their texts
    const auto reasonEdit = [this](const QString &field) {
        QWidget *e = hvsFIBSearchBox_ui::CreateEdit(*sbUErg.ItemOf(field), &srcUErg, this);
        e->setObjectName(QStringLiteral("ed") + field);
        return e;
    };
    auto *rgLayout = new QFormLayout;
    for (const kvui::TkvFieldDef &d : bgr)
        rgLayout->addRow(d.Caption, reasonEdit(d.FieldName));
    // TEMP and FW are the last two rows of the sample box, so counting back by 2 puts the reason
    // in front of them and behind the quantity's mark.
    Rows.Layout->insertRow(Rows.Layout->rowCount() - 2, QStringLiteral("M-Menge BGR"), reasonEdit(QStringLiteral("MMENGE_BGR")));
    // Runs after the reason row was inserted, so that the new edit takes its place in the tab
    // order. The address block follows later, but it never takes the focus.
    kvui::TabOrderByRows(Rows.Layout);
    mAnschrift = new QPlainTextEdit(this);
    mAnschrift->setObjectName(QStringLiteral("mAnschrift"));
    mAnschrift->setReadOnly(true);
    mAnschrift->setFocusPolicy(Qt::NoFocus);
    mAnschrift->setFixedHeight(5 * mAnschrift->fontMetrics().lineSpacing() + 8);
    dm_DB_ui::SetReadOnlyStyle(mAnschrift);
    Rows.Layout->insertRow(2, QString(), mAnschrift);
    // marks are set through the mark actions only; dairy, supplier and the tour's numbers are shown
    fixedReadOnly_ = rk.Editors();
    for (const char *f : {"MOLKEREI_ID", "LIEF_MOLK", "TOUR", "PNR_TW", "PNR_LAB", "P_BKZ", "P_BGR", "MMENGE_BKZ", "TEMP", "FW"})
        if (QWidget *e = Rows.Editor(QLatin1String(f)))
            fixedReadOnly_ << e;
    // An editor may be a line edit itself or a compound widget with line edits inside; both are
    // covered. They can still be clicked, for instance to copy text, but are passed over by the
    // Tab key.
    for (QWidget *w : fixedReadOnly_) {
        QList<QLineEdit *> edits = w->findChildren<QLineEdit *>();
        if (auto *e = qobject_cast<QLineEdit *>(w))
            edits << e;
        for (QLineEdit *e : edits) {
            e->setReadOnly(true);
            e->setFocusPolicy(Qt::ClickFocus);
            dm_DB_ui::SetReadOnlyStyle(e);
        }
    }
    gbProbe = new QGroupBox(QStringLiteral(" Probe "), this);
    gbProbe->setObjectName(QStringLiteral("gbProbe"));
    gbProbe->setLayout(Rows.Layout);
    auto *values = gbWerte = new QGroupBox(QStringLiteral(" Analysewerte "), this);
    auto *vl = new QHBoxLayout(values);
    vl->addLayout(rw.Layout, 2);
    vl->addLayout(rk.Layout, 1);
    vl->addLayout(rgLayout, 1);

    // Has to come before the mark buttons, which read text, name and tool tip from the actions
    // made there.
    buildActions(rw.Editors());

    btnFirst = new QPushButton(QStringLiteral("|<"), this);
    btnPriorPage = new QPushButton(QStringLiteral("<<"), this);
    btnPrior = new QPushButton(QStringLiteral("<"), this);
    btnNext = new QPushButton(QStringLiteral(">"), this);
    btnNextPage = new QPushButton(QStringLiteral(">>"), this);
    btnLast = new QPushButton(QStringLiteral(">|"), this);
    btnLoeschen = new QPushButton(QStringLiteral("Löschen"), this);
    btnLoeschen->setToolTip(QStringLiteral("Probe löschen"));
    auto *marks = new QHBoxLayout;
    for (QAction *a : {acProbe_LSperre, acProbe_Ruecksetzen, acProbe_SProbe, acProbe_Storno}) {
        auto *b = new QPushButton(a->text(), this);
        // Drops the "ac" in front: acProbe_Storno gives btnProbe_Storno.
        b->setObjectName(QStringLiteral("btn") + a->objectName().mid(2));
        b->setToolTip(a->toolTip());
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        // A plain button does not follow its action by itself, so its enabled state is copied on
        // each change of the action.
        connect(a, &QAction::changed, b, [a, b] { b->setEnabled(a->isEnabled()); });
        marks->addWidget(b);
    }
    marks->addStretch(1);
    btnInfoLieferant = new QPushButton(QStringLiteral("Info Lieferant"), this);
    connect(btnInfoLieferant, &QPushButton::clicked, this, kvui::Slot([this] { InfoLieferant(); }));
    marks->addWidget(btnInfoLieferant);
    marks->addWidget(btnLoeschen);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setToolTip(QStringLiteral("Speichern & Schließen"));
    btnUebernehmen = new QPushButton(QStringLiteral("Übernehmen"), this);
    btnAbbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    // OK only sets the result. The saving happens in DoCloseQuery, so a save that fails can still
    // keep the window from closing.
    connect(btnOK, &QPushButton::clicked, this, kvui::Slot([this] { SetModalResult(mrOk); }));
    connect(btnUebernehmen, &QPushButton::clicked, this, kvui::Slot([this] { Speichern(false); }));
    BindModalResult(btnAbbrechen, mrCancel);
    connect(btnLoeschen, &QPushButton::clicked, this, kvui::Slot([this] { Loeschen(); }));
    connect(btnPrior, &QPushButton::clicked, this, kvui::Slot([this] { Move(-1); }));
    connect(btnNext, &QPushButton::clicked, this, kvui::Slot([this] { Move(1); }));
    // A page is at least one row, so the button still moves when pageRows_ is 0.
    connect(btnPriorPage, &QPushButton::clicked, this, kvui::Slot([this] { Move(-std::max(1, pageRows_)); }));
    connect(btnNextPage, &QPushButton::clicked, this, kvui::Slot([this] { Move(std::max(1, pageRows_)); }));
    connect(btnFirst, &QPushButton::clicked, this, kvui::Slot([this] { MoveTo(1); }));
    // Without an overview the 0 has no effect, because MoveTo returns at once in that case.
    connect(btnLast, &QPushButton::clicked, this, kvui::Slot([this] { MoveTo(overview_ ? overview_->RecordCount() : 0); }));
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btnFirst, btnPriorPage, btnPrior, btnNext, btnNextPage, btnLast})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnUebernehmen);
    buttons->addWidget(btnAbbrechen);

    auto *top = new QHBoxLayout;
    top->addWidget(gbProbe, 1);
    top->addWidget(values, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(marks);
    layout->addLayout(buttons);
    resize(960, 700);

    // a typed barcode is looked up (and made) at once; "123" finds "00000123"
    memUerg.FieldByName(QStringLiteral("BARCODE"))->OnChange = [this](TField &f) {
        if (loading_)
            return;
        const QString text = f.AsString().trimmed();
        TField *id = memUerg.FieldByName(QStringLiteral("BARCODE_ID"));
        // Clearing the text also drops the barcode's id, so the sample does not keep pointing to
        // the old barcode.
        if (text.isEmpty()) {
            id->Clear();
            return;
        }
        const QString padded = HVS_Str::PadZeroLeft(text, 8);
        // Writing the padded text fires OnChange again, and that second pass does the lookup. The
        // return keeps the first pass from looking up the same barcode as well.
        if (padded != f.AsString()) {
            f.SetAsString(padded);
            return;
        }
        Tr.start();
        const int bc = kvTools::FindBarcode(Tr, padded, job_, true);
        // A negative result means that no barcode was settled on. The abort leaves BARCODE_ID as
        // it was and also skips the dirty_ mark set by the wrapper below.
        if (bc < 0)
            throw kv::EAbort();
        id->SetAsInteger(bc);
    };
    memUerg.FieldByName(QStringLiteral("PDATUM"))->OnChange = [this](TField &f) {
        if (loading_ || f.IsNull())
            return;
        // Checks the typed date at once rather than at saving. The examination date is set to the
        // same day in this temporary record, so that the real one, perhaps still empty or about to
        // be changed, does not enter the check.
        kvUErgebnis::TUErgDaten probe;
        probe.PDATUM = f.AsDate();
        probe.UDATUM = probe.PDATUM;
        try {
            kvUErgebnis::CheckDaten(probe, month_);
        } catch (const EkvExceptionEingabe &e) {
            RaiseInputError(e.message());
        }
        // A new sampling date empties the time, so the time has to be entered after the date. Show
        // is not affected, as it sets both while loading_ is true.
        memUerg.FieldByName(QStringLiteral("PZEIT"))->Clear();
    };
    // a sample not yet taken, or examined in the future, would enter the month's rating
    memUerg.BeforePost = [this](TDataSet &ds) {
        if (!loading_)
            kvTools::CheckDateFields(ds);
    };
    // the supplier's address block follows the membership
    memUerg.FieldByName(QStringLiteral("LIEF_MOLK"))->OnChange = [this](TField &f) {
        // Unlike the other handlers this one also works while loading, since Show is what brings
        // in the membership whose address is displayed. Without a membership the block becomes
        // empty.
        QStringList lines;
        if (!f.IsNull() && f.AsInteger() > 0) {
            TrSuche.start();
            kvTools::LoadAdressBlock(TrSuche, f.AsInteger(), 1, lines);
        }
        mAnschrift->setPlainText(lines.join(QLatin1Char('\n')));
    };
    // Wraps each field's handler to track changes, and therefore has to stay behind the handlers
    // above: one assigned later would replace the wrapper, and edits of that field would no longer
    // set dirty_.
    for (int i = 0; i < memUerg.FieldCount(); ++i) {
        TField *f = memUerg.Fields(i);
        auto previous = f->OnChange;
        const bool wert = std::any_of(std::begin(kvUErgebnis::EditKinds), std::end(kvUErgebnis::EditKinds),
                                      [f](int k) { return kvConstPWert::PWertName(k) == f->FieldName(); });
        // The field's own handler runs first. If it throws, because a date or barcode is refused,
        // the steps below are skipped. Colour and buttons are refreshed even while loading; only
        // dirty_ is left alone then.
        f->OnChange = [this, previous, wert](TField &fld) {
            if (previous)
                previous(fld);
            if (!loading_)
                dirty_ = true;
            if (wert)
                PaintValue(fld.FieldName());
            UpdateActions();
        };
    }
    // Keeps the normal look of a value edit, taken before any plausibility colour was applied, so
    // that PaintValue can return to it.
    if (auto *fett = findChild<QWidget *>(QStringLiteral("edFETT")))
        valuePalette_ = fett->palette();
}

// Creates the mark actions for the sample and for single values, and the context menu of the value
// edits. It also starts following the focus, since a value mark needs to know which edit it is
// meant for.
void TfmUergBearb::buildActions(const QList<QWidget *> &valueEdits)
{
    Actions = new kvui::TkvActionList(this);
    // Creates one action and registers its condition with the list. The condition is evaluated
    // anew on each update, so the actions follow the sample shown without being set one by one.
    const auto act = [this](QAction *&a, const char *name, const QString &text, const QString &hint,
                            std::function<bool()> enabled, std::function<void()> run) {
        a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint.isEmpty() ? text : hint);
        connect(a, &QAction::triggered, this, kvui::Slot([run] { run(); }));
        Actions->Add(a, std::move(enabled));
    };
    // a mean sample is shown, never marked
    const auto markable = [this] { return memUerg.FieldByName(QStringLiteral("P_BKZ"))->AsInteger() != 5; };
    act(acProbe_LSperre, "acProbe_LSperre", QStringLiteral("Liefersperre"), QStringLiteral("Probe BKZ-Liefersperre setzen/aufheben"),
        markable, [this] { SetProbeKZ(10); });
    act(acProbe_Ruecksetzen, "acProbe_Ruecksetzen", QStringLiteral("Rücksetzen"), QStringLiteral("Probe BKZ-zurücksetzen"), markable,
        [this] { SetProbeKZ(1); });
    act(acProbe_SProbe, "acProbe_SProbe", QStringLiteral("Sonderprobe"), QStringLiteral("Probe BKZ-Sonderprobe"), markable,
        [this] { SetProbeKZ(7); });
    act(acProbe_Storno, "acProbe_Storno", QStringLiteral("Stornieren"), QStringLiteral("Probe BKZ-stornieren setzen"), markable,
        [this] { SetProbeKZ(6); });
    act(acWert_Ruecksetzen, "acWert_Ruecksetzen", QStringLiteral("Rücksetzen"), {}, markable, [this] { SetWertKZ(1); });
    act(acWert_SProbe, "acWert_SProbe", QStringLiteral("Sonderprobe"), {}, markable, [this] { SetWertKZ(7); });
    act(acWert_Storno, "acWert_Storno", QStringLiteral("Stornieren"), {}, markable, [this] { SetWertKZ(6); });
    pmWert = new QMenu(this);
    pmWert->setObjectName(QStringLiteral("pmWert"));
    pmWert->addActions({acWert_Ruecksetzen, acWert_SProbe, acWert_Storno});
    valueEdits_ = valueEdits;
    for (QWidget *w : valueEdits) {
        // The click may reach the line edit inside a compound editor, so the menu is attached to
        // the inner edits as well. What is remembered is the outer editor w, whichever part was
        // clicked.
        QList<QWidget *> targets{w};
        for (QLineEdit *e : w->findChildren<QLineEdit *>())
            targets << e;
        for (QWidget *target : targets) {
            target->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(target, &QWidget::customContextMenuRequested, this, [this, w, target](const QPoint &p) {
                lastValueEdit_ = w;
                Actions->UpdateActions();
                pmWert->exec(target->mapToGlobal(p));
            });
        }
    }
    // the value marks act on the value edit focused last
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // Climbs from the focused widget to the window, because the focus usually sits on an inner
        // line edit. If no value edit is found on the way, as when a button gets the focus, the
        // last one stays remembered.
        for (QWidget *w = now; w && w != this; w = w->parentWidget())
            if (valueEdits_.contains(w)) {
                lastValueEdit_ = w;
                return;
            }
    });
}

// Returns -1 when there is no probe module to judge the value.
int TfmUergBearb::ValueState(const QString &field) const
{
    return probe_ ? probe_->FieldStatus(memUerg.FindField(field), nullptr) : -1;
}

// Colours a value edit by its plausibility state: 1 takes the style syPlausiNorm_Kl, 2 and 3 take
// syPlausiNorm_Gr. Any other state, or a missing style, falls back to the read-only look or the
// saved normal palette.
void TfmUergBearb::PaintValue(const QString &field)
{
    QWidget *w = findChild<QWidget *>(QStringLiteral("ed") + field);
    if (!w)
        return;
    // findChildren does not include the widget itself, so an editor that is a line edit has to be
    // added separately.
    QList<QLineEdit *> edits = w->findChildren<QLineEdit *>();
    if (auto *self = qobject_cast<QLineEdit *>(w))
        edits.prepend(self);
    const int state = ValueState(field);
    const TcxStyle *st = !dmDB        ? nullptr
                         : state == 1 ? dmDB->srGrid.Find(QStringLiteral("syPlausiNorm_Kl"))
                         : state == 2 || state == 3 ? dmDB->srGrid.Find(QStringLiteral("syPlausiNorm_Gr"))
                                                    : nullptr;
    for (QLineEdit *e : edits) {
        if (st)
            dm_DB_ui::ApplyEditStyle(e, *st);
        else if (e->isReadOnly())
            dm_DB_ui::SetReadOnlyStyle(e);
        else
            e->setPalette(valuePalette_);
    }
}

// Covers a window that is destroyed without passing through DoCloseQuery while a transaction is
// open.
TfmUergBearb::~TfmUergBearb()
{
    if (Tr.active())
        Tr.rollback();
}

bool TfmUergBearb::Modified() const { return dirty_; }

// Runs after each field change and after loading, saving and discarding. OK and apply need a
// change; deleting needs a stored sample, recognised by its ID, that is no mean sample; the
// navigation buttons are off for a new sample, in line with MoveTo.
void TfmUergBearb::UpdateActions()
{
    const bool mw = memUerg.FieldByName(QStringLiteral("P_BKZ"))->AsInteger() == 5;
    btnOK->setEnabled(dirty_);
    btnUebernehmen->setEnabled(dirty_);
    btnLoeschen->setEnabled(!memUerg.FieldByName(QStringLiteral("ID"))->IsNull() && !mw);
    for (QPushButton *b : {btnFirst, btnPriorPage, btnPrior, btnNext, btnNextPage, btnLast})
        b->setEnabled(!new_);
    if (Actions)
        Actions->UpdateActions();
    // the sample's mark shows a delivery stop in its own colour
    if (dmDB)
        if (QWidget *e = Rows.Editor(QStringLiteral("P_BKZ")))
            if (const TcxStyle *st = dmDB->srGrid.Find(memUerg.FieldByName(QStringLiteral("P_BKZ"))->AsInteger() == 10
                                                           ? QStringLiteral("syLiefersperre")
                                                           : QStringLiteral("syReadOnly")))
                dm_DB_ui::ApplyEditStyle(e, *st);
}

// Prepares the window for one opening. As the window can be opened repeatedly, changed_ is reset
// here, while the enabled edits are worked out again only when the dairy differs from the last
// one.
void TfmUergBearb::Init(TDataSet *overview, int dairy, int membership, const QDate &month, bool isNew)
{
    overview_ = overview;
    changed_ = false;
    new_ = isNew;
    // the captions as the laboratory knows them
    setWindowTitle(isNew ? QStringLiteral("U-Ergbnis neu") : QStringLiteral("U-Ergbnis bearbeiten"));
    if (dairy != dairy_) {
        dairy_ = dairy;
        kinds_ = probe_ ? kvUErgebnis::DairyKinds(*probe_, dairy) : 0;
        for (int k : kvUErgebnis::EditKinds) {
            const QString n = kvConstPWert::PWertName(k);
            // Bit k of kinds_ decides whether kind k can be entered: with bits 3 and 5 set, the
            // edits of kinds 3 and 5 are enabled and those of kind 4 are not. Value, mark and
            // reason of a kind are switched together.
            for (const QString &suffix : {QString(), QStringLiteral("_BKZ"), QStringLiteral("_BGR")})
                if (QWidget *e = findChild<QWidget *>(QStringLiteral("ed") + n + suffix))
                    e->setEnabled(!probe_ || ((kinds_ >> k) & 1));
        }
    }
    // Without a probe module the dairy's kinds are unknown, so bits 1 to 30 are set and kinds in
    // that range take part in the change mask.
    if (!probe_)
        kinds_ = 0x7FFFFFFE;
    membership_ = membership;
    // The date checks get the month as its first day, whatever day the caller passed: the 17th
    // becomes the 1st.
    month_ = QDate(month.year(), month.month(), 1);
    Laden();
}

// Fills a fresh record from d. Reopening the table drops the previous sample including an unposted
// edit, so fields that d leaves empty are really empty afterwards.
void TfmUergBearb::Show(const kvUErgebnis::TUErgDaten &d)
{
    // Without the flag, setting the barcode would start a lookup, setting the date would clear the
    // time, and the posted dates would be checked as if just entered.
    loading_ = true;
    const auto done = qScopeGuard([this] { loading_ = false; });
    memUerg.Close();
    memUerg.Open();
    memUerg.Append();
    setOpt(memUerg.FieldByName(QStringLiteral("ID")), d.ID);
    memUerg.FieldByName(QStringLiteral("LIEF_MOLK"))->SetAsInteger(d.LIEF_MOLK);
    if (d.PDATUM.isValid())
        memUerg.FieldByName(QStringLiteral("PDATUM"))->SetAsDate(d.PDATUM);
    if (d.PZEIT)
        memUerg.FieldByName(QStringLiteral("PZEIT"))->SetAsString(d.PZEIT->toString(QStringLiteral("hh:mm")));
    if (d.UDATUM.isValid())
        memUerg.FieldByName(QStringLiteral("UDATUM"))->SetAsDate(d.UDATUM);
    if (!d.BARCODE.isEmpty())
        memUerg.FieldByName(QStringLiteral("BARCODE"))->SetAsString(d.BARCODE);
    setOpt(memUerg.FieldByName(QStringLiteral("BARCODE_ID")), d.BARCODE_ID);
    memUerg.FieldByName(QStringLiteral("P_BKZ"))->SetAsInteger(d.P_BKZ);
    setOpt(memUerg.FieldByName(QStringLiteral("P_BGR")), d.P_BGR);
    // The dairy comes from Init, not from the sample's data.
    memUerg.FieldByName(QStringLiteral("MOLKEREI_ID"))->SetAsInteger(dairy_);
    setOpt(memUerg.FieldByName(QStringLiteral("TOUR")), d.TOUR);
    setOpt(memUerg.FieldByName(QStringLiteral("PNR_TW")), d.PNR_TW);
    setOpt(memUerg.FieldByName(QStringLiteral("PNR_LAB")), d.PNR_LAB);
    setOpt(memUerg.FieldByName(QStringLiteral("MMENGE")), d.MMENGE);
    setOpt(memUerg.FieldByName(QStringLiteral("MMENGE_BKZ")), d.MMENGE_BKZ);
    setOpt(memUerg.FieldByName(QStringLiteral("MMENGE_BGR")), d.MMENGE_BGR);
    setOpt(memUerg.FieldByName(QStringLiteral("TEMP")), d.TEMP);
    setOpt(memUerg.FieldByName(QStringLiteral("FW")), d.FW);
    for (int k : kvUErgebnis::EditKinds) {
        const QString n = kvConstPWert::PWertName(k);
        setOpt(memUerg.FieldByName(n), d.Werte[k].Wert);
        setOpt(memUerg.FieldByName(n + QStringLiteral("_BKZ")), d.Werte[k].BKZ);
        setOpt(memUerg.FieldByName(n + QStringLiteral("_BGR")), d.Werte[k].BGR);
    }
    memUerg.Post();
    SetMittelwert(d.P_BKZ == 5);
    // Repeated after SetMittelwert, because the look of a value without a plausibility colour
    // depends on whether its edit is read-only now.
    for (int k : kvUErgebnis::EditKinds)
        PaintValue(kvConstPWert::PWertName(k));
}

// Turns the record into data for saving. It starts from loaded_, so whatever is not read back
// here, such as the tour and its sample numbers or kinds outside EditKinds, keeps its loaded
// value.
kvUErgebnis::TUErgDaten TfmUergBearb::Buffer() const
{
    kvUErgebnis::TUErgDaten d = loaded_;
    d.ID = optInt(memUerg.FieldByName(QStringLiteral("ID")));
    d.LIEF_MOLK = memUerg.FieldByName(QStringLiteral("LIEF_MOLK"))->AsInteger();
    const TField *pd = memUerg.FieldByName(QStringLiteral("PDATUM"));
    d.PDATUM = pd->IsNull() ? QDate() : pd->AsDate();
    const QString zeit = memUerg.FieldByName(QStringLiteral("PZEIT"))->AsString().trimmed();
    // A time that is empty or does not parse, such as 25:10, becomes no time.
    d.PZEIT = zeit.isEmpty() ? std::nullopt : std::optional<QTime>(QTime::fromString(zeit, QStringLiteral("hh:mm")));
    if (d.PZEIT && !d.PZEIT->isValid())
        d.PZEIT.reset();
    const TField *ud = memUerg.FieldByName(QStringLiteral("UDATUM"));
    d.UDATUM = ud->IsNull() ? QDate() : ud->AsDate();
    d.BARCODE = memUerg.FieldByName(QStringLiteral("BARCODE"))->AsString();
    d.BARCODE_ID = optInt(memUerg.FieldByName(QStringLiteral("BARCODE_ID")));
    d.P_BKZ = memUerg.FieldByName(QStringLiteral("P_BKZ"))->AsInteger();
    d.P_BGR = optInt(memUerg.FieldByName(QStringLiteral("P_BGR")));
    d.MMENGE = optFloat(memUerg.FieldByName(QStringLiteral("MMENGE")));
    d.MMENGE_BKZ = optInt(memUerg.FieldByName(QStringLiteral("MMENGE_BKZ")));
    d.MMENGE_BGR = optInt(memUerg.FieldByName(QStringLiteral("MMENGE_BGR")));
    d.TEMP = optFloat(memUerg.FieldByName(QStringLiteral("TEMP")));
    d.FW = optFloat(memUerg.FieldByName(QStringLiteral("FW")));
    for (int k : kvUErgebnis::EditKinds) {
        const QString n = kvConstPWert::PWertName(k);
        d.Werte[k] = {optFloat(memUerg.FieldByName(n)), optInt(memUerg.FieldByName(n + QStringLiteral("_BKZ"))),
                      optInt(memUerg.FieldByName(n + QStringLiteral("_BGR")))};
    }
    return d;
}

void TfmUergBearb::SetMittelwert(bool on)
{
    gbProbe->setTitle(QStringLiteral(" %1 ").arg(on ? QStringLiteral("Mittelwertsprobe") : QStringLiteral("Probe")));
    gbProbe->setStyleSheet(on ? QStringLiteral("QGroupBox { color: red; }") : QString());
    // a mean sample is computed from its single samples: shown, never edited
    QList<QWidget *> keep;
    // These edits are read-only for any sample. They and their inner widgets are handed over as
    // exceptions, so that going from a mean sample to a normal one does not open them for input.
    for (QWidget *e : fixedReadOnly_)
        keep << e << e->findChildren<QWidget *>();
    dm_DB_ui::SetEditsReadOnly({gbProbe, gbWerte}, keep, on, true);
}

// Reads the overview's current row, or starts an empty sample for the membership with mark 1 and
// reason 1 when a new one is wanted or there is no row. dirty_ is reset after Show, so a freshly
// loaded sample counts as unchanged.
void TfmUergBearb::Laden()
{
    // Ignores a call that arrives while Show is still filling the record, which would replace the
    // sample halfway.
    if (loading_)
        return;
    Tr.start();
    kvUErgebnis::TUErgDaten d;
    if (new_ || !overview_ || overview_->RecordCount() == 0) {
        d.LIEF_MOLK = membership_;
        d.P_BKZ = 1;
        d.P_BGR = 1;
    } else {
        d = kvUErgebnis::Laden(Tr, overview_->FieldByName(QStringLiteral("ID"))->AsInteger());
    }
    loaded_ = d;
    Show(d);
    dirty_ = false;
    UpdateActions();
}

// Saves the sample if it was changed. With ask, used when moving to another row, the user may
// discard, save or stay. The steps are posting, checking, deriving the foreign water, writing in
// one transaction, and then making the result the new loaded_. A failure leaves dirty_ set, so
// saving can be tried again.
void TfmUergBearb::Speichern(bool ask)
{
    // the edits write what was typed, but the buffer is posted (and its dates checked) only when
    // the changes are kept: discarding them must not stop at a date that is thrown away anyway
    if (IsEditState(memUerg.State()))
        memUerg.UpdateRecord();
    if (!dirty_)
        return;
    if (ask) {
        const int answer = fm_Frage::Ask(QStringLiteral("Änderungen verwerfen!"));
        // Answer 1 discards and shows the loaded state again, 2 goes on to save, and any other
        // answer aborts. The abort also stops MoveTo, so the overview stays on its row.
        if (answer == 1) {
            memUerg.Cancel();
            Show(loaded_);
            dirty_ = false;
            UpdateActions();
            return;
        }
        if (answer != 2)
            throw kv::EAbort();
    }
    if (IsEditState(memUerg.State()))
        memUerg.Post();
    // Fields still has both dates as required although the constructor switched this off in the
    // dataset, so an empty date is caught here and not earlier.
    kvui::CheckRequired(Fields, memUerg);
    kvUErgebnis::TUErgDaten d = Buffer();
    if (d.P_BKZ == 5)
        RaiseInputError(QStringLiteral("Mittelwertprobe"));
    try {
        kvUErgebnis::CheckDaten(d, month_);
    } catch (const EkvExceptionEingabe &e) {
        RaiseInputError(e.message());
    }
    // foreign water follows the freezing point as it is saved
    if (probe_) {
        // Calculated after Buffer was read, so the new FW is copied into d separately. The
        // calculation may leave the record in edit state, hence the second post.
        probe_->CalcFremdwasser(dairy_, *memUerg.FieldByName(QStringLiteral("GPKT")), *memUerg.FieldByName(QStringLiteral("FW")));
        if (IsEditState(memUerg.State()))
            memUerg.Post();
        d.FW = optFloat(memUerg.FieldByName(QStringLiteral("FW")));
    }
    Tr.start();
    // The delivery stop is reported to the user, but the save goes on.
    if (kvUErgebnis::CheckLiefersperre(Tr, d))
        kvMessages::ShowInfo(kvUErgebnis::LiefersperreText());
    // Works out what differs from the loaded state, limited to the dairy's kinds. It must come
    // before loaded_ is overwritten below, or no difference would be left.
    const qint64 mask = kvUErgebnis::ChangeMask(d, loaded_, kinds_);
    try {
        kvUErgebnis::Speichern(Tr, d, mask, job_, QDateTime::currentDateTime());
        Tr.commit();
    } catch (...) {
        // The failed write is undone and the error passed on. The active check avoids rolling back
        // a transaction that has already ended.
        if (Tr.active())
            Tr.rollback();
        throw;
    }
    new_ = false;
    // The saved state becomes the base for the next comparison: pressing apply twice with one
    // value changed in between compares against the first save.
    loaded_ = d;
    Show(d);
    dirty_ = false;
    changed_ = true;
    // The overview is reloaded so that it shows the new values. Reloading can lose the position,
    // so the saved sample is located again by its ID, which also finds a sample that was just
    // added.
    if (reloadOverview_)
        reloadOverview_();
    if (overview_)
        overview_->Locate(QStringLiteral("ID"), *d.ID);
    UpdateActions();
}

// Deletes the stored sample after a confirmation. A new sample without ID and a mean sample are
// passed over silently.
void TfmUergBearb::Loeschen()
{
    const TField *id = memUerg.FieldByName(QStringLiteral("ID"));
    if (id->IsNull() || memUerg.FieldByName(QStringLiteral("P_BKZ"))->AsInteger() == 5)
        return;
    ConfirmOrAbort(QStringLiteral("Probe wirklich löschen?"));
    Tr.start();
    try {
        kvUErgebnis::Loeschen(Tr, id->AsInteger());
        Tr.commit();
    } catch (...) {
        if (Tr.active())
            Tr.rollback();
        throw;
    }
    changed_ = true;
    // Pending edits belonged to the deleted sample, so neither moving nor closing may ask about
    // them.
    dirty_ = false;
    if (reloadOverview_)
        reloadOverview_();
    // With no sample left there is nothing to edit and the window closes. The result is mrCancel
    // so that DoCloseQuery does not try to save; changed_ still records the deletion.
    if (!overview_ || overview_->RecordCount() == 0) {
        SetModalResult(mrCancel);
        return;
    }
    // Shows the row the overview stands on after its reload.
    Laden();
}

void TfmUergBearb::InfoLieferant()
{
    const TField *pd = memUerg.FieldByName(QStringLiteral("PDATUM"));
    // A sample without a date falls back to the first day of the month being edited.
    const QDate day = pd->IsNull() ? month_ : pd->AsDate();
    kvui::PostMessage(kvui::MainForm(), kvWindowMessages::WM_INFO_LIEFERANT, memUerg.FieldByName(QStringLiteral("LIEF_MOLK"))->AsInteger(),
                      qintptr(kv::TDateTime::fromDate(day).days()));
}

// Sets a mark on the whole sample. The delivery stop, 10, is a switch without a dialog; the other
// marks go through the mark dialog. The result sits in the record and is stored by the next save.
void TfmUergBearb::SetProbeKZ(int mark)
{
    TField *pBkz = memUerg.FieldByName(QStringLiteral("P_BKZ"));
    const int current = pBkz->AsInteger();
    if (current == 5)
        RaiseInputError(QStringLiteral("Mittelwertprobe"));
    if (mark == 10) {
        if (!IsEditState(memUerg.State()))
            memUerg.Edit();
        // Turning the stop off always gives 1, not the former mark: a sample with 7 becomes 10 and
        // then 1.
        pBkz->SetAsInteger(current == 10 ? 1 : 10);
        return;
    }
    // the supplier's editor stands for the whole sample: the mark dialog asks for the reason
    fm_BKZ_setzen::SetControlKZ(Rows.Editor(QStringLiteral("LIEF_MOLK")), mark, &db_);
    Actions->UpdateActions();
}

// Marks the value whose edit had the focus or the context menu last. Before any value edit was
// used there is no target, and nothing happens.
void TfmUergBearb::SetWertKZ(int mark)
{
    if (memUerg.FieldByName(QStringLiteral("P_BKZ"))->AsInteger() == 5)
        RaiseInputError(QStringLiteral("Mittelwertprobe"));
    if (!lastValueEdit_)
        return;
    fm_BKZ_setzen::SetControlKZ(lastValueEdit_, mark, &db_);
    Actions->UpdateActions();
}

void TfmUergBearb::Move(int delta)
{
    if (overview_)
        MoveTo(overview_->RecNo() + delta);
}

// Goes to a row counted from 1. Pending changes are settled first, while the overview still stands
// on their sample; an abort or a failed save leaves the row unchanged.
void TfmUergBearb::MoveTo(int target)
{
    if (!overview_ || new_)
        return;
    Speichern(true);
    // a step beyond either end stops there, as the grid's own page keys do
    if (overview_->RecordCount() < 1)
        return;
    // With 12 rows, a page of 5 from row 10 asks for 15 and gets 12; going back from row 2 asks
    // for -3 and gets 1. The count is read after saving, as a save may have reloaded the overview.
    target = std::clamp(target, 1, overview_->RecordCount());
    overview_->SetRecNo(target);
    Laden();
}

// Closing with OK saves; closing otherwise with changes asks whether to discard them. An exception
// from either leaves before canClose is set here, so the user can go on editing.
void TfmUergBearb::DoCloseQuery(bool &canClose)
{
    if (ModalResult() == mrOk) {
        Speichern(false);
    } else if (dirty_) {
        ConfirmOrAbort(QStringLiteral("Änderungen verwerfen!"));
    }
    // Ends the transaction that loading or a barcode lookup started. A save has committed its own
    // work before this point.
    if (Tr.active())
        Tr.rollback();
    canClose = true;
}
