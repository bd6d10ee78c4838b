/*
 * Runs a wizard that picks a level, an address, a month and a set of lists, then prints, mails or
 * faxes each list to its subscribers. The choices collect in the one record of memAusw and in the
 * address combo; leaving the address page posts that record and fills the list page, and leaving
 * the list page stores the ticked ids in chosen_. Print hands these to Run, which reads the rows
 * of KV_LISTE_SDRUCK in one select and calls the print routine of each row's list. Run returns
 * lines of text, and if there are error lines the wizard ends on its error page. The helper
 * functions share the level numbers 2 and 4, which also choose the address table.
 */
#include "printing/lists/ui/fm_LstSammeldruck.h"

#include "database/data/kvMessages.h"
#include "database/dm/dm_DB.h"
#include "database/product/kvTools.h"
#include "foundation/hvs_dbtools_wait.h"
#include "foundation/ui/hvsWizard.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "platform/core/kv_format.h"
#include "platform/fb/kv_fb_statement.h"
#include "printing/lists/dm_Liste.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTime>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace fb = kv::fb;

namespace fm_LstSammeldruck {

QString LevelTable(int level) { return level == 4 ? QStringLiteral("KV_INFOEMPF") : QStringLiteral("KV_MOLKEREI"); }

// An address above 0 limits the select to that one; with 0 the EXISTS keeps the subscriptions
// whose ADRESSE is found in the level's table. Lists 3 and 7 at level 2 with address 0 give
// "A.LISTE in (3,7) and EXISTS(select E.ID from KV_MOLKEREI E ...)". The caller must pass at least
// one list, since "in ()" is not valid SQL.
QString SDruckSQL(int level, const QList<int> &lists, int address, bool byList)
{
    QStringList ids;
    for (int id : lists)
        ids << QString::number(id);
    const QString table = LevelTable(level);
    const QString where = address > 0 ? QStringLiteral("A.ADRESSE=%1").arg(address)
                                      : QStringLiteral("EXISTS(select E.ID from %1 E where A.ADRESSE=E.ID)").arg(table);
    // Decides the order of the printouts: all recipients of one list together, or all lists of one
    // recipient together.
    const QString order = byList ? QStringLiteral("D.Name, C.Nummer") : QStringLiteral("C.NUMMER, D.Name");
    // The four texts go into one arg() call, which replaces the markers in a single pass, so
    // nothing inside an inserted text is taken for a marker. Run reads the columns by position, so
    // their order here must match its field indexes.
    return QStringLiteral("select A.LISTE, D.NAME, C.ID, C.NUMMER, B.FAX, B.email from KV_LISTE_SDRUCK A "
                          "left join KV_ADRESSE B on A.ADRESSE=B.ID left join %1 C on A.ADRESSE=C.ID "
                          "left join KV_LISTE D on A.LISTE=D.ID where (A.LISTE in (%2)) and %3 order by %4")
        .arg(table, ids.join(QLatin1Char(',')), where, order);
}

// Reads within the caller's transaction and leaves it open; fillLists commits after its own query.
// The level matters only when address is 0, because a given id is matched directly.
QList<int> SubscribedLists(fb::Transaction &tr, int level, int address)
{
    const QString sql = address > 0
        ? QStringLiteral("select LISTE from KV_LISTE_SDRUCK where ADRESSE=%1 order by ID").arg(address)
        : QStringLiteral("SELECT distinct(A.LISTE) from KV_LISTE_SDRUCK A where EXISTS(select B.ID from %1 B where "
                         "A.ADRESSE=B.ID) group by A.Liste").arg(LevelTable(level));
    fb::Statement q(dmDB->db, tr, sql);
    q.execute();
    QList<int> ids;
    while (q.next())
        ids << q.field(0).asInteger();
    return ids;
}

// Works in two phases: all rows are read into memory first, then printed one by one. versand is 1
// for paper, 2 for e-mail and 4 for fax, as the three buttons of the print page pass it. A row
// that lacks its mail address or fax number costs only itself, while an exception from a print
// routine ends the loop.
TRunResult Run(fb::Transaction &tr, int level, const QDate &monat, const QList<int> &lists, int address, bool byList,
               int versand)
{
    // Filled by position in push_back, so the order of these members must stay in step with the
    // values listed there.
    struct Row {
        int liste, id, nummer;
        QString name, fax, email;
    };
    std::vector<Row> rows;
    {
        fb::Statement q(dmDB->db, tr, SDruckSQL(level, lists, address, byList));
        q.execute();
        while (q.next())
            rows.push_back({q.field(0).asInteger(), q.field(2).asInteger(), q.field(3).asInteger(), q.field(1).asString(),
                            q.field(4).asString(), q.field(5).asString()});
    }
    // The statement is gone with the block above and the rows are in memory, so no read
    // transaction stays open while the possibly long printing runs.
    tr.commitIfActive();
    TPrParameter base;
    base.Ausgabe = 3;
    // False for paper only; e-mail (2) and fax (4) both count as electronic.
    base.Elektronisch = versand != 1;
    base.Typ = base.AuswTyp = quint8(level);
    // The run covers a single month, so the same date serves as start and end.
    base.VonDatum = base.BisDatum = monat;
    const QString who = level == 4 ? QStringLiteral("Infoempfänger") : QStringLiteral("Molkerei");
    const QString line = who + QStringLiteral(": %s / Liste: %s");
    // With paper this holds the fax text but is not used, because the check in the loop tests only
    // 2 and 4.
    const QString missing = versand == 2 ? QStringLiteral(" (Angabe eMail fehlt)") : QStringLiteral(" (Angabe Fax-Nr. fehlt)");
    TdmListe *m = dm_Liste::GetListeModule();
    TRunResult r;
    for (const Row &row : rows) {
        const QString nr = kvTools::NummerText(row.nummer, level == 4 ? 2 : 0);
        const QString text = kv::Format(line, {nr, row.name});
        // Checked before the print routine is called, so no document is made that could not be
        // delivered. The row is reported and the loop goes on with the next one.
        if ((versand == 2 && !kvTools::IsEmail(row.email)) || (versand == 4 && row.fax.trimmed().isEmpty())) {
            r.Fehler << text + missing;
            continue;
        }
        // Each row starts from a fresh copy of the common settings, so nothing set for one
        // recipient carries over to the next.
        TPrParameter p = base;
        p.Liste = row.liste;
        p.Adresse = row.id;
        p.David.Versand = versand;
        p.David.Format = 1;
        p.David.EMail = row.email;
        p.David.Fax = row.fax;
        // Built from list name, recipient number and time of day: 14:30:05 gives the ending
        // "143005". Rows handled within the same second still differ by list or recipient.
        p.David.Name = kv::Format(QStringLiteral("%s_%s_%s"), {row.name, nr, QTime::currentTime().toString(QStringLiteral("hhmmss"))});
        const dm_Liste::TPrintRoutine routine = dm_Liste::SammeldruckRoutine(m->GetListenSchluessel(row.liste));
        try {
            dm_Liste::CallPrintRoutine(routine, p);
            // Only a row with a real print routine counts as delivered, since Sent is shown to the
            // user as what has already been provided.
            if (routine != dm_Liste::TPrintRoutine::None)
                r.Sent << text;
        } catch (const kv::EAbort &) {
            // an empty list the laboratory suppresses: only this one is skipped
        } catch (const kv::Exception &e) {
            // Printing stops at the first real failure and the remaining rows are not tried.
            // Failed makes the lines already sent appear in the report below.
            r.Fehler << text + QStringLiteral(" (") + e.message() + QLatin1Char(')');
            r.Failed = true;
            break;
        }
    }
    // Asked once after the loop, also when it ended early. It adds a line but does not set Failed,
    // so this alone does not list the rows already sent.
    if (versand == 4 && !m->NoFaxJobsPending())
        r.Fehler << dm_Liste::FaxFailureText();
    // After a stop the user has to know what already went out, because a new run would produce it
    // again. If the second of three rows throws, Fehler holds the line of row two, an empty line,
    // the heading and the line of row one; row three appears nowhere.
    if (r.Failed && !r.Sent.isEmpty())
        r.Fehler << QString() << QStringLiteral("bereits bereitgestellt:") << r.Sent;
    return r;
}

// A level of 0 or less leaves the level page in the wizard, so the user picks the level; a
// positive one hides that page.
void Execute(int level)
{
    hvs_tools::ShowModalAndFree<TfmLstSammeldruck>([&](TfmLstSammeldruck &f) { f.SetLevel(level); });
}

} // namespace fm_LstSammeldruck

// Builds the record first, then the pages, then the handlers, and fills the address list last.
// Because the handlers are attached late, the default level set here does not start a query before
// the widgets exist.
TfmLstSammeldruck::TfmLstSammeldruck(QWidget *owner) : TfmLeer(owner), Tr(dmDB->db, this, QStringLiteral("Tr"))
{
    setWindowTitle(QStringLiteral("Sammeldruck"));
    // ADRESSE has no generated editor because the combo box writes it. FAX and EMAIL are never
    // shown; they hold the chosen address's data for collectChosen to decide which buttons are
    // usable.
    Fields = {
        {.FieldName = "TYP", .Caption = "Ausw.-Ebene", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::Combo,
         .Items = {{QStringLiteral("Molkerei"), 2}, {QStringLiteral("Informationsempfänger"), 4}}},
        {.FieldName = "MONAT", .Caption = "Monat", .DataType = ftDate, .Editor = kvui::TkvEditorKind::Month, .Required = true,
         .DisplayFormat = "mm\"/\"yy"},
        {.FieldName = "ADRESSE", .Caption = "Molkerei", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None},
        {.FieldName = "ADRESSE_NR", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None, .InGrid = false},
        {.FieldName = "FAX", .DataType = ftString, .Size = 20, .Editor = kvui::TkvEditorKind::None, .InGrid = false},
        {.FieldName = "EMAIL", .DataType = ftString, .Size = 50, .Editor = kvui::TkvEditorKind::None, .InGrid = false},
    };
    kvui::CreateFields(Fields, memAusw);
    memAusw.Open();
    // The selection is a single record that stays in insert state until the address page posts it.
    memAusw.Append();
    memAusw.FieldByName("TYP")->SetAsInteger(2);
    dsAusw.SetDataSet(&memAusw);
    const kvui::TkvEditorRows rows = kvui::BuildEditorRows(Fields, &dsAusw, this);
    // the editors are placed on the pages; their generated labels stay out of sight
    auto *unplaced = new QWidget(this);
    unplaced->setLayout(rows.Layout);
    unplaced->hide();

    auto *main = new QVBoxLayout(this);
    wzSammeldruck = new ThvsWizard(this);
    main->addWidget(wzSammeldruck);

    wpAuswEben = new ThvsWizardPage(wzSammeldruck);
    {
        auto *l = new QFormLayout(wpAuswEben);
        l->addRow(QStringLiteral("Ausw.-Ebene"), rows.Editor("TYP"));
    }
    wpAdresse = new ThvsWizardPage(wzSammeldruck);
    {
        auto *l = new QFormLayout(wpAdresse);
        edAdresse = new QComboBox(wpAdresse);
        edAdresse->setObjectName(QStringLiteral("edAdresse"));
        // the pick list writes ADRESSE; named as the bound editors name theirs
        kvui::ShowsField(edAdresse, QStringLiteral("ADRESSE"));
        l->addRow(QStringLiteral("Molkerei"), edAdresse);
        l->addRow(QStringLiteral("Monat"), rows.Editor("MONAT"));
        mAnschrift = new QPlainTextEdit(wpAdresse);
        mAnschrift->setReadOnly(true);
        // the address only shows: Tab goes from the dairy to the month drawn below it
        mAnschrift->setFocusPolicy(Qt::NoFocus);
        l->addRow(QString(), mAnschrift);
        QWidget::setTabOrder(edAdresse, rows.Editor("MONAT"));
    }
    wpListen = new ThvsWizardPage(wzSammeldruck);
    {
        auto *l = new QVBoxLayout(wpListen);
        l->addWidget(new QLabel(QStringLiteral("Auswahl Listen"), wpListen));
        lvListen = new QTreeWidget(wpListen);
        lvListen->setHeaderLabels({QStringLiteral("Liste"), QStringLiteral("Bezeichnung")});
        lvListen->setRootIsDecorated(false);
        l->addWidget(lvListen);
        cbAlle = new QCheckBox(QStringLiteral("alle auswählen"), wpListen);
        cbAlle->setChecked(true);
        l->addWidget(cbAlle);
        auto *sort = new QGroupBox(QStringLiteral(" Sortierung "), wpListen);
        auto *sl = new QHBoxLayout(sort);
        rbEmpfaenger = new QRadioButton(QStringLiteral("Empfänger, Listen"), sort);
        rbListen = new QRadioButton(QStringLiteral("Listen, Empfänger"), sort);
        rbEmpfaenger->setChecked(true);
        sl->addWidget(rbEmpfaenger);
        sl->addWidget(rbListen);
        l->addWidget(sort);
        // Works in one direction only: the box sets every item, but unticking a single item leaves
        // the box as it is. fillLists reads it again for the start state of new items.
        connect(cbAlle, &QCheckBox::toggled, this, [this](bool on) {
            for (int i = 0; i < lvListen->topLevelItemCount(); ++i)
                lvListen->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
        });
    }
    wpDruck = new ThvsWizardPage(wzSammeldruck);
    {
        auto *l = new QVBoxLayout(wpDruck);
        l->addWidget(new QLabel(QStringLiteral("folgende Listen wurden ausgewählt"), wpDruck));
        mListe = new QPlainTextEdit(wpDruck);
        mListe->setReadOnly(true);
        l->addWidget(mListe);
        auto *b = new QHBoxLayout;
        btnDruck = new QPushButton(QStringLiteral("&Druck"), wpDruck);
        btnEMail = new QPushButton(QStringLiteral("&eMail"), wpDruck);
        btnFax = new QPushButton(QStringLiteral("&Fax"), wpDruck);
        for (QPushButton *p : {btnDruck, btnEMail, btnFax})
            b->addWidget(p);
        b->addStretch();
        l->addLayout(b);
        // These numbers are the versand values that Run compares with, so both places must change
        // together.
        connect(btnDruck, &QPushButton::clicked, this, [this] { Print(1); });
        connect(btnEMail, &QPushButton::clicked, this, [this] { Print(2); });
        connect(btnFax, &QPushButton::clicked, this, [this] { Print(4); });
    }
    wpFehler = new ThvsWizardPage(wzSammeldruck);
    {
        auto *l = new QVBoxLayout(wpFehler);
        l->addWidget(new QLabel(QStringLiteral("folgende Listen wurden nicht erstellt"), wpFehler));
        mFehler = new QPlainTextEdit(wpFehler);
        mFehler->setReadOnly(true);
        l->addWidget(mFehler);
        // Stays hidden until Print has something to report. Going back from it is blocked, so the
        // same run cannot be started a second time from there.
        wpFehler->SetRuntimeVisible(false);
        wpFehler->SetEnableBack(false);
    }

    // the parts by name, as the tests find them
    const std::pair<QObject *, const char *> parts[] = {
        {wzSammeldruck, "wzSammeldruck"}, {wpAuswEben, "wpAuswEben"}, {wpAdresse, "wpAdresse"}, {wpListen, "wpListen"},
        {wpDruck, "wpDruck"},             {wpFehler, "wpFehler"},     {mAnschrift, "mAnschrift"}, {lvListen, "lvListen"},
        {mListe, "mListe"},               {mFehler, "mFehler"}};
    for (const auto &[part, name] : parts)
        part->setObjectName(QString::fromLatin1(name));

    // Only a change of TYP rebuilds the address list; the check for f covers notifications that
    // come without a field.
    dsAusw.OnDataChange = [this](TDataSource &, TField *f) {
        if (f && f->FieldName().compare(QStringLiteral("TYP"), Qt::CaseInsensitive) == 0)
            levelChanged();
    };
    connect(edAdresse, &QComboBox::currentIndexChanged, this, [this] { addressChanged(); });
    // Leaving the page first validates and posts the record, so a missing month stops here, and
    // then reads the lists for the chosen address. With no list found, the page is held with a
    // message.
    wpAdresse->OnChanging = [this](QObject *, bool &allow) {
        // When the user returns without changing anything the record is already posted and in
        // browse state, where Post would have nothing to do.
        if (memAusw.State() == dsEdit || memAusw.State() == dsInsert) {
            kvui::CheckRequired(Fields, memAusw);
            memAusw.Post();
        }
        fillLists();
        hvsWizard::CheckPage(lvListen->topLevelItemCount() > 0, allow,
                             QStringLiteral("Es wurde keine Liste für den Sammeldruck angemeldet!"), edAdresse);
    };
    // The choice is collected before the check, so chosen_ and the summary on the print page match
    // the ticks when the page is left.
    wpListen->OnChanging = [this](QObject *, bool &allow) {
        collectChosen();
        hvsWizard::CheckPage(!chosen_.isEmpty(), allow, QStringLiteral("Es wurde keine Liste ausgewählt."), lvListen);
    };
    wzSammeldruck->OnLastAction = [this](QObject *) { SetModalResult(mrOk); };
    // The handlers are in place now; this first fill gives the combo its entries for the default
    // level 2.
    levelChanged();
    resize(560, 420);
}

// Ends a transaction that an exception left open between a query and its commit.
TfmLstSammeldruck::~TfmLstSammeldruck()
{
    Tr.rollbackIfActive();
}

// Whatever is not 4 counts as 2, so the rest of the class has just two cases, matching LevelTable.
int TfmLstSammeldruck::level() const { return memAusw.FieldByName("TYP")->AsInteger() == 4 ? 4 : 2; }
// The blank first entry carries 0, and an empty combo gives 0 as well; both mean all addresses of
// the level.
int TfmLstSammeldruck::address() const { return edAdresse->currentData().toInt(); }

// Fixes the level from outside and removes its page, so the user cannot change it afterwards.
void TfmLstSammeldruck::SetLevel(int level)
{
    if (level <= 0)
        return;
    // A posted record must be put into edit state before a field can be set; one still being
    // inserted can be written directly.
    if (memAusw.State() == dsBrowse)
        memAusw.Edit();
    memAusw.FieldByName("TYP")->SetAsInteger(level);
    wpAuswEben->SetRuntimeVisible(false);
    levelChanged();
}

// Rebuilds the combo for the current level and clears the address text, leaving the blank entry
// selected, which stands for all addresses.
void TfmLstSammeldruck::levelChanged()
{
    // Clearing and filling the combo changes its current index and so calls addressChanged. While
    // filling_ is set that call returns at once, and no address is queried for entries the user
    // did not pick. The scope guard resets the flag even when the query throws.
    if (filling_)
        return;
    filling_ = true;
    auto done = qScopeGuard([this] { filling_ = false; });
    mAnschrift->clear();
    edAdresse->clear();
    const int lv = level();
    if (auto *form = qobject_cast<QFormLayout *>(wpAdresse->layout()))
        if (auto *label = qobject_cast<QLabel *>(form->labelForField(edAdresse)))
            label->setText(lv == 4 ? QStringLiteral("Infoempfänger") : QStringLiteral("Molkerei"));
    // Added before the query's rows so that it becomes the current entry and "all" is the default.
    edAdresse->addItem(QString(), 0);
    fb::Statement q(dmDB->db, Tr,
                    QStringLiteral("select C.ID, C.NUMMER, B.KURZ from %1 C join KV_ADRESSE B on B.ID=C.ID where C.NUMMER>0 order by C.NUMMER")
                        .arg(fm_LstSammeldruck::LevelTable(lv)));
    q.execute();
    while (q.next())
        edAdresse->addItem(kvTools::NummerText(q.field(1).asInteger(), lv == 4 ? 2 : 0) + QStringLiteral(" - ") + q.field(2).asString(),
                           q.field(0).asInteger());
    Tr.commitIfActive();
}

// Copies the picked address into the record and shows its postal block. The fax number and mail
// address stored here later decide which buttons collectChosen enables.
void TfmLstSammeldruck::addressChanged()
{
    if (filling_)
        return;
    mAnschrift->clear();
    const int id = address();
    if (memAusw.State() == dsBrowse)
        memAusw.Edit();
    // Without a single address there is no fax number or mail address to keep; Run then checks
    // each row by itself.
    if (id <= 0) {
        memAusw.FieldByName("ADRESSE")->Clear();
        memAusw.FieldByName("FAX")->Clear();
        memAusw.FieldByName("EMAIL")->Clear();
        return;
    }
    memAusw.FieldByName("ADRESSE")->SetAsInteger(id);
    fb::Statement q(dmDB->db, Tr,
                    QStringLiteral("select A.NUMMER as ADRESSE_NR, B.FAX, B.EMAIL from %1 A left join KV_ADRESSE B on A.ID=B.ID where A.ID=:ID")
                        .arg(fm_LstSammeldruck::LevelTable(level())));
    q.param(QStringLiteral("ID")).setInteger(id);
    q.execute();
    if (q.next()) {
        memAusw.FieldByName("ADRESSE_NR")->SetAsInteger(q.field(0).asInteger());
        memAusw.FieldByName("FAX")->SetAsString(q.field(1).asString());
        memAusw.FieldByName("EMAIL")->SetAsString(q.field(2).asString());
    }
    // The cursor is finished before the address block is read in the same transaction.
    q.close();
    QStringList lines;
    kvTools::LoadAdressBlock(Tr, id, level() == 4 ? 2 : 0, lines);
    mAnschrift->setPlainText(lines.join(QLatin1Char('\n')));
    Tr.commitIfActive();
}

// A list is offered only if it passes two filters: the select takes those suited to the level, and
// the loop drops those nobody in the current selection has subscribed to.
void TfmLstSammeldruck::fillLists()
{
    lvListen->clear();
    const QList<int> subscribed = fm_LstSammeldruck::SubscribedLists(Tr, level(), address());
    fb::Statement q(dmDB->db, Tr,
                    QStringLiteral("SELECT * FROM KV_LISTE where (ART=2) and (SDruck=3) and (Typ=:TYP or (BIN_AND(AUSW_EBENE,:AuswTyp)=:AuswTyp)) order by NAME"));
    q.param(QStringLiteral("TYP")).setInteger(level());
    // The square turns the level into a single bit of AUSW_EBENE: 2 gives 4 and 4 gives 16. A list
    // with AUSW_EBENE 20 (16+4) therefore fits both levels, one with 16 only level 4, unless its
    // Typ already matches.
    q.param(QStringLiteral("AuswTyp")).setInteger(level() * level());
    q.execute();
    while (q.next()) {
        const int id = q.field(QStringLiteral("ID")).asInteger();
        if (!subscribed.contains(id))
            continue;
        auto *item = new QTreeWidgetItem(lvListen, {q.field(QStringLiteral("NAME")).asString(), q.field(QStringLiteral("TXT")).asString()});
        // The id travels with the item, so collectChosen needs no second look into the database.
        item->setData(0, Qt::UserRole, id);
        item->setCheckState(0, cbAlle->isChecked() ? Qt::Checked : Qt::Unchecked);
    }
    Tr.commitIfActive();
    lvListen->resizeColumnToContents(0);
}

// Starts from empty each time, so going back and changing ticks leaves no old ids behind. The
// order of chosen_ has no effect on the run, because SDruckSQL sorts.
void TfmLstSammeldruck::collectChosen()
{
    chosen_.clear();
    QStringList lines;
    for (int i = 0; i < lvListen->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = lvListen->topLevelItem(i);
        if (item->checkState(0) != Qt::Checked)
            continue;
        chosen_ << item->data(0, Qt::UserRole).toInt();
        lines << kv::Format(QStringLiteral("%s - %s"), {item->text(0), item->text(1)});
    }
    mListe->setPlainText(lines.join(QLatin1Char('\n')));
    // For a single address a button is disabled when its data is missing. For a whole level both
    // stay enabled, since some recipients may have the data; Run reports those that do not.
    const bool one = address() > 0;
    btnEMail->setEnabled(!one || kvTools::IsEmail(memAusw.FieldByName("EMAIL")->AsString()));
    btnFax->setEnabled(!one || kvTools::HasText(memAusw.FieldByName("FAX")->AsString()));
}

QList<int> TfmLstSammeldruck::ChosenLists() const { return chosen_; }

// Runs with the choice stored when the list page was left. Without error lines it confirms and
// closes the dialog; with any, the dialog stays open on the error page.
void TfmLstSammeldruck::Print(int versand)
{
    wpDruck->SetEnableBack(false);
    // Gives the back button free again on every way out, including the early return and an
    // exception.
    auto restore = qScopeGuard([this] { wpDruck->SetEnableBack(true); });
    fm_LstSammeldruck::TRunResult r;
    const QDate monat = memAusw.FieldByName("MONAT")->AsDate();
    hvs_dbtools::RunWithWaitForm([&] {
        r = fm_LstSammeldruck::Run(Tr, level(), monat, chosen_, address(), rbListen->isChecked(), versand);
    });
    if (!r.Fehler.isEmpty()) {
        mFehler->setPlainText(r.Fehler.join(QLatin1Char('\n')));
        // The page has to be made visible before it can become the active one; it is then the last
        // page, hence the new button caption.
        wpFehler->SetRuntimeVisible(true);
        wzSammeldruck->BtnNext()->SetLast_Caption(QStringLiteral("&Ende"));
        wzSammeldruck->SetActivePage(wpFehler);
        return;
    }
    kvMessages::ShowInfo(QStringLiteral("Listen wurden bereitgestellt."));
    SetModalResult(mrOk);
}
