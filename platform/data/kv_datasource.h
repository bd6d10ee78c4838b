#pragma once
// The notification channel between a dataset and its views.
//
//   TDataSet --(DataEvent)--> TDataSource --> every attached TDataLink
//
// A grid derives from TDataLink (or uses TDataLink's callbacks) and attaches to a
// TDataSource; an editor of one field uses TFieldDataLink. What a link hears:
//   ActiveChanged()       the dataset opened or closed
//   EditingChanged()      the dataset entered or left edit/insert
//   DataSetChanged()      rows came or went, order or filter changed, controls re-enabled:
//                         re-read everything (RecordCount, TDataSet::TRecordScope)
//   DataSetScrolled(d)    the current record moved (d rows; 0 when unknown)
//   RecordChanged(field)  a value of the current record changed (field null: the whole record)
//   UpdateData()          the dataset is about to post: write pending editor text now
//   LayoutChanged()       fields were added, removed or changed their display properties
//   FocusControl(field)   a check asks the control of this field to take the focus
// While the dataset's controls are disabled nothing is sent; EnableControls sends one
// DataSetChanged (and EditingChanged/ActiveChanged when the state changed meanwhile).
// Links never raise from these calls into the dataset except from UpdateData (a bad value
// keeps the record in edit state).
#include "platform/data/kv_dataset.h"

class TDataSource {
public:
    using TNotify = std::function<void(TDataSource &)>;
    using TDataChange = std::function<void(TDataSource &, TField *)>;

    TDataSource() = default;
    explicit TDataSource(TDataSet *ds) { SetDataSet(ds); }
    ~TDataSource();
    TDataSource(const TDataSource &) = delete;
    TDataSource &operator=(const TDataSource &) = delete;

    TDataSet *DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet *ds);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on);
    // An editor may put the dataset into edit state when the user types.
    bool AutoEdit = true;
    TDataSetState State() const;
    // Edit() for editors: edit state when AutoEdit allows it; returns whether editing.
    bool Edit();

    TNotify OnStateChange;
    TDataChange OnDataChange;   // scroll, record or field change (field null for the record)
    TNotify OnUpdateData;

private:
    friend class TDataSet;
    friend class TDataLink;
    void DataEvent(TDataEvent event, void *info);
    void attach(TDataLink *l) { links_.push_back(l); }
    void detach(TDataLink *l);
    TDataSet *dataSet_ = nullptr;
    bool enabled_ = true;
    std::vector<TDataLink *> links_;
    TDataSetState lastState_ = dsInactive;
};

class TDataLink {
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink &) = delete;
    TDataLink &operator=(const TDataLink &) = delete;

    TDataSource *DataSource() const { return source_; }
    void SetDataSource(TDataSource *s);
    TDataSet *DataSet() const { return source_ ? source_->DataSet() : nullptr; }
    bool Active() const;
    bool Editing() const;
    bool Edit();                 // through the data source's AutoEdit

    // Optional callbacks of the default overrides below (for views that prefer them).
    std::function<void()> OnActiveChanged, OnEditingChanged, OnDataSetChanged, OnUpdateData,
        OnLayoutChanged;
    std::function<void(int)> OnDataSetScrolled;
    std::function<void(TField *)> OnRecordChanged, OnFocusControl;

protected:
    friend class TDataSource;
    virtual void ActiveChanged() { if (OnActiveChanged) OnActiveChanged(); }
    virtual void EditingChanged() { if (OnEditingChanged) OnEditingChanged(); }
    virtual void DataSetChanged() { if (OnDataSetChanged) OnDataSetChanged(); }
    virtual void DataSetScrolled(int distance) { if (OnDataSetScrolled) OnDataSetScrolled(distance); }
    virtual void RecordChanged(TField *field) { if (OnRecordChanged) OnRecordChanged(field); }
    virtual void UpdateData() { if (OnUpdateData) OnUpdateData(); }
    virtual void LayoutChanged() { if (OnLayoutChanged) OnLayoutChanged(); }
    virtual void FocusControl(TField *field) { if (OnFocusControl) OnFocusControl(field); }
    virtual void CheckBrowseMode() {}

private:
    TDataSource *source_ = nullptr;
};

// The link of an editor bound to one field. RecordChanged/FocusControl reach the
// callbacks only for this link's field (or for the whole record).
class TFieldDataLink : public TDataLink {
public:
    QString FieldName;
    TField *Field() const;
    // The editor marks its text as typed; UpdateData then asks it to write the text.
    void Modified() { modified_ = true; }
    bool IsModified() const { return modified_; }
    void Reset() { modified_ = false; }

protected:
    void RecordChanged(TField *field) override;
    void FocusControl(TField *field) override;
    void UpdateData() override;
    void ActiveChanged() override;

private:
    bool modified_ = false;
};
