/*
 * Holds a table of records in memory with a cursor, an edit buffer and change events to attached
 * data sources. store_ keeps the rows in storage order, and view_ holds pointers to those that
 * pass the master link and the filter, sorted if asked; cur_ is an index into view_. Edit and
 * Insert work on a separate buffer that Post brings into the store and Cancel drops. Cursor moves
 * first run CheckBrowseMode, which ends a pending edit, and then tell the sources through
 * DataEvent. Calculation and filtering switch state_ and tmpRec_ for a moment and restore them on
 * leaving.
 */
#include "platform/data/kv_dataset.h"
#include "platform/data/kv_datasource.h"

#include <QScopeGuard>
#include <QScopedValueRollback>
#include <algorithm>

// Its sign gives the order and 0 means equal; sorting, master links and Locate all rest on it.
int kvCompareValues(const QVariant &a, const QVariant &b, bool noCase);

namespace {

const char *const kNotEditing = "Datenmenge befindet sich nicht im Editier- oder Einfügemodus";
const char *const kInactive = "Operation bei geschlossener Datenmenge nicht möglich";
const char *const kActive = "Operation bei geöffneter Datenmenge nicht möglich";
const char *const kEmpty = "Operation bei leerer Datenmenge nicht möglich";
const char *const kReadOnlySet = "Eine schreibgeschützte Datenmenge kann nicht geändert werden";

QString u(const char *s) { return QString::fromUtf8(s); }

} // namespace

// Follows the master's cursor for a detail dataset.
class TDataSet::TMasterLink : public TDataLink {
public:
    explicit TMasterLink(TDataSet &detail) : detail_(detail) {}
protected:
    void ActiveChanged() override { changed(); }
    void DataSetChanged() override { changed(); }
    void DataSetScrolled(int) override { changed(); }
    // A change of a single master field is ignored; only a change of the whole record makes the
    // detail select its rows again.
    void RecordChanged(TField *field) override { if (!field) changed(); }
    // Ends a pending detail edit before the master moves on. The test is needed because
    // CheckBrowseMode throws on a closed set.
    void CheckBrowseMode() override { if (detail_.Active()) detail_.CheckBrowseMode(); }
private:
    void changed()
    {
        if (DataSet() && DataSet()->State() == dsInsert)
            return;   // a new master row has no details yet; posting it sends DataSetChanged
        detail_.MasterChanged();
    }
    TDataSet &detail_;
};

TDataSet::TDataSet() = default;

TDataSet::~TDataSet()
{
    // The link holds a reference to this object, so it goes while the other members still exist.
    // The sources are not owned and only lose their pointer.
    masterLink_.reset();
    for (TDataSource *s : sources_)
        s->dataSet_ = nullptr;
}

// ---------------------------------------------------------------------------- structure

TField *TDataSet::AddField(const QString &name, TFieldType type, int size, TFieldKind kind)
{
    // Rows are laid out by field index with a width fixed at opening, so the field list may change
    // only while the set is closed.
    if (Active())
        throw EDatabaseError(u(kActive));
    if (FindField(name))
        throw EDatabaseError(u("Feld '%1' ist bereits vorhanden").arg(name));
    fields_.push_back(std::make_unique<TField>(this, name, type, size, kind));
    initFieldIndexes();
    return fields_.back().get();
}

void TDataSet::RemoveField(TField *field)
{
    if (Active())
        throw EDatabaseError(u(kActive));
    // A field that is not in the list is ignored. The indexes are renewed because the fields
    // behind the removed one move up.
    auto it = std::find_if(fields_.begin(), fields_.end(), [&](auto &f) { return f.get() == field; });
    if (it != fields_.end())
        fields_.erase(it);
    initFieldIndexes();
}

void TDataSet::RemoveFieldsExcept(const TField *keep)
{
    if (Active())
        throw EDatabaseError(u(kActive));
    // A null keep empties the whole list.
    std::erase_if(fields_, [keep](const auto &f) { return f.get() != keep; });
    initFieldIndexes();
}

// Renews everything derived from the field list: each field's position, the exact and case-folded
// name look-ups, and hasCalcFields_, which lets calcRecord return at once when there are only data
// fields.
void TDataSet::initFieldIndexes()
{
    hasCalcFields_ = false;
    byName_.clear();
    byFoldedName_.clear();
    for (size_t i = 0; i < fields_.size(); ++i) {
        fields_[i]->index_ = int(i);
        hasCalcFields_ = hasCalcFields_ || fields_[i]->FieldKind() != fkData;
        byName_.insert(fields_[i]->name_, fields_[i].get());
        byFoldedName_.insert(fields_[i]->name_.toCaseFolded(), fields_[i].get());
    }
}

TField *TDataSet::FindField(const QString &name) const
{
    // The look-ups count only if they hold one entry per field; otherwise the list itself is
    // searched. An exact match wins over one that differs in case.
    if (size_t(byName_.size()) == fields_.size()) {
        if (TField *f = byName_.value(name))
            return f;
        return byFoldedName_.value(name.toCaseFolded());
    }
    for (auto &f : fields_)
        if (f->name_.compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

TField *TDataSet::FieldByName(const QString &name) const
{
    TField *f = FindField(name);
    if (!f)
        throw EDatabaseError(u("%1: Feld '%2' nicht gefunden").arg(Name.isEmpty() ? u("Datenmenge") : Name, name));
    return f;
}

// Splits at semicolons and trims: "ID; NAME;" gives two fields in that order. An unknown name
// throws through FieldByName.
QList<TField *> TDataSet::GetFieldList(const QString &names) const
{
    QList<TField *> out;
    for (const QString &n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        out << FieldByName(n.trimmed());
    return out;
}

void TDataSet::UpdateFieldDefs()
{
    InternalInitFieldDefs();
}

void TDataSet::CreateFields()
{
    // Every open of a query makes its fields anew: the name look-ups grow with each field
    // instead of being built again, so that a name is not compared with all the others.
    if (size_t(byName_.size()) != fields_.size())
        initFieldIndexes();
    for (const TFieldDef &d : fieldDefs_) {
        // A field that exists already keeps its own settings; only a range it lacks is taken from
        // the definition.
        if (TField *own = FindField(d.Name)) {
            if (!own->Range.IsSet())
                own->Range = d.Range;
            continue;
        }
        auto f = std::make_unique<TField>(this, d.Name, d.DataType, d.Size, fkData);
        f->Required = d.Required;
        f->ReadOnly = d.ReadOnly;
        f->Range = d.Range;
        // Taken before the push_back, so the size is the position the field is about to get.
        // hasCalcFields_ needs no update because only data fields are made here.
        f->index_ = int(fields_.size());
        byName_.insert(f->name_, f.get());
        byFoldedName_.insert(f->name_.toCaseFolded(), f.get());
        fields_.push_back(std::move(f));
    }
}

void TDataSet::DestroyFields()
{
    fields_.clear();
    byName_.clear();
    byFoldedName_.clear();
    hasCalcFields_ = false;
}

// Takes over the field structure of another set, not its rows. With calculatedAsData, calculated
// and lookup fields become plain data fields that can store their values. Fields whose name exists
// here are left as they are and get no definition.
void TDataSet::CreateFieldsFrom(const TDataSet &source, bool calculatedAsData)
{
    if (Active())
        throw EDatabaseError(u(kActive));
    fieldDefs_.clear();
    for (auto &sf : source.fields_) {
        if (FindField(sf->FieldName()))
            continue;
        const TFieldKind kind = calculatedAsData ? fkData : sf->FieldKind();
        TField *f = AddField(sf->FieldName(), sf->DataType(), sf->Size(), kind);
        f->SetDisplayLabel(sf->displayLabel_);
        f->Origin = sf->Origin;
        f->Visible = sf->Visible;
        f->DisplayWidth = sf->DisplayWidth;
        f->DisplayFormat = sf->DisplayFormat;
        f->EditFormat = sf->EditFormat;
        f->DisplayValues = sf->DisplayValues;
        if (kind == fkLookup) {
            f->LookupDataSet = sf->LookupDataSet;
            f->LookupKeyFields = sf->LookupKeyFields;
            f->LookupResultField = sf->LookupResultField;
            f->KeyFields = sf->KeyFields;
        }
        fieldDefs_.push_back({sf->FieldName(), sf->DataType(), sf->Size(), false, false, {}});
    }
}

// ---------------------------------------------------------------------------- open / close

void TDataSet::CheckActive() const
{
    if (!Active())
        throw EDatabaseError(u(kInactive));
}

void TDataSet::SetActive(bool on)
{
    if (on == Active())
        return;
    if (on) {
        // Outside the try block: an exception here leaves the set closed with nothing to undo.
        DoBeforeOpen();
        try {
            InternalOpen();
        } catch (...) {
            // Undoes a half-finished opening, including fields made for it, so that the next
            // attempt starts from a closed set. state_ has not changed yet, so the sources need no
            // event.
            InternalClose();
            ClearRows();
            if (defaultFields_) {
                DestroyFields();
                defaultFields_ = false;
            }
            throw;
        }
        // the fields are indexed already: every change of the field list indexes them
        values_.reset(fields_.size());
        // The row width is fixed before the set counts as open, and the field list is locked from
        // here until closing.
        SetState(dsBrowse);
        rebuildView();
        setCurrent(view_.empty() ? -1 : 0);
        // The cursor starts on the first row; an empty set has cur_ -1 and is at both ends at
        // once.
        bof_ = true;
        eof_ = view_.empty();
        DoAfterOpen();
    } else {
        fire(BeforeClose);
        // An edit still pending at this point is dropped, neither posted nor cancelled with its
        // events.
        buf_.reset();
        bufValues_.clear();
        insertBefore_ = nullptr;
        InternalClose();
        ClearRows();
        SetState(dsInactive);
        // The fields outlive SetState, so a source that reacts to the closing can still use the
        // field pointers it holds. Fields not made by the opening stay for the next one.
        if (defaultFields_) {
            DestroyFields();
            defaultFields_ = false;
        }
        fire(AfterClose);
    }
}

// Closes without calling the close, cancel and calculation handlers. They are cleared for good,
// not just for this call.
void TDataSet::CloseForDestroy()
{
    if (!Active())
        return;
    for (TDataSetNotifyEvent *e : {&BeforeClose, &AfterClose, &BeforeCancel, &AfterCancel})
        *e = nullptr;
    OnCalcFields = nullptr;
    Close();
}

void TDataSet::InternalOpen()
{
    if (NeedsDefaultFields())
        CreateDefaultFields();
}

// Marks the field list as made by this opening, so that closing destroys it.
void TDataSet::CreateDefaultFields()
{
    UpdateFieldDefs();
    CreateFields();
    defaultFields_ = true;
}

void TDataSet::DoAfterOpen()
{
    fire(AfterOpen);
    // Without a row there is nothing the cursor could have moved to, so AfterScroll stays away.
    if (!IsEmpty())
        fire(AfterScroll);
}

// view_, store_ and free_ hold bare pointers to records in pool_, whose values lie in the blocks
// of values_; all of them must be emptied together. Resetting to the same width frees the blocks
// but keeps the row layout.
void TDataSet::ClearRows()
{
    view_.clear();
    store_.clear();
    free_.clear();
    pool_.clear();
    values_.reset(values_.width());
    cur_ = -1;
    eof_ = bof_ = true;
}

// Adds a row to the store only; it shows in the view after EndLoadedRecords. The slots from
// newRecord are raw memory, which the returned object stands for until its life ends.
TLoadedValues TDataSet::AddLoadedRecord()
{
    TRecord *rec = newRecord();
    // Ids only count up, even when newRecord reuses the memory of a deleted row, so an old
    // bookmark cannot point to a different row.
    rec->id = nextId_++;
    // made at once: the values are NULLs at the latest when it goes
    TLoadedValues values(rec->values, int(width()));
    store_.push_back(rec);
    return values;
}

void TDataSet::EndLoadedRecords()
{
    rebuildView();
    // Keeps the position when further rows arrive: cur_ 2 stays 2, while the -1 left by ClearRows
    // becomes 0. No event is sent from here, so telling the sources is up to the caller.
    setCurrent(view_.empty() ? -1 : std::clamp(cur_, 0, int(view_.size()) - 1));
    eof_ = bof_ = view_.empty();
}

// Reports only real changes. calcRecord and acceptRecord bypass it and set state_ directly,
// because their short switches must not reach the controls.
void TDataSet::SetState(TDataSetState s)
{
    if (s == state_)
        return;
    state_ = s;
    // Edit relies on this: it does not clear modified_ itself but expects to start from a clean
    // dsBrowse.
    if (s == dsBrowse || s == dsInactive)
        modified_ = false;
    DataEvent(deUpdateState, nullptr);
}

// ---------------------------------------------------------------------------- field values

TDataSet::TRecord *TDataSet::newRecord()
{
    // A deleted record still holds living NULL values. They are destroyed here so that both ways
    // return raw slots, which the caller must construct before anything reads them.
    if (!free_.empty()) {
        TRecord *r = free_.back();
        free_.pop_back();
        std::destroy_n(r->values, width());
        return r;
    }
    TRecord *r = &pool_.emplace_back();
    r->values = values_.take();
    return r;
}

// Fills the edit buffer with a copy of a row, or with NULLs if from is null. buf_ points into
// bufValues_, so that vector must not change its size while buf_ is in use.
void TDataSet::newBuffer(qint64 id, const QVariant *from)
{
    if (from)
        bufValues_.assign(from, from + width());
    else
        bufValues_.assign(width(), QVariant());
    buf_ = std::make_unique<TRecord>(TRecord{id, bufValues_.data()});
}

// Hands out the slots of one row. A block is never moved or enlarged, only joined by another, so
// the pointers kept in the records stay valid.
QVariant *TDataSet::TValueBlocks::take()
{
    if (blocks_.empty() || blocks_.back().used == blocks_.back().rows) {
        // Small tables stay small, large ones come in blocks of up to 32 KiB: below the 64 KiB
        // whose freeing makes the C library's allocator consolidate and trim its heap.
        const size_t perRow = std::max<size_t>(width_, 1) * sizeof(QVariant);
        // Each block doubles the last up to the limit. With 10 fields and a 32-byte QVariant a row
        // takes 320 bytes and 32768 / 320 gives 102, so the blocks hold 8, 16, 32, 64, 102, 102
        // rows. The outer max keeps at least one row when a single row is larger than the limit.
        const size_t rows = blocks_.empty() ? 8 : std::max(std::min(blocks_.back().rows * 2, 32768 / perRow), size_t(1));
        auto *values = static_cast<QVariant *>(::operator new(rows * perRow));
        blocks_.push_back({values, rows, 0});
    }
    Block &b = blocks_.back();
    // The row counts as used from now on and clear() will destroy its values, so the caller has to
    // construct all of them. A width of 0 is treated as 1, giving each row its own address.
    return b.values + std::max<size_t>(width_, 1) * b.used++;
}

void TDataSet::TValueBlocks::clear()
{
    for (Block &b : blocks_) {
        std::destroy_n(b.values, width_ * b.used);
        ::operator delete(b.values);
    }
    blocks_.clear();
}

void TDataSet::TValueBlocks::reset(size_t width)
{
    // Must come before the assignment: clear() needs the old width to know how many values to
    // destroy.
    clear();
    width_ = width;
}

// asked of every column of every loaded row: no copy of the value
bool TDataSet::fieldIsNull(const TField *f) const
{
    TRecord *rec = activeRecord();
    return !valueOf(rec, f).isValid();
}

// Stores the value converted to the field's type, with no check of state, read-only flag or range
// and no event. calcRecord's handlers depend on that, since an event would mark the record as
// modified.
void TDataSet::SetFieldRaw(TField *field, const QVariant &v)
{
    TRecord *rec = activeRecord();
    if (!rec || !rec->values)
        throw EDatabaseError(u(kNotEditing));
    rec->values[size_t(field->index_)] = field->Coerce(v);
}

void TDataSet::setFieldValue(TField *f, const QVariant &v)
{
    // During calculation only calculated and lookup fields may be written, so OnCalcFields cannot
    // change stored data.
    if (state_ == dsCalcFields) {
        if (f->FieldKind() == fkData)
            throw EDatabaseError(u("Feld '%1' kann nicht modifiziert werden").arg(f->DisplayName()));
        SetFieldRaw(f, v);
        return;
    }
    if (!IsEditState(state_) && state_ != dsSetKey)
        throw EDatabaseError(u(kNotEditing));
    // Loading may fill read-only fields and, further down, skips the range check as well.
    if (f->ReadOnly && !loading_)
        throw EDatabaseError(u("Feld '%1' kann nicht modifiziert werden").arg(f->DisplayName()));
    TRecord *rec = activeRecord();
    if (!rec || !rec->values)
        throw EDatabaseError(u(kNotEditing));
    QVariant &slot = rec->values[size_t(f->index_)];
    if (f->Range.IsSet() && !loading_) {
        // refused here, before the database answers with its raw overflow
        const QVariant c = f->Coerce(v);
        if (c.isValid() && f->IsNumeric()) {
            const double d = c.metaType() == QMetaType::fromType<kv::Fixed4>() ? c.value<kv::Fixed4>().toDouble() : c.toDouble();
            kv::CheckRange(f->DisplayLabel(), d, f->Range);
        }
    }
    if (f->OnValidate) {
        // OnValidate finds the new value already in the record. If it throws, the guard puts the
        // old one back and no change event follows; dismiss keeps the new value.
        const QVariant old = slot;
        slot = f->Coerce(v);
        auto restore = qScopeGuard([&] { rec->values[size_t(f->index_)] = old; });
        f->OnValidate(*f);
        restore.dismiss();
    } else {
        slot = f->Coerce(v);
    }
    DataEvent(deFieldChange, f);
}

// Fills the calculated and lookup fields of one record. inCalc_ stops the recursion that would
// arise when a handler touches something that calculates again. Without such fields OnCalcFields
// is not called at all.
void TDataSet::calcRecord(TRecord *rec)
{
    if (!rec || !rec->values || inCalc_ || !hasCalcFields_)
        return;
    // The three rollbacks also restore the old state if a handler throws. While they hold, field
    // access goes to rec instead of the cursor's row.
    const QScopedValueRollback guard(inCalc_, true);
    const QScopedValueRollback target(tmpRec_, rec);
    const QScopedValueRollback st(state_, dsCalcFields);
    for (auto &f : fields_) {
        if (f->FieldKind() == fkData)
            continue;
        // Clears the last result, so that a field OnCalcFields leaves alone is NULL and not stale.
        rec->values[size_t(f->index_)] = QVariant();
        if (f->FieldKind() == fkLookup && f->LookupDataSet && f->LookupDataSet->Active()) {
            QVariantList keys;
            // Lookups run in field order, so a key may be the result of an earlier lookup. Fields
            // set by OnCalcFields do not have their new value yet, since it runs after the loop.
            for (TField *k : GetFieldList(f->KeyFields))
                keys << k->Value();
            const QVariant r = f->LookupDataSet->Lookup(f->LookupKeyFields,
                                                        keys.size() == 1 ? keys[0] : QVariant(keys),
                                                        f->LookupResultField);
            rec->values[size_t(f->index_)] = f->Coerce(r);
        }
    }
    if (OnCalcFields)
        OnCalcFields(*this);
}

// ---------------------------------------------------------------------------- view (filter, sort)

bool TDataSet::acceptRecord(TRecord *rec)
{
    // Decides whether a row belongs in the view: first all master and detail pairs must match,
    // then OnFilterRecord may still refuse it. A closed, empty or missing master data set gives no
    // detail rows.
    TDataSource *ms = MasterSource();
    if (ms && !MasterFields.isEmpty() && !DetailFields.isEmpty()) {
        TDataSet *master = ms->DataSet();
        if (!master || !master->Active() || master->IsEmpty())
            return false;
        const QList<TField *> mf = master->GetFieldList(MasterFields);
        const QList<TField *> df = GetFieldList(DetailFields);
        // The fields are paired by position, and the shorter list sets the number of pairs.
        for (int i = 0; i < mf.size() && i < df.size(); ++i) {
            const QVariant mv = mf[i]->Value();
            const QVariant &dv = valueOf(rec, df[i]);
            // The master value is converted to the detail field's type before comparing. NULL on
            // either side matches nothing, not even another NULL.
            if (!mv.isValid() || !dv.isValid() || kvCompareValues(df[i]->Coerce(mv), dv, false) != 0)
                return false;
        }
    }
    if (!filtered_ || !OnFilterRecord)
        return true;
    // Needed before the handler runs, because a filter may read calculated fields.
    calcRecord(rec);
    bool accept = true;
    const QScopedValueRollback target(tmpRec_, rec);
    const QScopedValueRollback st(state_, dsFilter);
    OnFilterRecord(*this, accept);
    return accept;
}

bool TDataSet::lessThan(TRecord *a, TRecord *b)
{
    for (TField *f : sortFields_) {
        const int c = kvCompareValues(valueOf(a, f), valueOf(b, f), sortNoCase_);
        // Descending order turns every sort field around. Equal rows must give false in both
        // directions, as the sort algorithms require, so the sign is tested and the result not
        // simply negated.
        if (c != 0)
            return sortDesc_ ? c > 0 : c < 0;
    }
    return false;
}

// Chooses and sorts the rows afresh but leaves cur_ as it was; callers must set the cursor
// afterwards, since its old index may now mean another row or none.
void TDataSet::rebuildView()
{
    view_.clear();
    bool sortsOnCalc = false;
    for (TField *f : sortFields_)
        sortsOnCalc = sortsOnCalc || f->FieldKind() != fkData;
    // with neither master fields nor a filter event every record is seen (see acceptRecord); the
    // view grows by push_back: one exact copy of a large store made the heap shrink and grow
    // again with every opening (page faults worth more than the copy saves)
    const bool selects = (MasterSource() && !MasterFields.isEmpty() && !DetailFields.isEmpty()) || (filtered_ && OnFilterRecord);
    for (TRecord *r : store_) {
        if (selects && !acceptRecord(r))
            continue;
        // lessThan only reads stored values, so calculated sort fields must be filled before the
        // sort.
        if (sortsOnCalc)
            calcRecord(r);
        view_.push_back(r);
    }
    // Stable, so rows with equal keys stay in the order of the store.
    if (!sortFields_.isEmpty())
        std::stable_sort(view_.begin(), view_.end(), [this](TRecord *a, TRecord *b) { return lessThan(a, b); });
}

// Puts a single posted row in its place without rebuilding the view, and moves the cursor to it.
// The row is taken out first, because the binary search below needs the rest to be in order.
void TDataSet::placeInView(TRecord *rec, bool isNew)
{
    int oldPos = -1;
    if (!isNew) {
        auto it = std::find(view_.begin(), view_.end(), rec);
        if (it != view_.end()) {
            oldPos = int(it - view_.begin());
            view_.erase(it);
        }
    }
    if (!acceptRecord(rec)) {
        // The row no longer passes the filter, so the cursor goes to the one that took its place.
        // If index 4 of five rows drops out, min(4, 3) gives 3; an emptied view gives -1.
        cur_ = std::min(oldPos >= 0 ? oldPos : cur_, int(view_.size()) - 1);
        return;
    }
    int pos;
    if (!sortFields_.isEmpty()) {
        calcRecord(rec);
        // upper_bound puts the row behind those with the same key.
        pos = int(std::upper_bound(view_.begin(), view_.end(), rec,
                                   [this](TRecord *a, TRecord *b) { return lessThan(a, b); })
                  - view_.begin());
    } else if (!isNew && oldPos >= 0) {
        pos = oldPos;
    } else {
        // A new row goes before the one it was inserted at, or to the end if there is none or the
        // filter hides it.
        auto at = insertBefore_ ? std::find(view_.begin(), view_.end(), insertBefore_) : view_.end();
        pos = int(at - view_.begin());
    }
    view_.insert(view_.begin() + pos, rec);
    cur_ = pos;
}

void TDataSet::SetFiltered(bool on)
{
    if (on == filtered_)
        return;
    // A pending edit is finished under the old filter, before the rows are chosen anew.
    if (Active())
        CheckBrowseMode();
    filtered_ = on;
    if (Active()) {
        rebuildView();
        First();
    }
}

void TDataSet::SetSortedField(const QString &fields, bool descending, bool caseInsensitive)
{
    if (Active())
        CheckBrowseMode();
    sortedField_ = fields;
    sortDesc_ = descending;
    sortNoCase_ = caseInsensitive;
    sortFields_ = fields.isEmpty() ? QList<TField *>() : GetFieldList(fields);
    if (Active()) {
        // Sorting changes the positions but not the ids, so the bookmark brings the cursor back to
        // the same row.
        const TBookmark b = GetBookmark();
        rebuildView();
        const int i = IndexOfBookmark(b);
        setCurrent(i >= 0 ? i : (view_.empty() ? -1 : 0));
        DataEvent(deDataSetChange, nullptr);
    }
}

// ---------------------------------------------------------------------------- cursor

bool TDataSet::IsEmpty() const
{
    // A row being inserted counts, although it is only in the buffer.
    return view_.empty() && state_ != dsInsert;
}

int TDataSet::RecNo() const
{
    if (state_ == dsInsert || cur_ < 0)
        return 0;
    return cur_ + 1;
}

// Moves the cursor without events. The row is calculated here because rebuildView does so only
// where sorting or filtering needs it. An index of -1 means no row.
void TDataSet::setCurrent(int index)
{
    cur_ = index;
    if (index >= 0 && size_t(index) < view_.size())
        calcRecord(view_[size_t(index)]);
}

// Expects a valid index and an edit already finished by the caller. Both end marks are cleared,
// even if the target is the first or last row.
void TDataSet::scrollTo(int index)
{
    fire(BeforeScroll);
    const int distance = index - cur_;
    setCurrent(index);
    bof_ = eof_ = false;
    int d = distance;
    // The sources get the address of a local variable, which is valid only during the call.
    DataEvent(deDataSetScroll, &d);
    fire(AfterScroll);
}

void TDataSet::First()
{
    CheckActive();
    CheckBrowseMode();
    fire(BeforeScroll);
    setCurrent(view_.empty() ? -1 : 0);
    bof_ = true;
    eof_ = view_.empty();
    DataEvent(deDataSetChange, nullptr);
    fire(AfterScroll);
}

void TDataSet::Last()
{
    CheckActive();
    CheckBrowseMode();
    fire(BeforeScroll);
    // An empty view gives -1, the value for no row.
    setCurrent(int(view_.size()) - 1);
    eof_ = true;
    bof_ = view_.empty();
    DataEvent(deDataSetChange, nullptr);
    fire(AfterScroll);
}

// Returns the steps really taken. With 10 rows and cur_ 7, a distance of 5 aims at 12, is cut to
// 9, sets eof_ and returns 2; a further step forward then does nothing and returns 0.
int TDataSet::MoveBy(int distance)
{
    CheckActive();
    CheckBrowseMode();
    fire(BeforeScroll);
    const int n = int(view_.size());
    int moved = 0;
    if ((distance > 0 && !eof_) || (distance < 0 && !bof_)) {
        eof_ = bof_ = false;
        int target = cur_ + distance;
        if (target >= n) {
            target = n - 1;
            eof_ = true;
        }
        if (target < 0) {
            target = 0;
            bof_ = true;
        }
        moved = target - cur_;
        setCurrent(target);
        // A step beyond the last row may only set eof_ without moving, and then no scroll event is
        // sent. Loops that step until the end stop through this.
        if (moved != 0)
            DataEvent(deDataSetScroll, &moved);
    }
    fire(AfterScroll);
    return moved;
}

void TDataSet::SetRecNo(int recNo)
{
    CheckActive();
    CheckBrowseMode();
    // Numbers start at 1. One out of range is ignored without an error, and the current one causes
    // no events.
    if (recNo < 1 || recNo > int(view_.size()) || recNo == cur_ + 1)
        return;
    scrollTo(recNo - 1);
}

// Returns the row's id and not its position, so it holds across sorting and filtering. 0 means no
// row, also during an insert.
TBookmark TDataSet::GetBookmark() const
{
    if (state_ == dsInsert || cur_ < 0 || size_t(cur_) >= view_.size())
        return 0;
    return view_[size_t(cur_)]->id;
}

int TDataSet::IndexOfBookmark(TBookmark b) const
{
    if (b == 0)
        return -1;
    // the view is searched anyway: an index of ids beside it would cost every loaded row a hash insert
    auto it = std::find_if(view_.begin(), view_.end(), [b](const TRecord *r) { return r->id == b; });
    return it == view_.end() ? -1 : int(it - view_.begin());
}

bool TDataSet::BookmarkValid(TBookmark b) const
{
    return Active() && IndexOfBookmark(b) >= 0;
}

void TDataSet::GotoBookmark(TBookmark b)
{
    CheckActive();
    CheckBrowseMode();
    // Looked up only after CheckBrowseMode, because posting may move rows to other positions.
    const int i = IndexOfBookmark(b);
    if (i < 0)
        throw EDatabaseError(u("Datensatz nicht gefunden"));
    scrollTo(i);
}

QVariantList TDataSet::toList(const QVariant &v)
{
    // Only a QVariantList counts as several keys; any other value becomes a list of one.
    if (v.typeId() == QMetaType::QVariantList)
        return v.toList();
    return {v};
}

bool TDataSet::matches(TField *f, const QVariant &value, const QVariant &search, TLocateOptions options)
{
    // A NULL key finds only NULL values, and a NULL value matches no other key.
    if (!search.isValid() || search.isNull())
        return !value.isValid();
    if (!value.isValid())
        return false;
    // Text fields compare as text, and only here do the options count: with loPartialKey "Mül"
    // finds "Müller". Other types compare after conversion of the key to the field's type.
    if (f->DataType() == ftString || f->DataType() == ftMemo || f->DataType() == ftGuid) {
        const QString v = value.toString(), s = search.toString();
        const auto cs = (options & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        return (options & loPartialKey) ? v.startsWith(s, cs) : v.compare(s, cs) == 0;
    }
    QVariant c;
    try {
        c = f->Coerce(search);
    } catch (const EDatabaseError &) {
        // A key that cannot be converted, such as letters for a number field, matches no row
        // instead of raising an error.
        return false;
    }
    return kvCompareValues(value, c, false) == 0;
}

// Goes through the view from the top and returns the first match or -1, so rows hidden by the
// filter are not found.
int TDataSet::FindRecordIndex(const QList<TField *> &fields, const QVariantList &values, TLocateOptions options)
{
    bool needsCalc = false;
    for (TField *f : fields)
        needsCalc = needsCalc || f->FieldKind() != fkData;
    for (size_t i = 0; i < view_.size(); ++i) {
        TRecord *rec = view_[i];
        if (needsCalc)
            calcRecord(rec);
        bool ok = true;
        // value(k) yields an invalid value when there are fewer keys than fields, so a missing key
        // searches for NULL.
        for (int k = 0; k < fields.size() && ok; ++k)
            ok = matches(fields[k], valueOf(rec, fields[k]), values.value(k), options);
        if (ok)
            return int(i);
    }
    return -1;
}

bool TDataSet::Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options)
{
    CheckActive();
    CheckBrowseMode();
    const int i = FindRecordIndex(GetFieldList(keyFields), toList(keyValues), options);
    if (i < 0)
        return false;
    scrollTo(i);
    return true;
}

// Reads from another row without moving the cursor, ending an edit or sending events, which lets
// calcRecord use it on a lookup set. One result field gives its bare value, several give a list; a
// closed set or no match gives an invalid value.
QVariant TDataSet::Lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields)
{
    if (!Active())
        return {};
    const int i = FindRecordIndex(GetFieldList(keyFields), toList(keyValues), 0);
    if (i < 0)
        return {};
    TRecord *rec = view_[size_t(i)];
    calcRecord(rec);
    const QList<TField *> rf = GetFieldList(resultFields);
    QVariantList out;
    for (TField *f : rf)
        out << valueOf(rec, f);
    return rf.size() == 1 ? out[0] : QVariant(out);
}

// The display position of the row being inserted, which is not in view_ yet: before insertBefore_
// or behind the last row. Outside an insert it is -1.
int TDataSet::insertIndex() const
{
    if (state_ != dsInsert)
        return -1;
    if (!insertBefore_)
        return int(view_.size());
    auto it = std::find(view_.begin(), view_.end(), insertBefore_);
    return int(it - view_.begin());
}

int TDataSet::ActiveIndex() const
{
    const int ip = insertIndex();
    return ip >= 0 ? ip : cur_;
}

// Directs field access to the row shown at index, which counts the row being inserted. If that row
// shows at 1 above three stored rows, index 0 is view_[0], 1 is the buffer, 2 is view_[1] and 3 is
// view_[2].
TDataSet::TRecordScope::TRecordScope(TDataSet &ds, int index) : ds_(ds), saved_(ds.scopeRec_)
{
    TRecord *rec = &ds.nullRec_;
    const int ip = ds.insertIndex();
    int stored = index;
    if (ip >= 0) {
        if (index == ip)
            rec = ds.buf_ ? ds.buf_.get() : ds.posted_;
        else if (index > ip)
            stored = index - 1;
    } else if (ds.state_ == dsEdit && index == ds.cur_) {
        // The row being edited shows its buffer, not the stored values.
        rec = ds.buf_.get();
    }
    if (rec == &ds.nullRec_ && stored >= 0 && size_t(stored) < ds.view_.size() && !(ip >= 0 && index == ip)) {
        rec = ds.view_[size_t(stored)];
        // Rows away from the cursor may not have been calculated yet. An index out of range stays
        // with nullRec_.
        ds.calcRecord(rec);
    }
    ds.scopeRec_ = rec ? rec : &ds.nullRec_;
}

TDataSet::TRecordScope::~TRecordScope()
{
    // Scopes may nest, so they must end in the reverse order of their making.
    ds_.scopeRec_ = static_cast<TRecord *>(saved_);
}

// ---------------------------------------------------------------------------- editing

void TDataSet::CheckOperation(const std::function<void()> &op, const TDataSetErrorEvent &onError)
{
    // Runs op until it succeeds or gives up. Without a handler, or if the handler leaves daFail,
    // the error goes on; daAbort turns it into EAbort; any other answer runs op again from its
    // beginning.
    for (;;) {
        try {
            op();
            return;
        } catch (const kv::EAbort &) {
            // EAbort passes through without asking the error handler.
            throw;
        } catch (const std::exception &e) {
            TDataAction action = daFail;
            if (onError)
                onError(*this, e, action);
            if (action == daFail)
                throw;
            if (action == daAbort)
                throw kv::EAbort();
        }
    }
}

// Ends a pending edit before the cursor or the view changes: a modified record is posted, an
// untouched one cancelled. If the post fails, the exception also stops the caller's move.
void TDataSet::CheckBrowseMode()
{
    CheckActive();
    DataEvent(deCheckBrowseMode, nullptr);
    if (IsEditState(state_)) {
        // Must come before the test of modified_, because the sources write their pending input
        // into the buffer here and thereby set it.
        UpdateRecord();
        if (modified_)
            Post();
        else
            Cancel();
    }
}

void TDataSet::UpdateRecord()
{
    if (!IsEditState(state_) && state_ != dsSetKey)
        throw EDatabaseError(u(kNotEditing));
    DataEvent(deUpdateRecord, nullptr);
}

void TDataSet::InitRecord()
{
    // Before the handler, so that OnNewRecord already finds calculated values.
    calcRecord(buf_.get());
    fire(OnNewRecord);
}

void TDataSet::Insert()
{
    insertRecord(false);
}

void TDataSet::Append()
{
    insertRecord(true);
}

// Opens an empty buffer for a new row; neither store_ nor view_ changes until Post. cur_ stays on
// the old row, to which Cancel can therefore return.
void TDataSet::insertRecord(bool append)
{
    CheckActive();
    CheckBrowseMode();
    if (!CanModify())
        throw EDatabaseError(u(kReadOnlySet));
    DoBeforeInsert();
    fire(BeforeScroll);
    const bool atRecord = !append && cur_ >= 0 && size_t(cur_) < view_.size();
    // Null means at the end, for Append as well as for an empty view.
    insertBefore_ = atRecord ? view_[size_t(cur_)] : nullptr;
    newBuffer(nextId_++, nullptr);
    SetState(dsInsert);
    try {
        InitRecord();
    } catch (...) {
        // If OnNewRecord throws, the set goes back to browsing with the old row instead of staying
        // in a half-made insert.
        buf_.reset();
        insertBefore_ = nullptr;
        SetState(dsBrowse);
        resync();
        throw;
    }
    if (append)
        eof_ = true;
    // Defaults set by OnNewRecord have marked the record as modified. Clearing the mark lets
    // CheckBrowseMode cancel a row that nobody has touched since.
    modified_ = false;
    DataEvent(deDataSetChange, nullptr);
    fire(AfterInsert);
    fire(AfterScroll);
}

void TDataSet::Edit()
{
    if (IsEditState(state_))
        return;
    CheckActive();
    // With no row to edit, a new one is inserted instead.
    if (view_.empty()) {
        Insert();
        return;
    }
    CheckBrowseMode();
    if (!CanModify())
        throw EDatabaseError(u(kReadOnlySet));
    DoBeforeEdit();
    CheckOperation([this] {
        // Editing works on a copy, so the stored row keeps its values until Post. The copy bears
        // the same id.
        const TRecord *rec = view_[size_t(cur_)];
        newBuffer(rec->id, rec->values);
    }, OnEditError);
    SetState(dsEdit);
    DataEvent(deRecordChange, nullptr);
    fire(AfterEdit);
}

void TDataSet::CheckRequiredFields()
{
    for (auto &f : fields_) {
        // Read-only fields are left out because setFieldValue refuses input for them. The focus
        // goes to the empty field before the error is raised.
        if (f->Required && !f->ReadOnly && f->FieldKind() == fkData && f->IsNull()) {
            f->FocusControl();
            throw EDatabaseError(u("Feld '%1' muss einen Wert haben").arg(f->DisplayName()));
        }
    }
}

void TDataSet::InternalPost()
{
    CheckRequiredFields();
    if (state_ == dsEdit) {
        TRecord *rec = view_[size_t(cur_)];
        // The values are copied into the existing record, whose address and id stay the same, so
        // view pointers and bookmarks remain valid.
        std::copy_n(buf_->values, width(), rec->values);
        placeInView(rec, false);
    } else {
        // the buffer's values move into the store: loaded rows come by the thousand
        TRecord *p = newRecord();
        p->id = buf_->id;
        // newRecord returned raw memory, so the values are constructed there and not assigned.
        std::uninitialized_move_n(buf_->values, width(), p->values);
        buf_.reset();
        // The row gets its place in the store too, so a later rebuild of an unsorted view shows it
        // at the same spot.
        auto at = insertBefore_ ? std::find(store_.begin(), store_.end(), insertBefore_) : store_.end();
        store_.insert(at, p);
        // The state is still dsInsert but buf_ is gone; a filter or calculation handler called by
        // placeInView can reach the new row through this.
        posted_ = p;
        placeInView(p, true);
    }
}

void TDataSet::Post()
{
    CheckActive();
    if (!IsEditState(state_))
        return;
    // Fetches pending input from the controls before BeforePost and the required-field check look
    // at the buffer.
    UpdateRecord();
    DataEvent(deCheckBrowseMode, nullptr);
    DoBeforePost();
    {
        // Clears posted_ on failure as well, so it never outlives the posting.
        const auto stored = qScopeGuard([this] { posted_ = nullptr; });
        CheckOperation([this] { InternalPost(); }, OnPostError);
    }
    // Reached only after a successful post. On an exception the edit state stays, so the user can
    // correct the record.
    buf_.reset();
    insertBefore_ = nullptr;
    SetState(dsBrowse);
    resync();
    if (!loading_)
        fire(AfterPost);
}

void TDataSet::Cancel()
{
    if (!IsEditState(state_))
        return;
    DataEvent(deCheckBrowseMode, nullptr);
    fire(BeforeCancel);
    // Runs while the buffer still exists. The stored row was never changed, so dropping the buffer
    // is all the undoing needed.
    InternalCancel();
    buf_.reset();
    insertBefore_ = nullptr;
    SetState(dsBrowse);
    resync();
    fire(AfterCancel);
}

void TDataSet::InternalDelete()
{
    TRecord *rec = view_[size_t(cur_)];
    view_.erase(view_.begin() + cur_);
    auto it = std::find(store_.begin(), store_.end(), rec);
    if (it != store_.end())
        store_.erase(it);
    // The values become NULL but are not destroyed: newRecord destroys them on reuse, and the
    // blocks destroy them on clearing. It also frees large contents at once.
    std::fill_n(rec->values, width(), QVariant());
    free_.push_back(rec);
    // The cursor stays at its index and so lands on the next row, on the new last one if the last
    // was deleted, or on -1 if none is left.
    cur_ = std::min(cur_, int(view_.size()) - 1);
}

void TDataSet::Delete()
{
    CheckActive();
    // A row being inserted is not in the store yet, so deleting it is just a cancel.
    if (state_ == dsInsert) {
        Cancel();
        return;
    }
    if (view_.empty())
        throw EDatabaseError(u(kEmpty));
    if (!CanModify())
        throw EDatabaseError(u(kReadOnlySet));
    DataEvent(deCheckBrowseMode, nullptr);
    fire(BeforeDelete);
    fire(BeforeScroll);
    CheckOperation([this] { InternalDelete(); }, OnDeleteError);
    // If the row was being edited, its buffer goes with it, without being posted.
    buf_.reset();
    SetState(dsBrowse);
    resync();
    fire(AfterDelete);
    fire(AfterScroll);
}

// Puts cursor and end marks right after the view has changed, then has the sources read everything
// anew. With three rows a cur_ of 5 becomes 2, and -1 becomes 0.
void TDataSet::resync()
{
    if (cur_ >= int(view_.size()))
        cur_ = int(view_.size()) - 1;
    if (cur_ < 0 && !view_.empty())
        cur_ = 0;
    setCurrent(cur_);
    if (view_.empty())
        eof_ = bof_ = true;
    else
        eof_ = bof_ = false;
    DataEvent(deDataSetChange, nullptr);
}

void TDataSet::Refresh()
{
    CheckActive();
    CheckBrowseMode();
    const TBookmark b = GetBookmark();
    // Filters and sorts the rows already held; this version loads nothing.
    rebuildView();
    const int i = IndexOfBookmark(b);
    // If the row has left the view, the cursor keeps its position as far as there are rows.
    cur_ = i >= 0 ? i : std::min(cur_, int(view_.size()) - 1);
    resync();
}

// ---------------------------------------------------------------------------- events to the views

void TDataSet::DataEvent(TDataEvent event, void *info)
{
    // The order matters: the record is marked and recalculated first, so OnChange and then the
    // sources find calculated fields up to date. OnChange also runs while the controls are
    // disabled.
    if (event == deFieldChange) {
        TField *f = static_cast<TField *>(info);
        if (f->FieldKind() == fkData)
            modified_ = true;
        // inCalc_ keeps a change made during calculation from starting another one.
        if (AutoCalcFields && IsEditState(state_) && !inCalc_)
            calcRecord(buf_.get());
        if (f->OnChange)
            f->OnChange(*f);
    }
    // These two pass even while controls are disabled; without deUpdateRecord, input still held by
    // a control would be missing from the post.
    if (disableCount_ == 0 || event == deUpdateRecord || event == deFocusControl)
        notifySources(event, info);
}

void TDataSet::notifySources(TDataEvent event, void *info)
{
    // Goes through a copy, because a source's reaction may attach or detach sources and so change
    // the list during the loop.
    const std::vector<TDataSource *> copy = sources_;
    for (TDataSource *s : copy)
        s->DataEvent(event, info);
}

void TDataSet::DisableControls()
{
    // Calls may nest; only the outermost remembers the state, for comparison in EnableControls.
    if (disableCount_++ == 0)
        disableState_ = state_;
}

void TDataSet::EnableControls()
{
    // A call without a matching DisableControls does nothing, and inner calls only count down.
    if (disableCount_ == 0 || --disableCount_ > 0)
        return;
    // Events held back are not repeated one by one: a state change is reported if the state now
    // differs, followed by a single data change for an open set.
    if (disableState_ != state_)
        notifySources(deUpdateState, nullptr);
    if (Active())
        notifySources(deDataSetChange, nullptr);
}

// ---------------------------------------------------------------------------- master/detail

TDataSource *TDataSet::MasterSource() const
{
    // Through the link, so that a master source that goes away is forgotten.
    return masterLink_ ? masterLink_->DataSource() : nullptr;
}

void TDataSet::SetMasterSource(TDataSource *source)
{
    if (source && source->DataSet() == this)
        throw EDatabaseError(u("Zirkuläre Datenverbindungen sind nicht erlaubt"));
    if (source == MasterSource())
        return;
    if (!source) {
        masterLink_.reset();
        // With the link gone the master no longer restricts the rows, so the view is built again.
        if (Active())
            MasterChanged();
        return;
    }
    if (!masterLink_)
        masterLink_ = std::make_unique<TMasterLink>(*this);
    masterLink_->SetDataSource(source);   // tells the detail through ActiveChanged
}

void TDataSet::MasterChanged()
{
    if (!Active())
        return;
    // A pending detail edit is finished before its row can leave the view. A closed set needs none
    // of this, as opening it builds the view for the master's row.
    CheckBrowseMode();
    rebuildView();
    First();
}
