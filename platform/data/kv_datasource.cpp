/*
 * Passes a dataset's events on to the views attached to a data source and lets editors ask for
 * edit state. An event reaches the source's own handlers first and its links afterwards, where a
 * field link drops what concerns another field. State events are compared with the last state
 * reported, so a repeated state is not sent twice. Sources and links hold plain pointers to each
 * other, which the destructors on both sides undo.
 */
#include "platform/data/kv_datasource.h"

#include <algorithm>

TDataSource::~TDataSource()
{
    SetDataSet(nullptr);
    // With source_ null, the destructor of a link that outlives this source returns early and does
    // not call detach on it.
    for (TDataLink *l : links_)
        l->source_ = nullptr;
}

void TDataSource::SetDataSet(TDataSet *ds)
{
    if (ds == dataSet_)
        return;
    if (dataSet_) {
        auto &v = dataSet_->sources_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    dataSet_ = ds;
    if (ds)
        ds->sources_.push_back(this);
    DataEvent(deUpdateState, nullptr);
}

void TDataSource::SetEnabled(bool on)
{
    if (on == enabled_)
        return;
    enabled_ = on;
    lastState_ = dsInactive;
    DataEvent(deUpdateState, nullptr);
}

TDataSetState TDataSource::State() const
{
    return (dataSet_ && enabled_) ? dataSet_->State() : dsInactive;
}

bool TDataSource::Edit()
{
    if (!dataSet_ || !enabled_)
        return false;
    if (AutoEdit && dataSet_->State() == dsBrowse)
        dataSet_->Edit();
    // A dataset already in edit or insert state gives true even without AutoEdit. The state is
    // read again because the call above need not have led to it.
    return IsEditState(dataSet_->State());
}

void TDataSource::detach(TDataLink *l)
{
    links_.erase(std::remove(links_.begin(), links_.end(), l), links_.end());
}

void TDataSource::DataEvent(TDataEvent event, void *info)
{
    bool activeChanged = false;
    // State events are handled without a dataset too: State() then gives dsInactive, which is how
    // the links learn that an open dataset was taken away.
    if (event == deUpdateState) {
        const TDataSetState s = State();
        if (s == lastState_)
            return;
        // dsInactive to dsBrowse sets this and the links get ActiveChanged; dsBrowse to dsEdit
        // leaves it false and they get EditingChanged.
        activeChanged = (lastState_ == dsInactive) != (s == dsInactive);
        lastState_ = s;
        if (OnStateChange)
            OnStateChange(*this);
    } else if (!enabled_ || !dataSet_) {
        return;
    }
    TField *field = (event == deFieldChange || event == deFocusControl) ? static_cast<TField *>(info) : nullptr;
    switch (event) {
    case deFieldChange:
        if (OnDataChange) OnDataChange(*this, field);
        break;
    case deRecordChange: case deDataSetChange: case deDataSetScroll: case deLayoutChange:
        if (OnDataChange) OnDataChange(*this, nullptr);
        break;
    case deUpdateRecord:
        if (OnUpdateData) OnUpdateData(*this);
        break;
    default:
        break;
    }
    // A callback may attach or detach links, which would invalidate an iteration over links_
    // itself.
    const std::vector<TDataLink *> copy = links_;
    for (TDataLink *l : copy) {
        switch (event) {
        case deFieldChange: l->RecordChanged(field); break;
        case deRecordChange: l->RecordChanged(nullptr); break;
        case deDataSetChange: l->DataSetChanged(); break;
        case deDataSetScroll: l->DataSetScrolled(info ? *static_cast<int *>(info) : 0); break;
        case deLayoutChange: case deFieldListChange: case dePropertyChange: l->LayoutChanged(); break;
        case deUpdateRecord: l->UpdateData(); break;
        case deUpdateState:
            if (activeChanged) l->ActiveChanged(); else l->EditingChanged();
            break;
        case deCheckBrowseMode: l->CheckBrowseMode(); break;
        case deFocusControl: l->FocusControl(field); break;
        }
    }
}

TDataLink::~TDataLink()
{
    // During destruction the virtual ActiveChanged resolves to TDataLink's own version, so a
    // derived override is not reached.
    SetDataSource(nullptr);
}

void TDataLink::SetDataSource(TDataSource *s)
{
    if (s == source_)
        return;
    if (source_)
        source_->detach(this);
    source_ = s;
    if (s)
        s->attach(this);
    ActiveChanged();
}

bool TDataLink::Active() const
{
    return source_ && source_->State() != dsInactive;
}

bool TDataLink::Editing() const
{
    return source_ && IsEditState(source_->State());
}

bool TDataLink::Edit()
{
    return source_ && source_->Edit();
}

TField *TFieldDataLink::Field() const
{
    // Looked up by name on each call, so no field pointer is kept that could go stale when the
    // dataset recreates its fields.
    TDataSet *ds = DataSet();
    return (ds && Active()) ? ds->FindField(FieldName) : nullptr;
}

void TFieldDataLink::RecordChanged(TField *field)
{
    if (field && field != Field())
        return;
    modified_ = false;
    TDataLink::RecordChanged(field);
}

void TFieldDataLink::FocusControl(TField *field)
{
    if (field && field == Field())
        TDataLink::FocusControl(field);
}

void TFieldDataLink::UpdateData()
{
    if (!modified_)
        return;
    TDataLink::UpdateData();
    // Cleared after the callback returns: if writing the text raises, the mark stays and the next
    // post asks for the text again.
    modified_ = false;
}

void TFieldDataLink::ActiveChanged()
{
    modified_ = false;
    TDataLink::ActiveChanged();
}
