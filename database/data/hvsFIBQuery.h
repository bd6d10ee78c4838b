#pragma once
// A memory dataset filled by one select: opening runs the select forward-only, copies every
// row into memory and lets the statement go, so the rows stay readable, sortable and
// filterable (and, unless ReadOnly, editable in memory) without holding a database cursor.
// With a MasterSource, the master's fields fill the same-named parameters and every move of
// the master runs the select again.
#include "database/data/hvs_FIBTools.h"
#include "platform/data/kv_memdata.h"

#include <memory>

namespace kv::fb {
class Database;
}

// A parameter value given before opening.
struct TParam {
    QString Name;
    QVariant Value;
    bool IsNull() const { return !Value.isValid(); }
    void Clear() { Value = QVariant(); }
    void SetAsInteger(int v) { Value = v; }
    void SetAsString(const QString &v) { Value = v; }
    void SetAsFloat(double v) { Value = v; }
    void SetAsDate(const QDate &v) { Value = v; }
    void SetAsDateTime(const QDateTime &v) { Value = v; }
    int AsInteger() const { return Value.toInt(); }
    QString AsString() const { return Value.toString(); }
};

class TParams {
public:
    // The parameter of that name (case-insensitive), created when missing.
    TParam &ParamByName(const QString &name);
    TParam *FindParam(const QString &name);
    int Count() const { return int(items_.size()); }
    TParam &Items(int i) { return items_[size_t(i)]; }
    void Clear() { items_.clear(); }
    // Values of the parameters the statement has; the others are left NULL.
    void ApplyTo(kv::fb::Statement &q) const;

private:
    std::vector<TParam> items_;
};

class ThvsFIBQuery : public TMemData, public hvs_FIBTools::ITransactionUser {
public:
    ThvsFIBQuery();
    ~ThvsFIBQuery() override;

    kv::fb::Database *Database() const { return db_; }
    void SetDatabase(kv::fb::Database *db);
    kv::fb::Transaction *Transaction() const { return tr_; }
    void SetTransaction(kv::fb::Transaction *tr) override;
    QString SQL() const { return sql_; }
    // A new text (also the same one) closes the query.
    void SetSQL(const QString &sql);
    bool ReadOnly = true;
    TParams &Params() { return params_; }
    TParams &GetParams() { return params_; }

protected:
    void InternalOpen() override;
    void InternalClose() override;
    void InternalInitFieldDefs() override;
    void DoAfterOpen() override;
    bool GetCanModify() const override;
    void MasterChanged() override;

private:
    void checkSettings() const;
    void loadRows();
    void propertyChanged();
    // The statement of the open under way: its columns give the fields, then it reads the rows.
    std::unique_ptr<kv::fb::Statement> takeStatement();

    kv::fb::Database *db_ = nullptr;
    kv::fb::Transaction *tr_ = nullptr;
    QString sql_;
    TParams params_;
    bool loadingRows_ = false;
    std::unique_ptr<kv::fb::Statement> opening_;
};
