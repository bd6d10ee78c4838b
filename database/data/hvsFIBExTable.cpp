/*
 * Supplies the natural key of the table: from the list of search items come the condition of the
 * key lookup, the test whether a changed field belongs to the key, and the values bound to the
 * lookup. Setting or assigning an item that has an owner, and clearing the list, end in ResetSQL,
 * so the next lookup is built from the new key.
 */
#include "database/data/hvsFIBExTable.h"

void ThvsFibTableSearchItem::changed()
{
    if (owner_)
        owner_->ResetSQL();
}

void ThvsFibTableSearchItem::SetFieldName(const QString &v)
{
    fieldName_ = v;
    changed();
}

void ThvsFibTableSearchItem::SetNotNull(bool v)
{
    notNull_ = v;
    changed();
}

void ThvsFibTableSearchItem::SetUpper(bool v)
{
    upper_ = v;
    changed();
}

QString ThvsFibTableSearchItem::GetDisplayName() const
{
    return fieldName_.isEmpty() ? QStringLiteral("ThvsFibTableSearchItem") : fieldName_;
}

void ThvsFibTableSearchItem::Assign(const ThvsFibTableSearchItem &other)
{
    fieldName_ = other.fieldName_;
    notNull_ = other.notNull_;
    upper_ = other.upper_;
    changed();
}

ThvsFIBExTable::~ThvsFIBExTable()
{
    // Runs while items_ and the overrides of this class still exist; from the base destructor
    // virtual calls would no longer reach them.
    CloseForDestroy();
}

ThvsFibTableSearchItem &ThvsFIBExTable::AddMasterField(const QString &fieldName, bool notNull, bool upper)
{
    // Each item is allocated on its own, so the returned reference stays valid while the list
    // grows, until ClearMasterFields.
    items_.push_back(std::make_unique<ThvsFibTableSearchItem>(this));
    ThvsFibTableSearchItem &item = *items_.back();
    item.SetFieldName(fieldName);
    item.SetNotNull(notNull);
    item.SetUpper(upper);
    return item;
}

void ThvsFIBExTable::ClearMasterFields()
{
    items_.clear();
    ResetSQL();
}

QString ThvsFIBExTable::GetKeyCondition() const
{
    QString cond;
    for (const auto &item : items_) {
        // FindField may give nothing; the part is then compared as it stands. Items A and B, with
        // B an upper text field, give "A=:A and upper(B)=:B".
        const TField *f = FindField(item->FieldName());
        const bool upper = item->Upper() && f && f->DataType() == ftString;
        const QString part = (upper ? QStringLiteral("upper(%1)=:%1") : QStringLiteral("%1=:%1")).arg(item->FieldName());
        cond = cond.isEmpty() ? part : cond + QStringLiteral(" and ") + part;
    }
    return cond;
}

bool ThvsFIBExTable::IsKeyField(const TField *field) const
{
    if (!field)
        return false;
    for (const auto &item : items_)
        if (item->FieldName().compare(field->FieldName(), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool ThvsFIBExTable::SetKeyParams(kv::fb::Statement &q)
{
    bool result = true;
    for (const auto &item : items_) {
        // One unnamed item makes the whole key unusable, so the caller must not run the lookup.
        if (item->FieldName().isEmpty())
            return false;
        const TField *f = FieldByName(item->FieldName());
        kv::fb::Param &p = q.param(item->FieldName());
        if (f->IsNull()) {
            if (item->NotNull())
                result = false;
            else
                p.setNull();
        } else if (item->Upper() && f->DataType() == ftString) {
            // Matches the upper(...) side written by GetKeyCondition: "Ab1" is bound as "AB1".
            p.setString(f->AsString().toUpper());
        } else {
            hvs_FIBTools::BindValue(p, f->Value());
        }
    }
    return result;
}
