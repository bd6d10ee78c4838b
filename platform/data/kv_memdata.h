#pragma once
// The memory dataset: rows only in memory, an automatic record identity "RecId" in every
// table, lookup of a record number by field value, copying structure and rows from another
// dataset and loading rows into the existing fields.
#include "platform/data/kv_dataset.h"

class TMemData : public TDataSet {
public:
    TMemData();
    ~TMemData() override;

    // The record identity: numbered from 1 in the order records are created while open.
    TField *RecIdField() const { return recId_; }
    static QString RecIdName() { return QStringLiteral("RecId"); }

    // Fields of the source (except its RecId) replace this table's fields; then its rows.
    void CopyFromDataSet(TDataSet &source);
    // Every row of the source (from its first on) is appended and posted; fields are matched
    // by name, this table's RecId and calculated fields are left alone.
    void LoadFromDataSet(TDataSet &source);
    // Field definitions and fields from the source, without rows (closed table); with
    // calculatedAsData its calculated and lookup fields become plain data fields.
    void CreateFieldsFromDataSet(const TDataSet &source, bool calculatedAsData = false);
    // 1-based record number of the first record whose field equals the value; -1 when none.
    int GetRecNoByFieldValue(const QVariant &value, const QString &fieldName);
    // Removes every row (stays open).
    void EmptyTable();

protected:
    // A loaded row with its record identity (see TDataSet::AddLoadedRecord).
    TLoadedValues AddLoadedRow();
    bool NeedsDefaultFields() const override { return FieldCount() < 2; }
    void DestroyFields() override;
    void CreateFields() override;
    void InitRecord() override;
    void InternalClose() override;

private:
    TField *recId_ = nullptr;
    int nextRecId_ = 1;
};
