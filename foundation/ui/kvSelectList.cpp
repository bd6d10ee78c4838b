#include "foundation/ui/kvSelectList.h"

#include "foundation/Hvs_ini.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_grid.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TkvSelectList::TkvSelectList(kv::fb::Database &db, const QString &sql, const kvui::TkvFieldTable &fields,
                             const QString &keyField, QWidget *owner)
    : TfmLeer(owner), Tr(db, kv::fb::TransactionParams::readOnlyCommitted()), db_(db), sql_(sql), fields_(fields),
      keyField_(keyField)
{
    for (const kvui::TkvFieldDef &s : fields_)
        if (s.Search && searchField_.isEmpty())
            searchField_ = s.FieldName;

    edSuche = new QLineEdit(this);
    edSuche->setObjectName(QStringLiteral("edSuche"));
    auto *lSuche = new QLabel(QStringLiteral("&Suche:"), this);
    lSuche->setBuddy(edSuche);
    connect(edSuche, &QLineEdit::textEdited, this, kvui::Slot([this](const QString &text) { Search(text); }));
    if (searchField_.isEmpty()) {
        edSuche->hide();
        lSuche->hide();
    }

    Grid = new kvui::TkvGrid(this);
    Grid->SetReadOnly(true);
    // nothing is typed in a list: Return chooses the row with the default button
    Grid->EnterAsTab = false;
    Grid->SetDataSource(&Source);
    Grid->SetColumns(kvui::GridColumns(fields_));

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnAbbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, kvui::Slot([this] { Accept(); }));
    BindModalResult(btnAbbrechen, mrCancel);
    for (QTableView *v : {Grid->View(), Grid->FixedView()}) {
        connect(v, &QTableView::doubleClicked, this, kvui::Slot([this] {
                    if (btnOK->isEnabled())
                        Accept();
                }));
        connect(v->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TkvSelectList::currentRowChanged);
    }
    connect(Grid, &kvui::TkvGrid::currentCellChanged, this, &TkvSelectList::currentRowChanged);

    auto *search = new QHBoxLayout;
    search->addWidget(lSuche);
    search->addWidget(edSuche, 1);
    buttons_ = new QHBoxLayout;
    buttons_->addStretch();
    buttons_->addWidget(btnOK);
    buttons_->addWidget(btnAbbrechen);
    lay_ = new QVBoxLayout(this);
    lay_->addLayout(search);
    lay_->addWidget(Grid, 1);
    lay_->addLayout(buttons_);
    resize(480, 360);
}

TkvSelectList::TkvSelectList(kv::fb::Database &db, std::unique_ptr<TDataSet> query, const kvui::TkvFieldTable &fields,
                             const QString &keyField, QWidget *owner)
    : TkvSelectList(db, QString(), fields, keyField, owner)
{
    query_ = std::move(query);
}

void TkvSelectList::Accept() { SetModalResult(mrOk); }

void TkvSelectList::AddHeader(QLayout *row) { lay_->insertLayout(headers_++, row); }

void TkvSelectList::AddHeader(QWidget *widget) { lay_->insertWidget(headers_++, widget); }

void TkvSelectList::AddBelowGrid(QWidget *widget) { lay_->insertWidget(lay_->indexOf(buttons_), widget); }

void TkvSelectList::SetGridArea(QWidget *area) { delete lay_->replaceWidget(Grid, area); }

void TkvSelectList::AddButtonLeft(QPushButton *button)
{
    // the left end holds side commands (deleting): focused or not, Return never runs them
    button->setAutoDefault(false);
    button->setDefault(false);
    buttons_->insertWidget(leftButtons_++, button);
}

void TkvSelectList::AddButton(QPushButton *button) { buttons_->insertWidget(buttons_->indexOf(btnOK), button); }

TkvSelectList::~TkvSelectList()
{
    Source.SetDataSet(nullptr);
    query_.reset();
    Tr.rollbackIfActive();
}

TDataSet &TkvSelectList::Query() const
{
    if (!query_)
        throw kv::Exception(QStringLiteral("Auswahlliste ohne Abfrage"));
    return *query_;
}

QString TkvSelectList::LayoutSection() const
{
    return QString::fromLatin1(metaObject()->className()) + QStringLiteral("_Grid");
}

void TkvSelectList::Refresh()
{
    if (!query_)
        query_ = CreateQuery();
    if (!shown_) {
        shown_ = true;
        query_->Open();
        kvui::ApplyToFields(fields_, *query_);
        Source.SetDataSet(query_.get());
        Grid->SetColumns(kvui::GridColumns(fields_));
        QString layout = Hvs_ini::IniFile().ReadString(LayoutSection(), QStringLiteral("Layout"), QString());
        if (!layout.isEmpty())
            Grid->RestoreLayout(layout.replace(QLatin1Char('|'), QLatin1Char('\n')));
    } else {
        query_->Close();
        query_->Open();
        kvui::ApplyToFields(fields_, *query_);
    }
    Tr.commitIfActive();
    query_->First();
}

bool TkvSelectList::Search(const QString &text)
{
    if (!shown_ || searchField_.isEmpty() || text.isEmpty())
        return false;
    return query_->Locate(searchField_, text, loCaseInsensitive | loPartialKey);
}

std::optional<qint64> TkvSelectList::CurrentId() const
{
    if (!query_ || !query_->Active() || query_->IsEmpty())
        return std::nullopt;
    TField *key = query_->FindField(keyField_);
    if (!key || key->IsNull())
        return std::nullopt;
    return key->AsLargeInt();
}

void TkvSelectList::DoClose()
{
    TfmLeer::DoClose();
    // the layout is one line per column; the settings file keeps it on one line
    if (shown_)
        Hvs_ini::IniFile().WriteString(LayoutSection(), QStringLiteral("Layout"),
                                        Grid->SaveLayout().replace(QLatin1Char('\n'), QLatin1Char('|')));
}
