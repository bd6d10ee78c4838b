#pragma once
// Key fields shown and typed as text. A search box sits beside a window's dataset with one item
// per key field; each item's search (a class from the registry, by name) holds the SQL of its
// kind of key: key to display text, typed text to key, the list to choose from. The field shows
// the text (cached per search while displayed), takes a typed number or short name back as the
// key, and when several rows match the window opens the list on those rows.
//
// Typed texts travel as the parameter :SUCH (a template's "'%s'" or "%s"); degree signs are
// dropped from them, as they always were. The window part (lookup combo, popup edit, browser)
// is database/ui/hvsFIBSearchBrowser.
#include "database/data/hvsFIBQuery.h"

#include <QHash>
#include <QObject>
#include <functional>
#include <map>
#include <memory>

class ThvsCustomFIBSearchBox;
class ThvsFIBSearchItem;
class TCustomHvsFIBSearch;

enum class ThvsSendKey { skNone, skTab, skReturn };
enum class TSearchAlignment { Left, Right, Center };
enum class TSearchEditorKind { LookupCombo, PopupEdit };

struct ThvsSearchFieldBeschreibung {
    QString FieldName;
    QString DisplayLabel;
    int DisplayWidth = 0;
    TSearchAlignment Alignment = TSearchAlignment::Left;
};

// The registry of search classes by class name (the last registered wins).
namespace hvsFIBSearchReg {
using TSearchFactory = std::function<std::unique_ptr<TCustomHvsFIBSearch>(ThvsFIBSearchItem &)>;
void RegisterSearchClass(const QString &className, TSearchFactory factory);
void UnregisterSearchClass(const QString &className);
// Null when the name is not registered.
const TSearchFactory *FindSearchClass(const QString &className);
} // namespace hvsFIBSearchReg

class TCustomHvsFIBSearch {
public:
    // Raises "kein Bezug zur Datenbank" when the box has no database.
    explicit TCustomHvsFIBSearch(ThvsFIBSearchItem &item);
    virtual ~TCustomHvsFIBSearch();
    TCustomHvsFIBSearch(const TCustomHvsFIBSearch &) = delete;
    TCustomHvsFIBSearch &operator=(const TCustomHvsFIBSearch &) = delete;

    virtual QString ClassName() const = 0;
    ThvsFIBSearchItem &Item() const { return item_; }
    ThvsCustomFIBSearchBox &Box() const;
    TField *Field() const;

    bool ReadOnly = false;
    bool RefreshBeforePopUp = false;

    // ---- templates (LoadTemplates resets them, then GetSQLTemplates fills them) ----
    QString KeyToTextSQL;   // parameter :ID
    QString TextToIdSQL;    // "%s" or "'%s'": the typed text
    // Tried in turn while the ones before found no row (looser matches of the typed text).
    QStringList TextToIdFallbackSQL;
    QString ListSQL;        // "'%s'": a typed text; NULL for the whole list
    TSearchAlignment Alignment = TSearchAlignment::Left;
    bool ListHeader = true;
    QString KeyFieldName;   // list column of the key
    QString ListFieldNames; // list columns of a lookup combo box, ";"-separated
    void LoadTemplates();

    virtual TSearchEditorKind EditorKind() const { return TSearchEditorKind::LookupCombo; }
    virtual QString GetDisplayFormat() const { return {}; }
    // 0 read-only, 1 display, 2 editing.
    virtual QString FormatRow(kv::fb::Statement &q, int mode) const;
    // Column descriptions of the list (labels, widths, alignment).
    virtual void InitListDataSet(TDataSet &ds);
    virtual bool IsKeyField(const QString &name) const { return name.compare(QStringLiteral("ID"), Qt::CaseInsensitive) == 0; }

    // Without keeping the browser the cache goes too; the list is reopened when it was open.
    void Refresh(bool keepBrowser);
    // Counts the refreshes (a new transaction among them): a list shown since an older one is
    // read again.
    int Generation() const { return generation_; }
    void ClearList()
    {
        cache_.clear();
        prefetched_ = false;
    }
    int CacheCount() const { return int(cache_.size()); }
    // Closes the popup list when there is one (never starts the transaction).
    void CloseList();

    // Every key's row at once: the key-to-text columns followed by the key. A grid that shows
    // many keys then asks the database once instead of once per key (empty: key by key).
    virtual QString AllTextsSQL() const { return {}; }
    // The display text of a key ("" for 0, "[key]" when no row describes it).
    QString GetKeyText(int key, bool useCache);
    // The field's display-text and set-text handlers.
    void KeyToText(TField &field, QString &text, bool displayText);
    void TextToKey(TField &field, const QString &text);

    // The texts the field shows for the rows its list offers, read at once (a grid column is
    // sized on the longest); none where the list is no short one of fixed texts (addresses).
    virtual QStringList ListTexts() { return {}; }

    // The check of a popup edit before its text is set: the outcome and, for None, the message.
    enum class TValidation { Empty, TakenByForm, One, Several, None };
    TValidation ValidateText(const QString &text, QString &errorText);
    // The choosable rows (the list template with NULL), opened on demand.
    ThvsFIBQuery &ListDataSet();
    // The list narrowed to the rows a typed text matches (after ValidateText gave Several).
    void OpenListMatches(const QString &text);
    // A row chosen in the list: the field takes its key.
    void TakeListRow();
    // The field takes a chosen list row's value of KeyFieldName: the key as it is when `isKey`
    // (the list's key column), else the short name through the field's text.
    void TakeKey(TField &field, const QVariant &value, bool isKey);
    bool ListKeyIsKey() const { return IsKeyField(KeyFieldName); }
    // Number of statements run on the lookup query (tests, benchmark).
    int LookupCount() const { return lookups_; }

    // Whether the browser was made (windows keep it here).
    std::shared_ptr<void> Browser;

protected:
    virtual void GetSQLTemplates() {}
    // Columns after those FormatRow reads (the key of AllTextsSQL).
    int ExtraColumns = 0;
    // The value bound to :SUCH for a typed text; false with a message when the text cannot be
    // such a key.
    virtual bool SearchValue(const QString &text, QVariant &value, QString &error) const;
    static QString Bound(const QString &sqlTemplate);
    // The list's rows as the field shows them, for a list whose rows read as the key-to-text
    // statement's.
    QStringList ListRowTexts();

private:
    kv::fb::Statement &lookup(const QString &sql);
    // The list template with NULL: every row it offers.
    QString wholeList() const;
    // Runs the text-to-key statement: the rows found (up to 2), the first key.
    int runTextToId(const QString &text, int &key, QString &error);
    // The keys of the first statement that finds any (the exact text, then the fallbacks), and
    // which of them found them (0 the exact text); -1 when nothing is found.
    int matchingKeys(const QVariant &value, QList<int> &keys, int limit);
    ThvsFIBSearchItem &item_;
    std::unique_ptr<kv::fb::Statement> lookup_;
    std::unique_ptr<ThvsFIBQuery> list_;
    QHash<int, QString> cache_;
    QString pendingText_;
    int pendingKey_ = 0;
    bool hasPending_ = false;
    bool prefetched_ = false;
    int lookups_ = 0;
    int generation_ = 0;
    void prefetch();
};

class ThvsFIBSearchItem {
public:
    explicit ThvsFIBSearchItem(ThvsCustomFIBSearchBox &box) : box_(box) {}
    ~ThvsFIBSearchItem();
    ThvsCustomFIBSearchBox &Box() const { return box_; }
    QString FieldName() const { return fieldName_; }
    void SetFieldName(const QString &name) { fieldName_ = name.toUpper(); }
    QString PropertiesClassName() const { return search_ ? search_->ClassName() : QString(); }
    // An unknown name leaves the item without search (the field shows plain values).
    void SetPropertiesClassName(const QString &name);
    TCustomHvsFIBSearch *Properties() const { return search_.get(); }
    QString DisplayName() const;
    // Goes with the item: a window's parts that may outlive it (a grid's column editors and
    // connections; a window frees its members before its child widgets) take it as their context.
    QObject *Lifetime() { return &lifetime_; }

private:
    ThvsCustomFIBSearchBox &box_;
    QString fieldName_;
    std::unique_ptr<TCustomHvsFIBSearch> search_;
    QObject lifetime_; // last: gone first
};

// Follows its transaction: a start drops the cached texts, an end closes the popup lists.
class ThvsCustomFIBSearchBox : public kv::fb::TransactionObserver {
public:
    ThvsCustomFIBSearchBox();
    virtual ~ThvsCustomFIBSearchBox();
    ThvsCustomFIBSearchBox(const ThvsCustomFIBSearchBox &) = delete;
    ThvsCustomFIBSearchBox &operator=(const ThvsCustomFIBSearchBox &) = delete;

    bool AutoClear = true;
    ThvsSendKey SendKeyValue = ThvsSendKey::skReturn;
    kv::fb::Database *DataBase() const { return db_; }
    kv::fb::Transaction *Transaction() const { return tr_; }
    void SetDatabase(kv::fb::Database *db, kv::fb::Transaction *tr);
    TDataSet *DataSet() const { return ds_; }
    void SetDataSet(TDataSet *ds);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool on);

    // Sender: field; OnlyTest: only whether the window takes the text; Supported: it does.
    std::function<void(TField &, const QString &, bool onlyTest, bool &supported)> OnFieldSetText;
    std::function<void(ThvsCustomFIBSearchBox &, TCustomHvsFIBSearch &)> OnInitPopUp;
    // The key the box sends after a choice (the window kit moves the focus).
    std::function<void(bool forward)> OnSendKey;

    ThvsFIBSearchItem &AddItem(const QString &fieldName, const QString &className);
    int Count() const { return int(items_.size()); }
    ThvsFIBSearchItem &GetItem(int index) const { return *items_.at(size_t(index)); }
    ThvsFIBSearchItem *ItemOf(const QString &fieldName) const;
    // Refreshes every search, or those of one class.
    void RefreshItems(const QString &className = QString());
    // Binds the display and set-text handlers of the dataset's key fields.
    void AssignFields(TDataSet *ds);
    void SendKey(bool forward);
    // The box's transaction started (or ended by commit retaining): cached texts are dropped
    // unless AutoClear is off. The transaction tells the box itself.
    void TransactionStarted() override;
    void TransactionEnded(bool retaining) override;
    void TransactionDestroyed() override { tr_ = nullptr; }

protected:
    virtual std::unique_ptr<ThvsFIBSearchItem> CreateItem() { return std::make_unique<ThvsFIBSearchItem>(*this); }

private:
    friend class ThvsFIBSearchItem;
    void unbind(ThvsFIBSearchItem &item);
    kv::fb::Database *db_ = nullptr;
    kv::fb::Transaction *tr_ = nullptr;
    TDataSet *ds_ = nullptr;
    bool readOnly_ = false;
    bool notifying_ = false;
    std::vector<std::unique_ptr<ThvsFIBSearchItem>> items_;
};
