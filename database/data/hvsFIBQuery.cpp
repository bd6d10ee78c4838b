/*
 * Runs one select and copies its rows into memory. InternalOpen creates the statement, the field
 * definitions are taken from its columns, and DoAfterOpen lets loadRows execute it and read the
 * rows; opening_ carries it between these steps. A new database, transaction or text closes the
 * query, and a move of the master closes and reopens it.
 */
#include "database/data/hvsFIBQuery.h"

#include <QScopeGuard>

#include "platform/data/kv_datasource.h"
#include "platform/fb/kv_fb_database.h"

TParam &TParams::ParamByName(const QString &name)
{
    if (TParam *p = FindParam(name))
        return *p;
    // Adding a parameter can move the stored ones, so a reference from an earlier call must not be
    // used after a new name is added.
    items_.push_back({name, {}});
    return items_.back();
}

TParam *TParams::FindParam(const QString &name)
{
    for (TParam &p : items_)
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

void TParams::ApplyTo(kv::fb::Statement &q) const
{
    for (const TParam &p : items_)
        if (q.hasParam(p.Name))
            hvs_FIBTools::BindValue(q.param(p.Name), p.Value);
}

ThvsFIBQuery::ThvsFIBQuery() = default;

ThvsFIBQuery::~ThvsFIBQuery()
{
    CloseForDestroy();
}

void ThvsFIBQuery::propertyChanged()
{
    DataEvent(dePropertyChange, nullptr);
    Close();
}

void ThvsFIBQuery::SetDatabase(kv::fb::Database *db)
{
    if (db == db_)
        return;
    db_ = db;
    propertyChanged();
}

void ThvsFIBQuery::SetTransaction(kv::fb::Transaction *tr)
{
    if (tr == tr_)
        return;
    tr_ = tr;
    propertyChanged();
}

void ThvsFIBQuery::SetSQL(const QString &sql)
{
    sql_ = sql;
    propertyChanged();
}

void ThvsFIBQuery::checkSettings() const
{
    if (!db_)
        throw EDatabaseError(QStringLiteral("Database leer"));
    if (!tr_)
        throw EDatabaseError(QStringLiteral("Transaktion leer"));
    if (sql_.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("SQL-Anweisung leer"));
}

void ThvsFIBQuery::InternalOpen()
{
    checkSettings();
    // Created before the base class opens, so that field definitions and rows come from the same
    // statement.
    opening_ = std::make_unique<kv::fb::Statement>(*db_, *tr_, sql_);
    TMemData::InternalOpen();
}

void ThvsFIBQuery::InternalClose()
{
    opening_.reset();
    TMemData::InternalClose();
}

std::unique_ptr<kv::fb::Statement> ThvsFIBQuery::takeStatement()
{
    // Moving empties opening_, so a statement is handed out once; a later call builds a new one
    // from the current text.
    if (opening_)
        return std::move(opening_);
    checkSettings();
    return std::make_unique<kv::fb::Statement>(*db_, *tr_, sql_);
}

void ThvsFIBQuery::InternalInitFieldDefs()
{
    if (Active())
        return;
    if (opening_) {
        // Only borrowed here: loadRows still has to execute it.
        hvs_FIBTools::FieldDefsFromStatement(*opening_, FieldDefs(), false);
        return;
    }
    hvs_FIBTools::FieldDefsFromStatement(*takeStatement(), FieldDefs(), false);
}

bool ThvsFIBQuery::GetCanModify() const
{
    // Loading fills the dataset itself, so ReadOnly is set aside for that time.
    return TMemData::GetCanModify() && (loadingRows_ || !ReadOnly);
}

void ThvsFIBQuery::DoAfterOpen()
{
    TMemData::DoAfterOpen();
    if (loadingRows_)
        return;
    loadRows();
}

void ThvsFIBQuery::loadRows()
{
    DisableControls();
    loadingRows_ = true;
    SetLoading(true);
    const auto done = qScopeGuard([this] {
        loadingRows_ = false;
        SetLoading(false);
        EnableControls();
    });
    // a failure leaves no part of the rows behind
    auto discard = qScopeGuard([this] {
        // A half-filled row is dropped before the rest is emptied.
        if (IsEditState(State()))
            Cancel();
        EmptyTable();
    });
    // Owned by this call, so the statement is released at its end, on failure too.
    const std::unique_ptr<kv::fb::Statement> statement = takeStatement();
    kv::fb::Statement &q = *statement;
    // Master values replace those given before: with ":ID" in the text and ID 5 in the master, 5
    // is bound. Parameters without a master field keep their given value.
    if (TDataSource *ms = MasterSource(); ms && ms->DataSet() && ms->DataSet()->Active()) {
        for (const QString &name : q.paramNames())
            if (TField *mf = ms->DataSet()->FindField(name))
                Params().ParamByName(name).Value = mf->Value();
    }
    params_.ApplyTo(q);
    q.execute();
    hvs_FIBTools::ReadRows(q, *this, RecIdField(), [this] { return AddLoadedRow(); });
    EndLoadedRecords();
    q.close();
    First();
    discard.dismiss();
}

void ThvsFIBQuery::MasterChanged()
{
    // A closed query stays closed; the new master values are picked up when it is opened.
    if (!Active())
        return;
    Close();
    Open();
}
