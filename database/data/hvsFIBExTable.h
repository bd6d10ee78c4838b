#pragma once
// A table dataset with a natural key: while a new row is inserted, each change of a key field
// looks the row up by the key fields; when it exists, the buffer takes over its values and its
// primary key, so that posting updates it ("insert or update" by natural key).
#include "database/data/hvsFIBMemCustom.h"

class ThvsFIBExTable;

class ThvsFibTableSearchItem {
public:
    explicit ThvsFibTableSearchItem(ThvsFIBExTable *owner) : owner_(owner) {}
    QString FieldName() const { return fieldName_; }
    void SetFieldName(const QString &v);
    // A NULL value of this part leaves the key incomplete (no lookup).
    bool NotNull() const { return notNull_; }
    void SetNotNull(bool v);
    // Compared upper-cased (text fields only).
    bool Upper() const { return upper_; }
    void SetUpper(bool v);
    QString GetDisplayName() const;
    void Assign(const ThvsFibTableSearchItem &other);

private:
    void changed();
    ThvsFIBExTable *owner_;
    QString fieldName_;
    bool notNull_ = true;
    bool upper_ = false;
};

class ThvsFIBExTable : public ThvsFIBCustomTable {
public:
    ThvsFIBExTable() = default;
    ~ThvsFIBExTable() override;

    // The key parts in order.
    const std::vector<std::unique_ptr<ThvsFibTableSearchItem>> &MasterFields() const { return items_; }
    ThvsFibTableSearchItem &AddMasterField(const QString &fieldName, bool notNull = true, bool upper = false);
    void ClearMasterFields();

protected:
    QString GetKeyCondition() const override;
    bool IsKeyField(const TField *field) const override;
    bool SetKeyParams(kv::fb::Statement &q) override;

private:
    std::vector<std::unique_ptr<ThvsFibTableSearchItem>> items_;
};
