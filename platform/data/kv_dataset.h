#pragma once
// Dataset core: fields, states, events, cursor, bookmarks, calculated and lookup fields,
// filter, sort, Locate/Lookup and master/detail. Every dataset keeps its rows in memory;
// database datasets fill or write them through the hooks below.
//
// Observers (grids, editors) never poll: they attach a TDataLink through a TDataSource
// (kv_datasource.h) and hear of state, scroll, record and field changes. A view that must
// read rows other than the current one does so inside a TDataSet::TRecordScope.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QHash>
#include "platform/core/kv_datetime.h"
#include "platform/core/kv_error.h"
#include "platform/core/kv_fixed.h"
#include "platform/core/kv_range.h"
#include <deque>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

class TDataSet;
class TDataSource;
class TDataLink;

// A failure of the dataset layer (state, field value, required field, missing field).
class EDatabaseError : public kv::Exception {
public:
    using kv::Exception::Exception;
    QString Message() const { return message(); }
};

enum TFieldType {
    ftUnknown, ftString, ftSmallint, ftInteger, ftLargeint, ftBoolean, ftFloat,
    ftFixed,    // fixed point with four decimals (kv::Fixed4)
    ftDate, ftTime, ftDateTime, ftMemo, ftBlob, ftGuid, ftAutoInc
};
enum TFieldKind { fkData, fkCalculated, fkLookup };
enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter };
enum TDataEvent {
    deFieldChange, deRecordChange, deDataSetChange, deDataSetScroll, deLayoutChange,
    deUpdateRecord, deUpdateState, deCheckBrowseMode, dePropertyChange, deFieldListChange,
    deFocusControl
};
enum TDataAction { daFail, daAbort, daRetry };
enum TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = int;
// A bookmark names a record for as long as it exists; 0 is no bookmark.
using TBookmark = qint64;

struct TFieldDef {
    QString Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;
    bool Required = false;
    bool ReadOnly = false;
    kv::TValueRange Range;   // numeric columns: what the column holds
};

class TField {
public:
    using TGetTextEvent = std::function<void(TField &sender, QString &text, bool displayText)>;
    using TSetTextEvent = std::function<void(TField &sender, const QString &text)>;
    using TFieldNotifyEvent = std::function<void(TField &sender)>;

    TField(TDataSet *dataSet, const QString &name, TFieldType type, int size, TFieldKind kind);
    TField(const TField &) = delete;
    TField &operator=(const TField &) = delete;

    TDataSet *DataSet() const { return dataSet_; }
    QString FieldName() const { return name_; }
    TFieldType DataType() const { return type_; }
    TFieldKind FieldKind() const { return kind_; }
    int Size() const { return size_; }
    int Index() const { return index_; }
    bool Calculated() const { return kind_ == fkCalculated; }
    bool Lookup() const { return kind_ == fkLookup; }
    // Text fields in the sense of "string field": their empty text is posted as NULL.
    bool IsStringField() const { return type_ == ftString || type_ == ftGuid; }
    bool IsNumeric() const;

    QString DisplayLabel() const { return displayLabel_.isEmpty() ? name_ : displayLabel_; }
    void SetDisplayLabel(const QString &s) { displayLabel_ = s; }
    QString DisplayName() const { return DisplayLabel(); }
    QString Origin;               // table column the field came from, when it differs
    bool Required = false;
    bool ReadOnly = false;
    bool Visible = true;
    int DisplayWidth = 0;
    QString DisplayFormat;        // FormatFloat / FormatDateTime pattern
    QString EditFormat;           // numeric fields only; empty: plain number
    QString DisplayValues;        // boolean fields: "true text;false text"
    // Numeric fields: the values the column holds. A value set beyond it is refused
    // (kv::ERangeError naming the field's label, the value and the range).
    kv::TValueRange Range;

    // Lookup fields: LookupDataSet.Lookup(LookupKeyFields, values of KeyFields, LookupResultField)
    TDataSet *LookupDataSet = nullptr;
    QString LookupKeyFields;
    QString LookupResultField;
    QString KeyFields;

    TGetTextEvent OnGetText;
    TSetTextEvent OnSetText;
    TFieldNotifyEvent OnValidate;  // sees the new value; raising keeps the old one
    TFieldNotifyEvent OnChange;

    bool IsNull() const;
    QVariant Value() const;       // NULL is an invalid QVariant
    void SetValue(const QVariant &v);
    void Clear() { SetValue(QVariant()); }

    QString AsString() const;
    int AsInteger() const;
    qint64 AsLargeInt() const;
    double AsFloat() const;
    kv::Fixed4 AsFixed() const;
    bool AsBoolean() const;
    kv::TDateTime AsDateTime() const;   // 0 when NULL
    QDateTime AsQDateTime() const;
    QDate AsDate() const { return AsQDateTime().date(); }
    QByteArray AsBytes() const;
    void SetAsString(const QString &s);
    void SetAsInteger(int v) { SetValue(v); }
    void SetAsLargeInt(qint64 v) { SetValue(v); }
    void SetAsFloat(double v) { SetValue(v); }
    void SetAsFixed(kv::Fixed4 v) { SetValue(QVariant::fromValue(v)); }
    void SetAsBoolean(bool v) { SetValue(v); }
    void SetAsDateTime(kv::TDateTime v);   // 0 clears the field
    void SetAsQDateTime(const QDateTime &v) { SetValue(v); }
    void SetAsDate(const QDate &v) { SetValue(v); }

    // Edit text (EditFormat) and display text (DisplayFormat), both through OnGetText.
    QString Text() const { return textOf(false); }
    QString DisplayText() const { return textOf(true); }
    // Text typed by the user: through OnSetText when set, else parsed by the field type.
    void SetText(const QString &s);

    // Asks the control bound to this field to take the focus (deFocusControl).
    void FocusControl();

    // Converts a value to the field's stored type; raises EDatabaseError when impossible.
    QVariant Coerce(const QVariant &v) const;
    // Same-value comparison of two stored values of this field (NULLs equal each other).
    static bool SameValue(const QVariant &a, const QVariant &b);

protected:
    virtual QString GetText(bool displayText) const;

private:
    friend class TDataSet;
    QString textOf(bool displayText) const;
    TDataSet *dataSet_;
    QString name_;
    TFieldType type_;
    int size_;
    TFieldKind kind_;
    int index_ = -1;
    QString displayLabel_;
};

// The values of one record read from a data source (TDataSet::AddLoadedRecord), made in place:
// each value is constructed once from what the source gives, and the fields not put are NULL.
// Putting in field order is the fast way; an earlier field is assigned.
class TLoadedValues {
public:
    TLoadedValues(TLoadedValues &&o) noexcept : slots_(o.slots_), count_(o.count_), next_(o.next_) { o.count_ = o.next_ = 0; }
    TLoadedValues(const TLoadedValues &) = delete;
    TLoadedValues &operator=(const TLoadedValues &) = delete;
    TLoadedValues &operator=(TLoadedValues &&) = delete;
    ~TLoadedValues() { fillTo(count_); }

    // The value of the field at that index, as make() gives it.
    template <class Make> void Put(int index, Make &&make)
    {
        Q_ASSERT(index >= 0 && index < count_);
        if (index < next_) {
            slots_[index] = make();
            return;
        }
        fillTo(index);
        // a throwing make() leaves this slot to the destructor's NULLs
        new (slots_ + index) QVariant(make());
        next_ = index + 1;
    }

private:
    friend class TDataSet;
    TLoadedValues(QVariant *values, int count) : slots_(values), count_(count) {}
    void fillTo(int index) noexcept
    {
        for (; next_ < index; ++next_)
            new (slots_ + next_) QVariant();
    }
    QVariant *slots_;
    int count_;
    int next_ = 0;
};

class TDataSet {
public:
    using TDataSetNotifyEvent = std::function<void(TDataSet &)>;
    using TDataSetErrorEvent = std::function<void(TDataSet &, const std::exception &, TDataAction &)>;
    using TFilterRecordEvent = std::function<void(TDataSet &, bool &accept)>;

    TDataSet();
    virtual ~TDataSet();
    TDataSet(const TDataSet &) = delete;
    TDataSet &operator=(const TDataSet &) = delete;

    QString Name;

    // --- structure -------------------------------------------------------------------
    std::vector<TFieldDef> &FieldDefs() { return fieldDefs_; }
    const std::vector<TFieldDef> &FieldDefs() const { return fieldDefs_; }
    // Persistent fields are added while the dataset is closed.
    TField *AddField(const QString &name, TFieldType type, int size = 0, TFieldKind kind = fkData);
    void RemoveField(TField *field);
    int FieldCount() const { return int(fields_.size()); }
    TField *Fields(int i) const { return fields_.at(size_t(i)).get(); }
    TField *FindField(const QString &name) const;        // case-insensitive; null when missing
    TField *FieldByName(const QString &name) const;      // raises "Feld '%s' nicht gefunden"
    QList<TField *> GetFieldList(const QString &names) const;  // "A;B"
    bool DefaultFields() const { return defaultFields_; }
    // Field definitions from the data source (a query's columns); default fields come from them.
    void UpdateFieldDefs();
    // Copies the field definitions and fields (not calculated ones as calculated) of another dataset.
    void CreateFieldsFrom(const TDataSet &source, bool calculatedAsData);

    // --- state -----------------------------------------------------------------------
    bool Active() const { return state_ != dsInactive; }
    void SetActive(bool on);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    TDataSetState State() const { return state_; }
    bool Modified() const { return modified_; }
    bool CanModify() const { return GetCanModify(); }
    bool AutoCalcFields = true;

    // --- cursor ----------------------------------------------------------------------
    void First();
    void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    int MoveBy(int distance);
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    bool IsEmpty() const;
    int RecordCount() const { return int(view_.size()); }
    int RecNo() const;                   // 1-based; 0 when there is no current record
    void SetRecNo(int recNo);

    TBookmark GetBookmark() const;
    bool BookmarkValid(TBookmark b) const;
    void GotoBookmark(TBookmark b);
    void FreeBookmark(TBookmark) {}

    bool Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options = 0);
    QVariant Lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields);

    // --- editing ---------------------------------------------------------------------
    void Insert();
    void Append();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    void CheckBrowseMode();               // posts pending edits
    void UpdateRecord();                  // editors write their pending text
    void Refresh();                       // re-reads calculated values and notifies

    // --- filter, sort ----------------------------------------------------------------
    bool Filtered() const { return filtered_; }
    void SetFiltered(bool on);
    // Semicolon-separated field names; empty: storage order.
    QString SortedField() const { return sortedField_; }
    void SetSortedField(const QString &fields, bool descending = false, bool caseInsensitive = false);
    bool SortedDescending() const { return sortDesc_; }
    bool SortedCaseInsensitive() const { return sortNoCase_; }

    // --- controls --------------------------------------------------------------------
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }

    // --- master/detail ---------------------------------------------------------------
    // Memory datasets follow the master through MasterFields/DetailFields (rows whose
    // detail fields equal the master's fields); query datasets reload with parameters.
    TDataSource *MasterSource() const;
    void SetMasterSource(TDataSource *source);
    QString MasterFields;
    QString DetailFields;

    // --- reading other rows (views) ------------------------------------------------------
    // Views show DisplayCount() rows: the stored records in the current order and, while a
    // record is being inserted, the new record at its place (before the record that was
    // current for Insert, at the end for Append). ActiveIndex() is the current row among them.
    // While a scope lives, the fields read the row at the given 0-based display index (the
    // edit buffer for the row being edited or inserted); an index out of range reads NULLs.
    // No events fire.
    class TRecordScope {
    public:
        TRecordScope(TDataSet &ds, int index);
        ~TRecordScope();
        TRecordScope(const TRecordScope &) = delete;
        TRecordScope &operator=(const TRecordScope &) = delete;
    private:
        TDataSet &ds_;
        void *saved_;
    };
    int DisplayCount() const { return RecordCount() + (state_ == dsInsert ? 1 : 0); }
    int ActiveIndex() const;

    // --- events ----------------------------------------------------------------------
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotifyEvent OnNewRecord, OnCalcFields;
    TFilterRecordEvent OnFilterRecord;
    TDataSetErrorEvent OnPostError, OnEditError, OnDeleteError;

    // Sends an event to the data sources (and handles field changes first).
    virtual void DataEvent(TDataEvent event, void *info);

protected:
    // A record's values, one per field (fields are fixed while open), live in the dataset's
    // value blocks, or in the edit buffer's own storage; null only for the reads of nothing.
    struct TRecord {
        qint64 id = 0;
        QVariant *values = nullptr;
    };

    // Hooks of the concrete datasets (names of the classic dataset).
    virtual void InternalOpen();        // creates default fields when needed
    virtual bool NeedsDefaultFields() const { return fields_.empty(); }
    virtual void InternalClose() {}
    virtual void InternalInitFieldDefs() {}
    virtual void InternalPost();        // checks required fields and stores the buffer
    virtual void InternalDelete();      // removes the current record
    virtual void InternalCancel() {}
    virtual void InitRecord();          // fresh insert buffer (OnNewRecord runs afterwards)
    virtual bool GetCanModify() const { return true; }
    virtual void DoBeforeOpen() { fire(BeforeOpen); }
    virtual void DoAfterOpen();
    virtual void DoBeforeEdit() { fire(BeforeEdit); }
    virtual void DoBeforeInsert() { fire(BeforeInsert); }
    // Rows put in while Loading() are no user's posts: BeforePost and AfterPost stay silent.
    virtual void DoBeforePost() { if (!loading_) fire(BeforePost); }
    virtual void DestroyFields();
    virtual void CreateFields();
    // Drops every field but keep (null: every one) while closed, indexing the rest once: a
    // removal one by one re-indexes all names each time.
    void RemoveFieldsExcept(const TField *keep);
    virtual void MasterChanged();        // the master scrolled or changed

    void CheckActive() const;
    void CheckRequiredFields();
    void SetState(TDataSetState s);
    void fire(const TDataSetNotifyEvent &e) { if (e) e(*this); }
    // Runs an operation under an error event: retry, abort silently or fail.
    void CheckOperation(const std::function<void()> &op, const TDataSetErrorEvent &onError);
    // For destructors: closes without firing events (the handlers' owners may be gone).
    // Every class that overrides InternalClose calls it in its own destructor.
    void CloseForDestroy();
    // Field definitions read again and default fields made from them.
    void CreateDefaultFields();
    bool Loading() const { return loading_; }
    void SetLoading(bool on) { loading_ = on; }
    // Direct write of a field in the active buffer: no checks, no events.
    void SetFieldRaw(TField *field, const QVariant &v);
    // Removes every row (closed datasets drop their rows anyway).
    void ClearRows();
    // Rows read from a data source while Loading(): stored as they come, without an insert's
    // events, checks and notifications (no user made them). Put the row's values (already of the
    // fields' types) before adding the next; EndLoadedRecords then orders and filters the view.
    TLoadedValues AddLoadedRecord();
    void EndLoadedRecords();
    // Bookmark of the record at a 0-based view position.
    TBookmark BookmarkAt(int index) const { return view_.at(size_t(index))->id; }
    int IndexOfBookmark(TBookmark b) const;
    // 0-based position in the current order of the first record whose field equals value.
    int FindRecordIndex(const QList<TField *> &fields, const QVariantList &values, TLocateOptions options);

private:
    friend class TField;
    friend class TDataSource;
    class TMasterLink;

    QVariant getFieldValue(const TField *f) const;
    const QVariant &valueOf(const TRecord *rec, const TField *f) const;   // NULL where there is none
    bool fieldIsNull(const TField *f) const;
    void setFieldValue(TField *f, const QVariant &v);
    TRecord *activeRecord() const;
    TRecord *newRecord();                 // its values still to be constructed
    void newBuffer(qint64 id, const QVariant *from);   // from: null for NULLs
    size_t width() const { return values_.width(); }
    void calcRecord(TRecord *rec);
    bool acceptRecord(TRecord *rec);
    bool lessThan(TRecord *a, TRecord *b);
    void rebuildView();
    void placeInView(TRecord *rec, bool isNew);
    void insertRecord(bool append);
    int insertIndex() const;              // display index of the new record; -1 when none
    void scrollTo(int index);             // with scroll events
    void setCurrent(int index);           // no events
    void resync();
    void notifySources(TDataEvent event, void *info);
    void initFieldIndexes();
    static QVariantList toList(const QVariant &v);
    bool matches(TField *f, const QVariant &value, const QVariant &search, TLocateOptions options);

    std::vector<TFieldDef> fieldDefs_;
    std::vector<std::unique_ptr<TField>> fields_;
    // Name look-ups run per row in calculated fields and grids: by the name as written, then
    // case-folded. Valid while it covers every field (initFieldIndexes rebuilds it).
    QHash<QString, TField *> byName_, byFoldedName_;
    bool defaultFields_ = false;
    TDataSetState state_ = dsInactive;
    // Records live in pool_ (a deque keeps them in place) and are handed out by newRecord, each
    // with its values in values_: a query's rows by the hundred thousand then cost no
    // allocation of their own, and closing frees them in blocks. store_ is the storage order;
    // free_ holds deleted ones (their values NULL).
    class TValueBlocks {
    public:
        TValueBlocks() = default;
        TValueBlocks(const TValueBlocks &) = delete;
        TValueBlocks &operator=(const TValueBlocks &) = delete;
        ~TValueBlocks() { clear(); }
        // Room for the values of one more record, not yet constructed.
        QVariant *take();
        // Destroys every value taken (all constructed by then) and sets the values per record.
        void reset(size_t width);
        size_t width() const { return width_; }
    private:
        void clear();
        struct Block { QVariant *values; size_t rows, used; };
        std::vector<Block> blocks_;
        size_t width_ = 0;
    };
    TValueBlocks values_;
    std::deque<TRecord> pool_;
    std::vector<TRecord *> free_;
    std::vector<TRecord *> store_;
    std::vector<TRecord *> view_;
    qint64 nextId_ = 1;
    int cur_ = -1;
    bool eof_ = true, bof_ = true;
    std::unique_ptr<TRecord> buf_;        // edit or insert buffer
    std::vector<QVariant> bufValues_;     // its values
    TRecord *posted_ = nullptr;           // a new record's buffer once stored, until its post ends
    TRecord *insertBefore_ = nullptr;     // anchor of an Insert; null: append
    TRecord *tmpRec_ = nullptr;           // calc/filter target
    TRecord *scopeRec_ = nullptr;         // TRecordScope target
    TRecord nullRec_;                     // reads of a scope out of range
    bool modified_ = false;
    bool filtered_ = false;
    QString sortedField_;
    bool sortDesc_ = false, sortNoCase_ = false;
    QList<TField *> sortFields_;
    int disableCount_ = 0;
    TDataSetState disableState_ = dsInactive;
    bool loading_ = false;
    bool inCalc_ = false;
    bool hasCalcFields_ = false;
    std::vector<TDataSource *> sources_;
    std::unique_ptr<TMasterLink> masterLink_;
};

// The two states in which the current record is being changed.
inline bool IsEditState(TDataSetState s) { return s == dsEdit || s == dsInsert; }

// Read for every cell a grid or a report shows: inline.
inline TDataSet::TRecord *TDataSet::activeRecord() const
{
    if (tmpRec_)
        return tmpRec_;
    if (scopeRec_)
        return scopeRec_;
    if (IsEditState(state_) && (buf_ || posted_))
        return buf_ ? buf_.get() : posted_;
    if (cur_ >= 0 && size_t(cur_) < view_.size())
        return view_[size_t(cur_)];
    return nullptr;
}

inline const QVariant &TDataSet::valueOf(const TRecord *rec, const TField *f) const
{
    static const QVariant null;
    if (!rec || !rec->values || size_t(f->index_) >= width())
        return null;
    return rec->values[size_t(f->index_)];
}

inline QVariant TDataSet::getFieldValue(const TField *f) const
{
    return valueOf(activeRecord(), f);
}

inline QVariant TField::Value() const { return dataSet_->getFieldValue(this); }
