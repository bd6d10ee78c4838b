/*
 * Keeps the release samples of a supplier under a delivery stop: it lists those since the stop,
 * takes in and deletes samples, and revokes a release. Choosing a membership writes the ID field,
 * whose change handler loads the stop into sperre_, mirrors it into memAusw, shows it and opens
 * list and entry. From then on sperre_ decides which actions are enabled, which page shows and
 * which counts are required. Saving and revoking commit through Tr before a rating runs, so a
 * failed rating does not undo them. The flags internal_ and loading_ keep the handlers from
 * reacting to the dialog's own writes.
 */
#include "lab/rating/ui/fm_ErfFProben.h"

#include "database/dm/dm_DB.h"
#include "database/dm/ui/dm_DB_ui.h"
#include "database/product/kvTools.h"
#include "database/ui/hvsFIBSearchBrowser.h"
#include "database/ui/kvKeyFields.h"
#include "foundation/kvWindowMessages.h"
#include "foundation/ui/HVS_StrDlg.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "lab/rating/dm_Bew.h"
#include "platform/core/kv_datetime.h"
#include "platform/core/kv_error.h"
#include "platform/ui/kv_actions.h"
#include "platform/ui/kv_boundary.h"
#include "foundation/ui/kvCxTools.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_messages.h"
#include "platform/ui/kv_pages.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QToolButton>
#include <QTimer>
#include <QVBoxLayout>

using kvui::TkvEditorKind;

// One record with the selected membership and a copy of its stop. The user chooses through
// MOLKEREI and ID; the other fields are filled by ValidateLieferant. The decisions in this dialog
// read sperre_, not these copies, so a change of the stop has to reach both.
const kvui::TkvFieldTable TfmErfFProben::AuswFields = {
    {.FieldName = "MOLKEREI", .Caption = "Molkerei", .DataType = ftInteger},
    {.FieldName = "ID", .Caption = "Lieferant", .DataType = ftInteger},
    {.FieldName = "ID_SPERRE", .DataType = ftInteger, .Editor = TkvEditorKind::None, .InGrid = false},
    {.FieldName = "Sperre", .Caption = "Liefersperre ab", .DataType = ftDate, .Editor = TkvEditorKind::None, .InGrid = false},
    {.FieldName = "Bew_Monat", .DataType = ftDate, .Editor = TkvEditorKind::None, .InGrid = false},
    {.FieldName = "N_ZZ", .Caption = "ZZ", .DataType = ftInteger, .Key = true},
    {.FieldName = "N_KZ", .Caption = "KZ", .DataType = ftInteger, .Key = true},
    {.FieldName = "AART", .DataType = ftLargeint, .Editor = TkvEditorKind::None, .InGrid = false},
    {.FieldName = "FREIGABE", .DataType = ftDate, .Editor = TkvEditorKind::None, .InGrid = false},
    {.FieldName = "FREIGABE_DEL", .DataType = ftInteger, .Editor = TkvEditorKind::None, .InGrid = false},
    {.FieldName = "LFreigabe", .DataType = ftDate, .Editor = TkvEditorKind::None, .InGrid = false},
};

// Serves the entry page, the grid and the query's fields alike. The two counts are not marked as
// required here because that depends on the stop; the BeforePost handler adds it.
const kvui::TkvFieldTable TfmErfFProben::ProbenFields = {
    {.FieldName = "PDATUM", .Caption = "P-Datum", .DataType = ftDate, .Editor = TkvEditorKind::Date, .Width = 90, .Required = true, .DisplayFormat = "dd.mm.yy"},
    {.FieldName = "UDATUM", .Caption = "U-Datum", .DataType = ftDate, .Editor = TkvEditorKind::Date, .Width = 90, .Required = true, .DisplayFormat = "dd.mm.yy"},
    {.FieldName = "ZELLEN", .Caption = "Zellzahl", .DataType = ftInteger, .Editor = TkvEditorKind::Number, .Width = 80},
    {.FieldName = "KEIME", .Caption = "Keimzahl", .DataType = ftInteger, .Editor = TkvEditorKind::Number, .Width = 80},
};

namespace {

QString fpKurzDatum(const QDate &d) { return d.toString(QStringLiteral("dd.MM.yy")); }

// Keeps an empty count apart from a count of 0.
std::optional<qint64> fpOptValue(const TField *f)
{
    return f->IsNull() ? std::nullopt : std::optional<qint64>(f->AsLargeInt());
}

} // namespace

TfmErfFProben::TfmErfFProben(kv::fb::Database &db, QWidget *owner) : TfmLeer(owner), Db(db), Tr(db, this, QStringLiteral("Tr"))
{
    setWindowTitle(QStringLiteral("Freigabeproben"));
    kvui::CreateFields(AuswFields, memAusw);
    kvui::CreateFields(ProbenFields, memFProbe_Add);

    sbMemAusw.SetDatabase(&Db, &Tr);
    sbMemAusw.SetDataSet(&memAusw);
    AddAdresse(sbMemAusw, QStringLiteral("MOLKEREI"), TKVAdresse::adMolkerei);
    AddAdresse(sbMemAusw, QStringLiteral("ID"), TKVAdresse::adLieferant);
    // the stop's levels as "short - long"
    hvsFIBSearchBox_ui::AddKeyFields(sbMemAusw, AuswFields, TKVSchlAnzeige::saKurznameText);

    edMolkerei = hvsFIBSearchBox_ui::CreateEdit(*sbMemAusw.ItemOf(QStringLiteral("MOLKEREI")), &dsAusw, this);
    edMolkerei->setObjectName(QStringLiteral("edMolkerei"));
    edLieferant = hvsFIBSearchBox_ui::CreateEdit(*sbMemAusw.ItemOf(QStringLiteral("ID")), &dsAusw, this);
    edLieferant->setObjectName(QStringLiteral("edLieferant"));
    edNZZ = new QLineEdit(this);
    edNZZ->setObjectName(QStringLiteral("edN_ZZ"));
    edNKZ = new QLineEdit(this);
    edNKZ->setObjectName(QStringLiteral("edN_KZ"));
    // not bound (showLevels writes their texts), yet they show these fields
    kvui::ShowsField(edNZZ, QStringLiteral("N_ZZ"));
    kvui::ShowsField(edNKZ, QStringLiteral("N_KZ"));
    // the levels are the rating's: shown, not edited here, and no stop for Tab (passing through
    // selects and scrolls a long level out of its start)
    for (QLineEdit *e : {edNZZ, edNKZ}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::ClickFocus);
        if (const TcxStyle *ro = dmDB ? dmDB->srGrid.Find(QStringLiteral("syReadOnly")) : nullptr)
            dm_DB_ui::ApplyEditStyle(e, *ro);
    }
    mAnschrift = new QPlainTextEdit(this);
    mAnschrift->setObjectName(QStringLiteral("mAnschrift"));
    mAnschrift->setReadOnly(true);
    mAnschrift->setMaximumHeight(90);
    pLiefersperre = new QLabel(this);
    pLiefersperre->setObjectName(QStringLiteral("pLiefersperre"));
    pLiefersperre->setAlignment(Qt::AlignCenter);
    pLiefersperre->setFrameShape(QFrame::StyledPanel);
    pLiefersperre->setMinimumHeight(26);
    QFont bold = pLiefersperre->font();
    bold.setBold(true);
    pLiefersperre->setFont(bold);

    actions_ = new kvui::TkvActionList(this);
    // Ties an action to its work and to the condition for enabling it. The conditions read
    // sperre_, changed_ and the dataset states, so code that changes one of these calls
    // UpdateActions afterwards.
    auto action = [this](QAction *&a, const QString &caption, std::function<void()> run, std::function<bool()> enabled) {
        a = new QAction(caption, this);
        connect(a, &QAction::triggered, this, [run = std::move(run)] { kvui::Guarded(run); });
        actions_->Add(a, std::move(enabled));
    };
    action(acAuswLieferant, QStringLiteral("Lieferant suchen"), [this] { AuswLieferant(); }, [] { return true; });
    action(acInfoLieferant, QStringLiteral("Info Lieferant"), [this] { InfoLieferant(); }, [this] { return Lieferant() > 0; });
    // A sample can be added only while a new entry is being typed beside an open list, and only as
    // long as the stop has not been released.
    action(acFProbe_Add, QStringLiteral("Hinzufügen"), [this] { FProbeAdd(); }, [this] {
        return qFProben.Active() && memFProbe_Add.Active() && memFProbe_Add.State() == dsInsert && !sperre_.Freigabe.isValid();
    });
    action(acFProbe_Del, QStringLiteral("Löschen"), [this] { FProbeDel(); }, [this] {
        return qFProben.Active() && !qFProben.IsEmpty() && !qFProben.FieldByName(QStringLiteral("ID"))->IsNull() &&
               !sperre_.Freigabe.isValid();
    });
    // Needs both an existing release and the permission flag that was loaded with the stop;
    // FreigabeDel tests the same pair again.
    action(acFreigabe_Del, QStringLiteral("Freigabe aufheben"), [this] { FreigabeDel(); },
           [this] { return sperre_.Freigabe.isValid() && sperre_.FreigabeDel; });
    // FProbeAdd also returns true when no entry is open, so the dialog then simply closes. While
    // nothing has changed this action is disabled and Abbrechen is the way out.
    action(acOK, QStringLiteral("&Ende"), [this] {
        // an entry answered "Nein" keeps the dialog open with what was typed
        if (FProbeAdd())
            SetModalResult(mrOk);
    }, [this] { return changed_; });
    action(acAbbrechen, QStringLiteral("Abbrechen"), [this] { SetModalResult(mrCancel); }, [] { return true; });
    auto button = [this](QAction *a, const char *name) {
        auto *b = new QPushButton(a->text(), this);
        b->setObjectName(QLatin1String(name));
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        connect(a, &QAction::changed, b, [a, b] { b->setEnabled(a->isEnabled()); });
        // The changed signal reports later changes only, so the state the action has now is copied
        // once by hand.
        b->setEnabled(a->isEnabled());
        return b;
    };

    // head: dairy, supplier with search and information, levels, address, stop
    auto *head = new QFormLayout;
    head->addRow(QStringLiteral("Molkerei"), edMolkerei);
    auto *supplierRow = new QHBoxLayout;
    supplierRow->addWidget(edLieferant, 1);
    // tool buttons as beside every field: Return passes over them
    auto companion = [this](QAction *a, const char *name, const QString &text) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setToolTip(a->text());
        b->setFixedWidth(28);
        connect(b, &QToolButton::clicked, a, &QAction::trigger);
        connect(a, &QAction::changed, b, [a, b] { b->setEnabled(a->isEnabled()); });
        b->setEnabled(a->isEnabled());
        return b;
    };
    QToolButton *search = companion(acAuswLieferant, "btnAuswLieferant", QStringLiteral("..."));
    QToolButton *info = companion(acInfoLieferant, "btnInfoLieferant", QStringLiteral("i"));
    supplierRow->addWidget(search);
    supplierRow->addWidget(info);
    head->addRow(QStringLiteral("Lieferant"), supplierRow);
    auto *levels = new QHBoxLayout;
    levels->addWidget(new QLabel(QStringLiteral("ZZ"), this));
    levels->addWidget(edNZZ, 1);
    levels->addWidget(new QLabel(QStringLiteral("KZ"), this));
    levels->addWidget(edNKZ, 1);
    head->addRow(QStringLiteral("Notifizierung"), levels);
    head->addRow(QString(), mAnschrift);

    // the samples since the stop, newest first
    qFProben.SetDatabase(&Db);
    qFProben.SetTransaction(&Tr);
    qFProben.SetSQL(QStringLiteral("SELECT ID, LIEF_MOLK, PDATUM, UDATUM, ZELLEN, KEIME, JOB FROM KV_LIEF_FPROBE "
                                   "where LIEF_MOLK=:ID and PDATUM>=:SPERRE order by PDATUM desc"));
    // The query is closed and reopened for every membership and after saved or deleted samples, so
    // captions and formats are applied at each opening.
    qFProben.AfterOpen = [](TDataSet &ds) { kvui::ApplyToFields(ProbenFields, ds); };
    vFProben = new kvui::TkvGrid(this);
    vFProben->setObjectName(QStringLiteral("vFProben"));
    vFProben->SetReadOnly(true);
    vFProben->SetDataSource(&dsFProben);
    vFProben->SetColumns(kvui::GridColumns(ProbenFields));
    // dates and counts are shown whole, whatever the designed widths
    auto *sizing = new TcxGridDesignHelper(vFProben);
    sizing->SetView(vFProben);
    sizing->SetRuntimeSizing(TcxhvsRuntimeSize::rsAuto);

    // entry page and revoke page
    pcFreigabe = new kvui::TkvPageControl(this);
    pcFreigabe->setObjectName(QStringLiteral("pcFreigabe"));
    tsFreigabeprobe = new QWidget;
    tsFreigabeprobe->setObjectName(QStringLiteral("tsFreigabeprobe"));
    ProbeRows = kvui::BuildEditorRows(ProbenFields, &dsFProbe_Add, tsFreigabeprobe);
    for (QWidget *e : ProbeRows.Editors())
        e->setObjectName(QStringLiteral("ed") + e->property("DataField").toString());
    // Both dates are required for every sample and are marked once here. The marks of the two
    // counts follow the stop and are set by ShowSperre and taken back by Reset.
    for (const char *f : {"PDATUM", "UDATUM"})
        SetRequiredStyle(QLatin1String(f), true);
    auto *entry = new QHBoxLayout(tsFreigabeprobe);
    entry->addLayout(ProbeRows.Layout, 1);
    auto *entryButtons = new QVBoxLayout;
    entryButtons->addWidget(button(acFProbe_Add, "btnFProbe_Add"));
    entryButtons->addWidget(button(acFProbe_Del, "btnFProbe_Del"));
    entryButtons->addStretch(1);
    entry->addLayout(entryButtons);
    // The entry page must be added first and the revoke page second: ShowSperre addresses them as
    // tabs 0 and 1.
    pcFreigabe->addTab(tsFreigabeprobe, QStringLiteral("Freigabeprobe"));
    tsFreigabe_aufheben = new QWidget;
    tsFreigabe_aufheben->setObjectName(QStringLiteral("tsFreigabe_aufheben"));
    auto *revoke = new QVBoxLayout(tsFreigabe_aufheben);
    revoke->addWidget(new QLabel(QStringLiteral("Die Liefersperre ist aufgehoben. Die Freigabe kann aufgehoben werden, solange\n"
                                                "keine Bewertung nach dem Folgemonat der Freigabe besteht."), tsFreigabe_aufheben));
    auto *revokeRow = new QHBoxLayout;
    revokeRow->addWidget(button(acFreigabe_Del, "btnFreigabe_Del"));
    revokeRow->addStretch(1);
    revoke->addLayout(revokeRow);
    revoke->addStretch(1);
    pcFreigabe->addTab(tsFreigabe_aufheben, QStringLiteral("Freigabe aufheben"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton *ok = button(acOK, "btnOK");
    ok->setToolTip(QStringLiteral("Speichern & Schließen"));
    buttons->addWidget(ok);
    buttons->addWidget(button(acAbbrechen, "btnAbbrechen"));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(pLiefersperre);
    layout->addWidget(vFProben, 1);
    layout->addWidget(pcFreigabe);
    layout->addLayout(buttons);
    resize(520, 560);

    // Every way of choosing a membership ends in these two handlers, whether typed, searched or
    // set by SetLieferant. They are attached before the first record is appended below.
    memAusw.FieldByName(QStringLiteral("ID"))->OnChange = [this](TField &) { ValidateLieferant(); };
    memAusw.FieldByName(QStringLiteral("MOLKEREI"))->OnChange = [this](TField &) { ValidateMolkerei(); };
    // an entry is begun only beside the listed samples
    memFProbe_Add.BeforeInsert = [this](TDataSet &) {
        if (!qFProben.Active())
            throw kv::EAbort();
    };
    memFProbe_Add.BeforeEdit = memFProbe_Add.BeforeInsert;
    memFProbe_Add.AfterInsert = [this](TDataSet &) {
        // Beginning an entry already counts as a change: it enables Ende and is passed on to the
        // close query.
        changed_ = true;
        UpdateActions();
    };
    memFProbe_Add.AfterEdit = memFProbe_Add.AfterInsert;
    memFProbe_Add.BeforePost = [this](TDataSet &ds) {
        // Works on a copy, so the shared static table keeps its own flags. A stop for cells alone
        // makes ZELLEN required and lets KEIME stay empty; a stop for both requires both. A failed
        // check throws and thereby prevents the post.
        kvui::TkvFieldTable required = ProbenFields;
        for (kvui::TkvFieldDef &d : required)
            if ((d.FieldName == QLatin1String("ZELLEN") && sperre_.HatZellen()) || (d.FieldName == QLatin1String("KEIME") && sperre_.HatKeime()))
                d.Required = true;
        kvui::CheckRequired(required, ds);
        kvTools::CheckDateFields(ds);
    };

    Reset();
    memAusw.Open();
    memAusw.Append();
    {
        // The limits are read in a transaction of their own that ends at once, so Tr is not needed
        // for them. They are loaded once and used for every sample saved in this dialog.
        kv::fb::Transaction read(Db, QStringLiteral("fmErfFProben"), QStringLiteral("FormCreate.read"));
        gw_ = kvFreigabe::LoadGrenzwerte(read);
        read.commit();
    }
    UpdateActions();
}

TfmErfFProben::~TfmErfFProben()
{
    // The grid lets go of its data source before the datasets close beneath it. The rollback at
    // the end drops whatever was not committed; completed saves and deletions have committed
    // themselves.
    vFProben->SetDataSource(nullptr);
    qFProben.Close();
    memFProbe_Add.Close();
    memAusw.Close();
    Tr.rollbackIfActive();
}

int TfmErfFProben::Job() const { return dmDB ? dmDB->GetAnmeldung(1) : 0; }

int TfmErfFProben::Lieferant() const
{
    const TField *f = memAusw.FieldByName(QStringLiteral("ID"));
    return f->IsNull() ? 0 : f->AsInteger();
}

// Writing the field fires its change handler, so this call also loads the stop, shows it and opens
// the samples. Zero or a negative number clears the selection. CheckSperre may have posted the
// record, hence the return to edit mode first.
void TfmErfFProben::SetLieferant(int membership)
{
    if (!IsEditState(memAusw.State()))
        memAusw.Edit();
    TField *f = memAusw.FieldByName(QStringLiteral("ID"));
    if (membership > 0)
        f->SetAsInteger(membership);
    else
        f->Clear();
}

// Fills the entry from values; an invalid date or a missing count clears its field. FProbeAdd uses
// it to bring back an entry whose saving was declined.
void TfmErfFProben::SetEntry(const QDate &pdatum, const QDate &udatum, std::optional<qint64> zellen, std::optional<qint64> keime)
{
    if (!IsEditState(memFProbe_Add.State()))
        memFProbe_Add.Edit();
    auto set = [this](const char *name, const QVariant &v) {
        TField *f = memFProbe_Add.FieldByName(QLatin1String(name));
        if (v.isValid())
            f->SetValue(v);
        else
            f->Clear();
    };
    set("PDATUM", pdatum.isValid() ? QVariant(pdatum) : QVariant());
    set("UDATUM", udatum.isValid() ? QVariant(udatum) : QVariant());
    set("ZELLEN", zellen ? QVariant(*zellen) : QVariant());
    set("KEIME", keime ? QVariant(*keime) : QVariant());
    UpdateActions();
}

void TfmErfFProben::UpdateActions() { actions_->UpdateActions(); }

// Changes the look only; whether a value is really demanded is decided in the BeforePost handler,
// and the two have to agree. The editor is first set back to the default look, so a call with
// false removes an earlier mark.
void TfmErfFProben::SetRequiredStyle(const QString &field, bool required)
{
    QWidget *e = ProbeRows.Editor(field);
    if (!e)
        return;
    e->setPalette(QPalette());
    e->setFont(QFont());
    if (required && dmDB)
        if (const TcxStyle *s = dmDB->srGrid.Find(QStringLiteral("syPflichtfeld")))
            dm_DB_ui::ApplyEditStyle(e, *s);
    if (auto *label = qobject_cast<QLabel *>(ProbeRows.Layout->labelForField(e))) {
        QFont f = label->font();
        f.setBold(required);
        label->setFont(f);
    }
}

// Takes the previous membership's stop off the screen and closes its samples. With the list
// closed, adding and deleting are disabled and BeforeInsert refuses an entry. It leaves sperre_
// and memAusw alone; callers reset those where needed.
void TfmErfFProben::Reset()
{
    memFProbe_Add.Close();
    qFProben.Close();
    pLiefersperre->clear();
    edNZZ->clear();
    edNKZ->clear();
    pcFreigabe->setVisible(false);
    SetRequiredStyle(QStringLiteral("ZELLEN"), false);
    SetRequiredStyle(QStringLiteral("KEIME"), false);
}

void TfmErfFProben::ValidateMolkerei()
{
    const TField *f = memAusw.FieldByName(QStringLiteral("MOLKEREI"));
    const int m = f->IsNull() ? 0 : f->AsInteger();
    // The search box remembers the dairy last applied, so a write of the same value ends here.
    if (m == sbMemAusw.Molkerei())
        return;
    // another dairy chosen by the user leaves the membership of the old one behind
    if (!internal_ && sbMemAusw.Molkerei() != 0 && Lieferant() != 0) {
        // Clearing ID under internal_ keeps ValidateLieferant out, so the stop and the display are
        // reset here instead. This happens only on a switch: going from dairy 12 to 15 drops the
        // chosen supplier, while a first choice of 12 finds no dairy before it and clears nothing.
        QScopedValueRollback<bool> guard(internal_, true);
        memAusw.FieldByName(QStringLiteral("ID"))->Clear();
        memAusw.FieldByName(QStringLiteral("Sperre"))->Clear();
        sperre_ = {};
        Reset();
    }
    sbMemAusw.SetMolkerei(m);
    UpdateActions();
}

// Loads and shows everything that belongs to the chosen membership. The order matters: the old
// display goes first, then the stop is loaded and mirrored into memAusw, then shown from there,
// and last it is checked whether samples may be entered.
void TfmErfFProben::ValidateLieferant()
{
    if (internal_ || loading_)
        return;
    Reset();
    const int id = Lieferant();
    sperre_ = {};
    if (id > 0) {
        sperre_ = kvFreigabe::Load(Tr, id);
        // The writes below include MOLKEREI; without the flag, its handler would take a supplier
        // of another dairy for a switch by the user and clear the very ID being loaded.
        QScopedValueRollback<bool> guard(internal_, true);
        // Absent values clear their field, so nothing of the membership before remains.
        auto set = [this](const char *name, const QVariant &v) {
            TField *f = memAusw.FieldByName(QLatin1String(name));
            if (v.isValid() && !v.isNull())
                f->SetValue(v);
            else
                f->Clear();
        };
        auto date = [](const QDate &d) { return d.isValid() ? QVariant(d) : QVariant(); };
        auto opt = [](const std::optional<int> &v) { return v ? QVariant(*v) : QVariant(); };
        // A supplier chosen without a dairy brings its own along.
        if (sperre_.Molkerei != 0)
            set("MOLKEREI", sperre_.Molkerei);
        set("ID_SPERRE", sperre_.Id ? QVariant(sperre_.Id) : QVariant());
        set("Sperre", date(sperre_.Sperre));
        set("Bew_Monat", date(sperre_.BewMonat));
        set("N_ZZ", opt(sperre_.NZZ));
        set("N_KZ", opt(sperre_.NKZ));
        set("AART", sperre_.Id ? QVariant(sperre_.AArt) : QVariant());
        set("FREIGABE", date(sperre_.Freigabe));
        set("FREIGABE_DEL", sperre_.Id ? QVariant(sperre_.FreigabeDel ? 1 : 0) : QVariant());
        set("LFreigabe", date(sperre_.LFreigabe));
    } else {
        // no levels shown from the membership before
        QScopedValueRollback<bool> guard(internal_, true);
        memAusw.FieldByName(QStringLiteral("N_ZZ"))->Clear();
        memAusw.FieldByName(QStringLiteral("N_KZ"))->Clear();
    }
    ShowSperre();
    // current_ is the membership whose address is on display. Reselecting the same one reloads its
    // stop but not the address; id 0 empties the box.
    if (id != current_) {
        current_ = id;
        QStringList lines;
        if (id > 0)
            kvTools::LoadAdressBlock(Tr, id, 1, lines);
        mAnschrift->setPlainText(lines.join(QLatin1Char('\n')));
    }
    // Comes after the display because it raises an error for a supplier without a stop; by then
    // levels and address are already visible.
    if (id > 0)
        kvui::Guarded([this] { CheckSperre(); });
    UpdateActions();
}

void TfmErfFProben::showLevels()
{
    for (auto [e, field] : {std::pair{edNZZ, "N_ZZ"}, std::pair{edNKZ, "N_KZ"}}) {
        e->setText(memAusw.FieldByName(QLatin1String(field))->DisplayText());
        // Setting the text leaves the cursor at its end, which would scroll a long level out of
        // its start.
        e->setCursorPosition(0);
    }
}

void TfmErfFProben::ShowSperre()
{
    showLevels();
    if (!sperre_.Sperre.isValid()) {
        pLiefersperre->clear();
        pcFreigabe->setVisible(false);
        return;
    }
    QStringList kinds;
    if (sperre_.HatZellen())
        kinds << QStringLiteral("ZZ");
    if (sperre_.HatKeime())
        kinds << QStringLiteral("KZ");
    // With both kinds stopped from 1 March 2024 and released on 15 April, the line reads "-
    // Liefersperre ZZ/KZ ab 01.03.24 / Freigabe 15.04.24 -"; without a release it ends as "ab
    // 01.03.24 -".
    const QString release = sperre_.Freigabe.isValid() ? QStringLiteral("/ Freigabe %1 -").arg(fpKurzDatum(sperre_.Freigabe)) : QStringLiteral("-");
    pLiefersperre->setText(QStringLiteral("- Liefersperre %1 ab %2 %3").arg(kinds.join(QLatin1Char('/')), fpKurzDatum(sperre_.Sperre), release));
    // Exactly one page shows: the entry page while the stop is in force, the revoke page once it
    // has been released.
    pcFreigabe->setTabVisible(0, !sperre_.Freigabe.isValid());
    pcFreigabe->setTabVisible(1, sperre_.Freigabe.isValid());
    pcFreigabe->setCurrentIndex(sperre_.Freigabe.isValid() ? 1 : 0);
    SetRequiredStyle(QStringLiteral("ZELLEN"), sperre_.HatZellen());
    SetRequiredStyle(QStringLiteral("KEIME"), sperre_.HatKeime());
    pcFreigabe->setVisible(true);
}

// What the selected membership allows: an entry beside its samples, or a message.
void TfmErfFProben::CheckSperre()
{
    // While loading_ is set ValidateLieferant returns at once, so nothing done to memAusw below
    // can load the membership a second time.
    QScopedValueRollback<bool> guard(loading_, true);
    if (!sperre_.Sperre.isValid())
        RaiseInputError(QStringLiteral("Der Lieferant ist nicht gesperrt!"));
    // A released stop is only reported, not refused: the samples are still listed, while the
    // actions and the hidden entry page keep new ones out.
    if (sperre_.Freigabe.isValid())
        HVS_Str::ShowInfo(QStringLiteral("Der Lieferant ist nicht mehr gesperrt."));
    if (IsEditState(memAusw.State()))
        memAusw.Post();
    OpenFProben();
}

// Needs a valid stop date in sperre_, the lower limit of the list: samples taken on that day are
// included, earlier ones are not. The list opens before the entry because BeforeInsert aborts
// while it is closed.
void TfmErfFProben::OpenFProben()
{
    qFProben.Close();
    qFProben.Params().ParamByName(QStringLiteral("ID")).SetAsInteger(Lieferant());
    qFProben.Params().ParamByName(QStringLiteral("SPERRE")).SetAsDate(sperre_.Sperre);
    qFProben.Open();
    OpenEntry();
}

void TfmErfFProben::OpenEntry()
{
    // Cancels instead of posting, so a half-typed entry is dropped and does not run into the
    // required checks. Closing and opening then leaves an empty dataset.
    if (IsEditState(memFProbe_Add.State()))
        memFProbe_Add.Cancel();
    memFProbe_Add.Close();
    memFProbe_Add.Open();
    UpdateActions();
}

// memAusw empty again, the stop forgotten.
void TfmErfFProben::ReopenAusw()
{
    // Under internal_ the handlers neither load a membership nor clear one. The search box's
    // dairy, current_ and the address are therefore reset by hand; a dairy left in the search box
    // would make the next choice look like a switch or like no change.
    QScopedValueRollback<bool> guard(internal_, true);
    Reset();
    sperre_ = {};
    memAusw.Close();
    memAusw.Open();
    memAusw.Append();
    sbMemAusw.SetMolkerei(0);
    current_ = 0;
    mAnschrift->clear();
}

// Rates one membership for the month containing the given date. It runs after the caller's commit,
// so an error here leaves the saved change in place; the message therefore opens with what was
// saved and names the month that must be rated again.
void TfmErfFProben::Bewerten(int dairy, int membership, const QDate &month, bool force, const QString &saved)
{
    try {
        // The date is cut to the first of its month, so 17.05.2024 is rated as 01.05.2024.
        dm_Bew::RunBewertung(Db, Job(), dairy, membership, 1, QDate(month.year(), month.month(), 1), nullptr, force,
                             dmDB ? dmDB->Today() : QDate::currentDate());
    } catch (const kv::EAbort &) {
        // A cancel passes on unchanged, so it is not reported as a failed rating.
        throw;
    } catch (const std::exception &e) {
        const QString why = dynamic_cast<const kv::Exception *>(&e) ? static_cast<const kv::Exception &>(e).message()
                                                                   : QString::fromLocal8Bit(e.what());
        throw kv::Exception(QStringLiteral("%1 Die Bewertung für %2 ist fehlgeschlagen und muss wiederholt werden:\n%3")
                                .arg(saved, kvFreigabe::MonatText(month), why));
    }
}

// Saves the open entry, and rates the month if the sample releases the stop. True means that
// nothing is left open, including when there was no entry at all; false means that the save was
// declined. Errors leave as exceptions.
bool TfmErfFProben::FProbeAdd()
{
    if (!memFProbe_Add.Active() || !qFProben.Active())
        return true;
    if (!IsEditState(memFProbe_Add.State()))
        return true;
    memFProbe_Add.Post(); // the checks keep a refused entry
    // The values are copied out before the guard below is armed, because the guard empties the
    // dataset. A Post refused by the checks throws before this point, so the guard never runs and
    // the typed entry stays.
    kvFreigabe::TProbe p;
    p.PDatum = memFProbe_Add.FieldByName(QStringLiteral("PDATUM"))->AsDate();
    p.UDatum = memFProbe_Add.FieldByName(QStringLiteral("UDATUM"))->AsDate();
    p.Zellen = fpOptValue(memFProbe_Add.FieldByName(QStringLiteral("ZELLEN")));
    p.Keime = fpOptValue(memFProbe_Add.FieldByName(QStringLiteral("KEIME")));
    // the entry is emptied at the end, but one answered "Nein" comes back as typed: nothing is
    // dropped without asking
    bool declined = false;
    const auto done = qScopeGuard([this, &declined, p] {
        // After a release ReopenAusw has closed the entry, and it must not be opened again for a
        // supplier that is no longer selected.
        if (!memFProbe_Add.Active())
            return;
        OpenEntry();
        if (declined) {
            try {
                SetEntry(p.PDatum, p.UDatum, p.Zellen, p.Keime);
            } catch (...) {
                // an error of its own would hide the one that refused the entry
            }
        }
    });
    kvFreigabe::TFragen fragen;
    fragen.SperreKorrigieren = [](const QString &q) { return HVS_Str::YesNoQuestion(q, true); };
    fragen.TrotzdemSpeichern = [](const QString &q) { return HVS_Str::YesNoQuestion(q, false); };
    const int id = Lieferant();
    const kvFreigabe::TErgebnis r = kvFreigabe::Speichern(Tr, id, sperre_, gw_, p, Job(), fragen);
    if (!r.Gespeichert) {
        declined = true;
        return false;
    }
    // sperre_ already carries the moved start; the field copy is brought in line with it.
    // ShowSperre and OpenFProben below use the new date for the text and for the list.
    if (r.SperreVerschoben) {
        QScopedValueRollback<bool> guard(internal_, true);
        if (!IsEditState(memAusw.State()))
            memAusw.Edit();
        memAusw.FieldByName(QStringLiteral("Sperre"))->SetAsDate(sperre_.Sperre);
        memAusw.Post();
    }
    // Committed before the rating, so sample and release survive if that fails. Retaining keeps Tr
    // usable for the reloads that follow.
    Tr.commitRetaining();
    changed_ = false;
    // The stop is still in force: the list is read again with the new sample and the dialog is
    // ready for the next one.
    if (!r.Freigegeben) {
        ShowSperre();
        OpenFProben();
        return true;
    }
    // ReopenAusw empties sperre_, so the dairy has to be taken out before.
    const int dairy = sperre_.Molkerei;
    ReopenAusw();
    // As a guard this also runs when the rating throws; the dialog is then still ready for the
    // next choice. The success message below appears only after a completed rating.
    const auto focus = qScopeGuard([this] {
        edMolkerei->setFocus();
        UpdateActions();
    });
    Bewerten(dairy, id, p.PDatum, true, QStringLiteral("Die Freigabe vom %1 ist gespeichert.").arg(fpKurzDatum(p.PDatum)));
    HVS_Str::ShowInfo(QStringLiteral("Für den Lieferant wurde die Liefersperre aufgehoben."));
    return true;
}

void TfmErfFProben::FProbeDel()
{
    if (!qFProben.Active() || qFProben.IsEmpty())
        return;
    const int id = qFProben.FieldByName(QStringLiteral("ID"))->AsInteger();
    ConfirmOrAbort(QStringLiteral("Freigabeprobe löschen?"));
    // Set until the commit has gone through: if the deletion fails, the dialog counts as changed
    // and the close query is told so.
    changed_ = true;
    kvFreigabe::Loeschen(Tr, id);
    Tr.commitRetaining();
    changed_ = false;
    OpenFProben();
}

// Takes back a release, commits that and then rates the month of the release again, since the stop
// applies to it once more. The test repeats the action's condition for calls that do not come
// through the button.
void TfmErfFProben::FreigabeDel()
{
    if (!sperre_.Freigabe.isValid() || !sperre_.FreigabeDel)
        return;
    ConfirmOrAbort(QStringLiteral("Freigabe und Freigabeprobe wirklich löschen?"));
    const int id = Lieferant();
    // Noted before Aufheben is given sperre_, because the rating below still needs the date of the
    // release being removed.
    const QDate month = sperre_.Freigabe;
    kvFreigabe::Aufheben(Tr, id, sperre_, Job());
    Tr.commitRetaining();
    changed_ = false;
    // the membership shown again, with its stop reloaded, also when the rating fails
    const auto reselect = qScopeGuard([this, id] {
        // Emptying the selection first makes the following SetLieferant a real change, even though
        // the same membership returns, so its handler reloads the stop and the samples.
        ReopenAusw();
        SetLieferant(id);
        edMolkerei->setFocus();
        UpdateActions();
    });
    Bewerten(sperre_.Molkerei, id, month, false, QStringLiteral("Die Freigabe ist aufgehoben."));
}

void TfmErfFProben::AuswLieferant()
{
    const int id = int(kvWindowMessages::Call(kvWindowMessages::TEntry::AuswLieferant, 0, 0));
    // Zero or less means that no supplier was chosen; the present selection then stays.
    if (id <= 0)
        return;
    SetLieferant(id);
    edLieferant->nextInFocusChain()->setFocus();
}

void TfmErfFProben::InfoLieferant()
{
    if (Lieferant() <= 0)
        return;
    // Posted to the main form instead of called, so this dialog does not wait for the information.
    // The date travels as the day number of today.
    kvui::PostMessage(kvui::MainForm(), kvWindowMessages::WM_INFO_LIEFERANT, Lieferant(),
                      qintptr(kv::TDateTime::fromDate(QDate::currentDate()).days()));
}

void TfmErfFProben::DoCloseQuery(bool &canClose)
{
    // The shared close query gets the dialog's result, the transaction and changed_, and decides
    // through canClose whether the dialog may go.
    hvs_tools::TransactionCloseQuery(ModalResult(), Tr, changed_, canClose);
}

namespace fm_ErfFProben {

// Opens the dialog modally, with the given membership if it is above 0 and otherwise with an empty
// selection. The result is 0 in either case and tells nothing about what was saved. The form is
// the timer's context, so the delayed selection is dropped if the form is destroyed before it
// fires.
int Execute(int membership)
{
    hvs_tools::ShowModalAndFree<TfmErfFProben>(
        [&](TfmErfFProben &f) {
            // selected once the dialog shows, so that what the selection reports stands over it
            if (membership > 0)
                QTimer::singleShot(0, &f, [&f, membership] { kvui::Guarded([&] { f.SetLieferant(membership); }); });
        },
        dmDB->db, nullptr);
    return 0;
}

} // namespace fm_ErfFProben
