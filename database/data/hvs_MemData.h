#pragma once
// The editable memory table of the forms: an empty text is posted as NULL, a hidden shadow can
// keep every row as it was last posted, and the table can be filled from another dataset
// while that dataset keeps its position.
#include "platform/data/kv_memdata.h"

#include <memory>

class ThvsMemTable;

// The companion of a table: owns the shadow rows while the table is open with ShadowTable.
class ThvsMemTableShadow {
public:
    explicit ThvsMemTableShadow(ThvsMemTable &owner) : owner_(owner) {}
    ThvsMemTable &Owner() const { return owner_; }
    // The shadow rows, or null while there is no shadow.
    TMemData *GetMemData() const { return data_.get(); }
    // The field of the current record equals the same-named field of the shadow's current row
    // (both NULL, or both set and the same value).
    bool FieldUnchanged(const TField &field) const;

private:
    friend class ThvsMemTable;
    ThvsMemTable &owner_;
    std::unique_ptr<TMemData> data_;
};

class ThvsMemTable : public TMemData {
public:
    ThvsMemTable();
    ~ThvsMemTable() override;

    bool ShadowTable() const { return shadowTable_; }
    // Takes effect only while the table is closed.
    void SetShadowTable(bool on);
    ThvsMemTableShadow &Shadow() { return shadow_; }

    // Mode 0 copies structure and rows, mode 1 the rows into the existing fields; the source
    // keeps its current record. The table itself as source changes nothing.
    void LoadFromDataSet(TDataSet &source, int mode, bool disableControls);
    using TMemData::LoadFromDataSet;

protected:
    void InternalDelete() override;
    void InternalPost() override;
    void InternalClose() override;
    void InternalOpen() override;
    // Empty texts of string fields become NULL.
    void EmptyTextsToNull();

private:
    bool shadowTable_ = false;
    ThvsMemTableShadow shadow_;
};
