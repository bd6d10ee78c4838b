/*
 * Turns edits of the buffer into statements on the database table. Opening matches the table's
 * stored columns with the dataset's fields; the statement texts are generated from that list,
 * prepared on first use and kept until a setting changes or the table closes. currentKey_ carries
 * the row's identity from the start of an edit or insert to the post: -1 stands for a new row, and
 * a key found by keyLookup turns the insert into an update. guard_ keeps values written by the
 * lookup and the post from starting another lookup. Writing starts the transaction, but nothing
 * here commits it.
 */
#include "database/data/hvsFIBMemCustom.h"

#include "platform/fb/kv_fb_database.h"

#include <QScopeGuard>
#include <algorithm>
#include <QScopedValueRollback>
#include <QUuid>

ThvsFIBCustomTable::ThvsFIBCustomTable() = default;

ThvsFIBCustomTable::~ThvsFIBCustomTable()
{
    CloseForDestroy();
}

void ThvsFIBCustomTable::SetDatabase(kv::fb::Database *db)
{
    if (db == db_)
        return;
    db_ = db;
    ResetSQL();
}

void ThvsFIBCustomTable::SetTransaction(kv::fb::Transaction *tr)
{
    if (tr == tr_)
        return;
    tr_ = tr;
    ResetSQL();
}

void ThvsFIBCustomTable::SetSQLName(int index, const QString &value)
{
    // Upper-cased before the comparison, so "kunden" after "KUNDEN" is no change and keeps the
    // statements. InternalOpen also needs this form, because the system tables hold ordinary names
    // in upper case.
    const QString v = value.toUpper();
    if (v == names_[size_t(index)])
        return;
    names_[size_t(index)] = v;
    ResetSQL();
}

// Prepared statements carry the old names, database and transaction; once they are dropped, the
// next Stmt call builds them from the current ones.
void ThvsFIBCustomTable::ResetSQL()
{
    DataEvent(dePropertyChange, nullptr);
    freeStatements();
}

void ThvsFIBCustomTable::freeStatements()
{
    for (auto &s : stmts_)
        s.reset();
}

void ThvsFIBCustomTable::checkSettings() const
{
    if (!db_)
        throw EHvsFIBException(QStringLiteral("Database leer"));
    if (!tr_)
        throw EHvsFIBException(QStringLiteral("Transaktion leer"));
}

TField *ThvsFIBCustomTable::keyField() const
{
    TField *f = PrimaryKey().isEmpty() ? nullptr : FindField(PrimaryKey());
    // currentKey_ is a 32-bit integer, so other key types are not accepted. Without such a field
    // GetCanModify returns false, since updates and deletes find their row by this key.
    if (f && (f->DataType() == ftInteger || f->DataType() == ftSmallint || f->DataType() == ftAutoInc))
        return f;
    return nullptr;
}

QStringList ThvsFIBCustomTable::ColumnNames() const
{
    QStringList out;
    for (const Column &c : columns_)
        out << c.name;
    return out;
}

QString ThvsFIBCustomTable::StatementText(int no) const
{
    QStringList cols, params, sets;
    // Parameters bear the column names, which lets ExecuteWithFields fill them from the fields.
    // Table T with key ID and columns ID, NAME gives "insert into T(ID,NAME) values (:ID,:NAME)"
    // and "update T set ID=:ID,NAME=:NAME where ID=:ID".
    for (const Column &c : columns_) {
        cols << c.name;
        params << QLatin1Char(':') + c.name;
        sets << c.name + QStringLiteral("=:") + c.name;
    }
    const QString table = Table(), key = PrimaryKey();
    switch (no) {
    case stInsert:
        return QStringLiteral("insert into %1(%2) values (%3)").arg(table, cols.join(','), params.join(','));
    case stUpdate:
        return QStringLiteral("update %1 set %2 where %3=:%3").arg(table, sets.join(','), key);
    case stDelete:
        return QStringLiteral("delete from %1 where %2=:%2").arg(table, key);
    case stSelectKey:
        return QStringLiteral("select %1 from %2 where %3").arg(cols.join(','), table, GetKeyCondition());
    case stExists:
        return QStringLiteral("select %1 from %2 where %1=:%1").arg(key, table);
    }
    return {};
}

kv::fb::Statement &ThvsFIBCustomTable::Stmt(int no)
{
    auto &s = stmts_[size_t(no)];
    if (!s) {
        // Must come before the next line, which dereferences both pointers.
        checkSettings();
        s = std::make_unique<kv::fb::Statement>(*db_, *tr_, StatementText(no));
        s->prepare();
    }
    return *s;
}

void ThvsFIBCustomTable::ExecuteWithFields(kv::fb::Statement &q)
{
    for (const QString &name : q.paramNames())
        hvs_FIBTools::SetParamFromField(*FieldByName(name), q.param(name));
    q.execute();
}

bool ThvsFIBCustomTable::GetCanModify() const
{
    return ThvsMemTable::GetCanModify() && db_ && tr_ && keyField();
}

void ThvsFIBCustomTable::InternalInitFieldDefs()
{
    if (Active() || FieldCount() >= 2)
        return;
    checkSettings();
    // The condition holds for no row: just the column descriptions are wanted.
    kv::fb::Statement q(*db_, *tr_, QStringLiteral("select * from %1 where 1=0").arg(kv::fb::checkedIdentifier(Table())));
    hvs_FIBTools::FieldDefsFromStatement(q, FieldDefs(), true);
}

void ThvsFIBCustomTable::InternalOpen()
{
    checkSettings();
    if (Table().isEmpty())
        throw EHvsFIBException(QStringLiteral("Tabellenname fehlt"));
    // The names go into statement text: schema names only.
    kv::fb::checkedIdentifier(Table());
    if (!PrimaryKey().isEmpty())
        kv::fb::checkedIdentifier(PrimaryKey());
    // The fields must exist before the columns are matched below, or no column would find its
    // partner.
    if (FieldCount() < 2)
        CreateDefaultFields();
    columns_.clear();
    tr_->start();
    // Computed columns are left out because the database refuses to have them written. The trim
    // removes the blanks that pad names in the system tables.
    kv::fb::Statement q(*db_, *tr_,
                        QStringLiteral("select trim(rf.rdb$field_name) from rdb$relation_fields rf "
                                       "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
                                       "where rf.rdb$relation_name = :T and f.rdb$computed_blr is null "
                                       "order by rf.rdb$field_position"));
    q.param(QStringLiteral("T")).setString(Table());
    q.execute();
    while (q.next()) {
        const QString name = q.field(0).asString();
        // Columns without a field are skipped, and so are fields of another kind than fkData; the
        // generated statements touch neither.
        if (TField *f = FindField(name); f && f->FieldKind() == fkData)
            columns_.push_back({name, f});
    }
    q.close();
    if (columns_.empty())
        throw EHvsFIBException(QStringLiteral("Ziel und Tabelle enthält keine identischen Felder"));
    ThvsMemTable::InternalOpen();
}

void ThvsFIBCustomTable::LoadRows(const QString &orderBy)
{
    CheckActive();
    // A row still being edited is given up before the buffer is emptied.
    if (IsEditState(State()))
        Cancel();
    DisableControls();
    SetLoading(true);
    const auto done = qScopeGuard([this] {
        SetLoading(false);
        EnableControls();
    });
    // a failure leaves no part of the rows behind
    auto discard = qScopeGuard([this] { EmptyTable(); });
    EmptyTable();
    QString sql = QStringLiteral("select * from %1").arg(kv::fb::checkedIdentifier(Table()));
    if (!orderBy.isEmpty())
        sql += QStringLiteral(" order by %1").arg(kv::fb::checkedIdentifier(orderBy));
    tr_->start();
    kv::fb::Statement q(*db_, *tr_, sql);
    q.execute();
    hvs_FIBTools::ReadRows(q, *this, RecIdField(), [this] { return AddLoadedRow(); });
    EndLoadedRecords();
    q.close();
    First();
    // Reached only when all rows are in. On an exception discard runs before done, as the later
    // guard, so the buffer is emptied while loading is still on and the controls are still
    // disabled.
    discard.dismiss();
}

void ThvsFIBCustomTable::InternalClose()
{
    ThvsMemTable::InternalClose();
    freeStatements();
    // The list holds plain field pointers, so it is rebuilt at each open rather than kept past the
    // close.
    columns_.clear();
}

void ThvsFIBCustomTable::DoBeforeEdit()
{
    checkSettings();
    TField *key = keyField();
    if (!key)
        throw kv::EAbort();
    tr_->start();
    // A value other than -1 makes InternalPost write an update, unless ExtTestUpdate asks the
    // database.
    currentKey_ = key->AsInteger();
    ThvsMemTable::DoBeforeEdit();
}

void ThvsFIBCustomTable::DoBeforeInsert()
{
    checkSettings();
    tr_->start();
    currentKey_ = -1;
    assigned_.clear();
    ThvsMemTable::DoBeforeInsert();
}

bool ThvsFIBCustomTable::IsKeyField(const TField *) const
{
    return false;
}

bool ThvsFIBCustomTable::SetKeyParams(kv::fb::Statement &q)
{
    // Binds each parameter from the field of the same name. A condition without parameters returns
    // false, so no lookup runs.
    const QStringList names = q.paramNames();
    for (const QString &name : names)
        hvs_FIBTools::BindValue(q.param(name), FieldByName(name)->Value());
    return !names.isEmpty();
}

void ThvsFIBCustomTable::DataEvent(TDataEvent event, void *info)
{
    // Recorded even while guard_ is set. A field that was changed and is NULL again counts as set,
    // so insertWithDefaults writes that NULL instead of letting the column's default apply.
    if (State() == dsInsert && event == deFieldChange && info) {
        const auto *field = static_cast<const TField *>(info);
        if (std::find(assigned_.begin(), assigned_.end(), field) == assigned_.end())
            assigned_.push_back(field);
    }
    if (State() == dsInsert && event == deFieldChange && !guard_)
        keyLookup(static_cast<TField *>(info));
    ThvsMemTable::DataEvent(event, info);
}

void ThvsFIBCustomTable::keyLookup(TField *changed)
{
    // The assignments below raise field changes themselves; without the guard each could start a
    // lookup inside this one.
    const QScopedValueRollback<bool> guard(guard_, true);
    if (!IsKeyField(changed))
        return;
    kv::fb::Statement &q = Stmt(stSelectKey);
    // The statement is kept for the next lookup, so its cursor is closed on every way out.
    const auto close = qScopeGuard([&] { q.close(); });
    if (!SetKeyParams(q))
        return;
    q.execute();
    const int keyCol = q.columnIndex(PrimaryKey());
    if (!q.next() || keyCol < 0 || q.field(keyCol).isNull())
        return;
    // From here the new row stands for the stored one. If the typed key finds a row with ID 7,
    // currentKey_ becomes 7 and the post updates row 7.
    currentKey_ = q.field(keyCol).asInteger();
    for (int i = 0; i < q.columnCount(); ++i) {
        TField *f = FieldByName(q.column(i).name);
        // The key fields keep what was entered, even where the stored text differs in case.
        if (IsKeyField(f))
            continue;
        hvs_FIBTools::AssignField(*f, q.field(i));
    }
}

void ThvsFIBCustomTable::InternalPost()
{
    EmptyTextsToNull();
    CheckRequiredFields();
    checkSettings();
    tr_->start();
    bool exists;
    if (ExtTestUpdate) {
        kv::fb::Statement &q = Stmt(stExists);
        const auto close = qScopeGuard([&] { q.close(); });
        // If the edited row has meanwhile vanished from the table, exists becomes false and the
        // row is inserted again instead of an update that would hit nothing.
        q.param(PrimaryKey()).setInteger(currentKey_);
        q.execute();
        exists = q.next() && !q.field(0).isNull();
    } else {
        exists = currentKey_ != -1;
    }
    TField *key = keyField();
    // A key already in the row wins: a new row with ID 12 is inserted as 12 and draws no generator
    // value. If the row exists but its key field is NULL, currentKey_ stays and is written back
    // below.
    if (key && !key->IsNull()) {
        currentKey_ = key->AsInteger();
    } else if (!exists) {
        // A row without a key and without a generator would be written with ID 0.
        if (Generator().isEmpty())
            throw EHvsFIBException(QStringLiteral("%1: kein Generator für den Schlüssel %2 angegeben")
                                       .arg(Table(), PrimaryKey()));
        // gen_id advances the generator outside transaction control, so a rolled-back insert
        // leaves a gap in the numbers.
        kv::fb::Statement g(*db_, *tr_, QStringLiteral("select gen_id(%1, 1) from rdb$database")
                                             .arg(kv::fb::checkedIdentifier(Generator())));
        currentKey_ = qint32(g.scalar().toLongLong());
    }
    // The key must be in the field before the write, because ExecuteWithFields reads its
    // parameters from the fields.
    if (key) {
        const QScopedValueRollback<bool> guard(guard_, true);
        const bool wasLoading = Loading();
        SetLoading(true);   // the key may be read-only for the user
        const auto restore = qScopeGuard([&] { SetLoading(wasLoading); });
        key->SetAsInteger(currentKey_);
    }
    auto forget = qScopeGuard([this] { currentKey_ = -1; });
    if (!exists && InsertDefaults)
        insertWithDefaults();
    else
        ExecuteWithFields(Stmt(exists ? stUpdate : stInsert));
    // After a successful write CurrentKey() still names the row; a failed one sets it back to -1.
    forget.dismiss();
    // Comes last, so the buffer accepts the row only after the database did.
    ThvsMemTable::InternalPost();
}

void ThvsFIBCustomTable::insertWithDefaults()
{
    QStringList cols, params, left;
    for (const Column &c : columns_) {
        // With columns ID, NAME and CREATED, where CREATED is NULL and was never set, the insert
        // names ID and NAME, and CREATED is read back afterwards.
        if (c.field->IsNull() && std::find(assigned_.begin(), assigned_.end(), c.field) == assigned_.end()) {
            left << c.name;
        } else {
            cols << c.name;
            params << QLatin1Char(':') + c.name;
        }
    }
    // With nothing left out the kept insert statement serves. Without a key field the new row
    // could not be found again to read its defaults.
    if (left.isEmpty() || !keyField()) {
        ExecuteWithFields(Stmt(stInsert));
        return;
    }
    {
        // Built for this row alone, since the set of left-out columns can differ from row to row.
        kv::fb::Statement ins(*db_, *tr_, QStringLiteral("insert into %1(%2) values (%3)")
                                              .arg(Table(), cols.join(','), params.join(',')));
        ExecuteWithFields(ins);
    }
    // the row shows what the database stored
    kv::fb::Statement q(*db_, *tr_, QStringLiteral("select %1 from %2 where %3=:%3").arg(left.join(','), Table(), PrimaryKey()));
    q.param(PrimaryKey()).setInteger(currentKey_);
    q.execute();
    if (!q.next())
        return;
    const QScopedValueRollback<bool> guard(guard_, true);
    const bool wasLoading = Loading();
    SetLoading(true); // a default may fill a read-only field
    const auto restore = qScopeGuard([&] { SetLoading(wasLoading); });
    for (int i = 0; i < q.columnCount(); ++i)
        hvs_FIBTools::AssignField(*FieldByName(q.column(i).name), q.field(i));
}

void ThvsFIBCustomTable::InternalDelete()
{
    TField *key = keyField();
    if (!key)
        throw kv::EAbort();
    checkSettings();
    tr_->start();
    // A NULL key matches no stored row, so just the buffer row is removed.
    if (!key->IsNull())
        ExecuteWithFields(Stmt(stDelete));
    ThvsMemTable::InternalDelete();
}
