/*
 * Shows the key fields of a dataset as text and turns typed text back into keys. A registered
 * factory makes the search for an item, and the box hooks that search into the field's OnGetText
 * and OnSetText handlers. Both directions share one lookup statement per search, so a result has
 * to be read and closed before the next lookup begins. Display texts stay in a cache by key until
 * a refresh clears it. The box observes its transaction and refreshes the searches on a start,
 * which is why lookups and the list start the transaction before they set anything up.
 */
#include "database/data/hvsFIBSearch.h"
#include "platform/fb/kv_fb_error.h"

#include <QRegularExpression>
#include "platform/core/kv_format.h"
#include "platform/fb/kv_fb_statement.h"

#include <QScopedValueRollback>

using kv::fb::Statement;

// ---- registry -------------------------------------------------------------------------------

namespace hvsFIBSearchReg {

namespace {
std::map<QString, TSearchFactory> &registry()
{
    // Built on first use, so classes can be registered from static initialisers in any order.
    static std::map<QString, TSearchFactory> classes;
    return classes;
}
} // namespace

void RegisterSearchClass(const QString &className, TSearchFactory factory) { registry()[className] = std::move(factory); }
void UnregisterSearchClass(const QString &className) { registry().erase(className); }

// The pointer leads into the map and holds until that name is unregistered; adding other classes
// does not move it.
const TSearchFactory *FindSearchClass(const QString &className)
{
    auto it = registry().find(className);
    return it == registry().end() ? nullptr : &it->second;
}

} // namespace hvsFIBSearchReg

// ---- search ---------------------------------------------------------------------------------

TCustomHvsFIBSearch::TCustomHvsFIBSearch(ThvsFIBSearchItem &item) : item_(item)
{
    // The check sits in the constructor, so SetDatabase has to come before the first AddItem with
    // a registered class.
    if (!item.Box().DataBase())
        throw kv::Exception(QStringLiteral("kein Bezug zur Datenbank"));
    // A copy, not a link: SetReadOnly of the box carries later changes over.
    ReadOnly = item.Box().ReadOnly();
}

TCustomHvsFIBSearch::~TCustomHvsFIBSearch() = default;

ThvsCustomFIBSearchBox &TCustomHvsFIBSearch::Box() const { return item_.Box(); }

// Looked up on each call, so a dataset changed in between is noticed; null without a dataset or
// without the field.
TField *TCustomHvsFIBSearch::Field() const
{
    TDataSet *ds = Box().DataSet();
    return ds ? ds->FindField(item_.FieldName()) : nullptr;
}

// Resets first, so that a template GetSQLTemplates leaves alone cannot keep the text of an earlier
// load. GetSQLTemplates is virtual, hence the item calls this after construction and not the
// constructor.
void TCustomHvsFIBSearch::LoadTemplates()
{
    KeyToTextSQL.clear();
    TextToIdSQL.clear();
    TextToIdFallbackSQL.clear();
    ListSQL.clear();
    KeyFieldName.clear();
    ListFieldNames.clear();
    Alignment = TSearchAlignment::Left;
    ListHeader = true;
    GetSQLTemplates();
}

QString TCustomHvsFIBSearch::Bound(const QString &sqlTemplate)
{
    QString s = sqlTemplate;
    // The quoted form goes first: "NAME='%s'" becomes "NAME=:SUCH". In the other order the quotes
    // would stay and turn the parameter into a literal.
    s.replace(QStringLiteral("'%s'"), QStringLiteral(":SUCH"));
    s.replace(QStringLiteral("%s"), QStringLiteral(":SUCH"));
    return s;
}

// The base version accepts every text and binds it as a string, less its degree signs; it never
// sets the error.
bool TCustomHvsFIBSearch::SearchValue(const QString &text, QVariant &value, QString &) const
{
    QString t = text;
    t.remove(QChar(0x00B0));
    value = t;
    return true;
}

QString TCustomHvsFIBSearch::FormatRow(Statement &q, int mode) const
{
    const kv::fb::Field first = q.field(0);
    QString text = first.asString();
    const QString format = GetDisplayFormat();
    // Only a non-null integer column takes the display format; other types keep their plain text.
    if (!format.isEmpty() && !first.isNull() &&
        (first.info().type == kv::fb::FieldType::SmallInt || first.info().type == kv::fb::FieldType::Integer ||
         first.info().type == kv::fb::FieldType::BigInt))
        text = kv::FormatFloat(format, first.asDouble());
    // Trailing extra columns do not count. During prefetch a row of text and key has 2 - 1 = 1
    // column to show, so the key is not mistaken for a second text.
    if (q.columnCount() - ExtraColumns < 2)
        return text;
    // With 12 and "Meier" in the first two columns, mode 0 gives "Meier", mode 1 "12 - Meier" and
    // mode 2 "12".
    switch (mode) {
    case 0: return q.field(1).asString();
    case 1: return kv::Format(QStringLiteral("%s - %s"), {text, q.field(1).asString()});
    default: return text;
    }
}

void TCustomHvsFIBSearch::InitListDataSet(TDataSet &ds)
{
    if (ds.FieldCount() > 0 && ds.Fields(0)->IsNumeric())
        ds.Fields(0)->DisplayFormat = GetDisplayFormat();
}

QString TCustomHvsFIBSearch::wholeList() const
{
    // The quotes are replaced along with the placeholder, so that SQL sees the keyword NULL and
    // not a text.
    QString sql = ListSQL;
    sql.replace(QStringLiteral("'%s'"), QStringLiteral("NULL"));
    return sql;
}

// Hands out the shared statement, set to the given SQL but not executed. The text comes by
// reference: when it is a template member, the start below may reload it through Refresh, and the
// comparison then sees the new text.
Statement &TCustomHvsFIBSearch::lookup(const QString &sql)
{
    ThvsCustomFIBSearchBox &box = Box();
    if (!box.DataBase())
        throw EDatabaseError(QStringLiteral("Database nicht definiert"));
    if (!box.Transaction())
        throw EDatabaseError(QStringLiteral("Transaktion nicht definiert"));
    // started here, before a statement runs: the box refreshes its searches on the start
    box.Transaction()->start();
    // A statement belongs to its transaction, so another transaction needs a new one. With
    // unchanged SQL it is reused as it is, which suits GetKeyText asking key after key.
    if (!lookup_ || &lookup_->transaction() != box.Transaction())
        lookup_ = std::make_unique<Statement>(*box.DataBase(), *box.Transaction(), sql);
    else if (lookup_->sql() != sql)
        lookup_->setSQL(sql);
    ++lookups_;
    return *lookup_;
}

QString TCustomHvsFIBSearch::GetKeyText(int key, bool useCache)
{
    if (KeyToTextSQL.isEmpty())
        return QString();
    // The first miss loads all texts at once where the search offers that; a key still absent
    // afterwards is asked for singly. The iterator is fetched again because prefetch changes the
    // hash.
    if (useCache) {
        auto it = cache_.constFind(key);
        if (it == cache_.constEnd() && !prefetched_) {
            prefetch();
            it = cache_.constFind(key);
        }
        if (it != cache_.constEnd())
            return *it;
    }
    Statement &q = lookup(KeyToTextSQL);
    QString text;
    try {
        q.param(QStringLiteral("ID")).setInteger(key);
        q.execute();
        // The mode follows the use: read-only shows the second column, cached display both,
        // editing the first. Without a row, key 17 reads "[17]".
        text = q.next() ? FormatRow(q, ReadOnly ? 0 : useCache ? 1 : 2) : kv::Format(QStringLiteral("[%d]"), {key});
        q.close();
    } catch (...) {
        // The statement is shared, so it must not stay open for the next lookup when this one
        // fails.
        q.close();
        throw;
    }
    // Key 0 without a row stands for no choice and shows nothing.
    if (text == QLatin1String("[0]"))
        text.clear();
    // An empty text of a real key is not kept, so that key is asked for again next time; for key 0
    // empty is the valid answer.
    if (useCache && (!text.isEmpty() || key == 0))
        cache_.insert(key, text);
    return text;
}

// Fills the cache from AllTextsSQL, in the same format as GetKeyText gives for display, so it
// makes no difference which of the two loaded a text.
void TCustomHvsFIBSearch::prefetch()
{
    const QString sql = AllTextsSQL();
    if (sql.isEmpty()) {
        // Noted even without such a statement, so that later misses do not come here again until
        // ClearList.
        prefetched_ = true;
        return;
    }
    Statement &q = lookup(sql);
    // Set after lookup, since the start in there may run ClearList and reset the flag, and before
    // execute, so that a failing statement is not repeated for every cell.
    prefetched_ = true;
    // Makes FormatRow leave out the key column; the old value returns on an exception too.
    QScopedValueRollback<int> extra(ExtraColumns, 1);
    try {
        q.execute();
        // The key is the last column: with number, name and key, columnCount is 3 and the key is
        // column 2.
        const int keyColumn = q.columnCount() - 1;
        while (q.next()) {
            const QString text = FormatRow(q, ReadOnly ? 0 : 1);
            if (!text.isEmpty())
                cache_.insert(q.field(keyColumn).asInteger(), text);
        }
        q.close();
    } catch (...) {
        q.close();
        throw;
    }
}

// Uses the row format of the cached display, so the texts are as long as those the field shows.
QStringList TCustomHvsFIBSearch::ListRowTexts()
{
    Statement &q = lookup(wholeList());
    QStringList texts;
    try {
        q.execute();
        while (q.next())
            texts << FormatRow(q, ReadOnly ? 0 : 1);
        q.close();
    } catch (...) {
        q.close();
        throw;
    }
    return texts;
}

void TCustomHvsFIBSearch::KeyToText(TField &field, QString &text, bool displayText)
{
    // asked for every shown cell of a grid: the value is read once, an integer key taken as it is
    const QVariant v = field.Value();
    int key = 0;
    switch (v.typeId()) {
    case QMetaType::Int: key = v.toInt(); break;
    // A variant without a value is no key: the text is empty and nothing is queried.
    case QMetaType::UnknownType:
        text.clear();
        return;
    default:
        // a key field's text is only looked at when the key is stored as text
        if (field.IsStringField() && v.toString().isEmpty()) {
            text.clear();
            return;
        }
        key = field.AsInteger();
    }
    // displayText also decides on the cache: a shown cell may use it, while the text for editing
    // is read from the database each time.
    text = GetKeyText(key, displayText);
}

namespace {
constexpr qint64 isc_string_truncation = 335544914;
}

// Stops at the first statement that finds a row, so looser matches never mix with exact ones.
int TCustomHvsFIBSearch::matchingKeys(const QVariant &value, QList<int> &keys, int limit)
{
    keys.clear();
    // Tier 0 is the exact statement and tier n the fallback n - 1, hence the "<=": two fallbacks
    // give the tiers 0, 1 and 2.
    for (int tier = 0; tier <= TextToIdFallbackSQL.size(); ++tier) {
        Statement &q = lookup(Bound(tier == 0 ? TextToIdSQL : TextToIdFallbackSQL.at(tier - 1)));
        try {
            // A template without a placeholder has no such parameter to set.
            if (q.hasParam(QStringLiteral("SUCH")))
                q.param(QStringLiteral("SUCH")).setValue(value);
            q.execute();
            // The limit is tested before next(), so no row beyond it is fetched.
            while (keys.size() < limit && q.next())
                keys << q.field(0).asInteger();
            q.close();
        } catch (const kv::fb::Error &e) {
            q.close();
            // a typed text longer than the column names no row of it
            if (!e.hasCode(isc_string_truncation))
                throw;
        } catch (...) {
            q.close();
            throw;
        }
        if (!keys.isEmpty())
            return tier;
    }
    return -1;
}

// Returns -1 for a text SearchValue rejects, otherwise 0, 1 or 2, where 2 means two or more. The
// limit of 2 is enough to tell a single match from several; key stays untouched when nothing is
// found.
int TCustomHvsFIBSearch::runTextToId(const QString &text, int &key, QString &error)
{
    QVariant value;
    if (!SearchValue(text, value, error))
        return -1;
    QList<int> keys;
    matchingKeys(value, keys, 2);
    if (!keys.isEmpty())
        key = keys.first();
    return int(keys.size());
}

void TCustomHvsFIBSearch::TextToKey(TField &field, const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        field.Clear();
        return;
    }
    // The window's handler comes before any search and gets the text untrimmed; if it reports
    // support, it has dealt with the field itself.
    if (Box().OnFieldSetText) {
        bool supported = false;
        Box().OnFieldSetText(field, text, false, supported);
        if (supported)
            return;
    }
    // ValidateText has just found this very text, so its key is taken without a second query. It
    // serves once only.
    if (hasPending_ && t == pendingText_) {
        hasPending_ = false;
        field.SetAsInteger(pendingKey_);
        return;
    }
    int key = 0;
    QString error;
    const int rows = runTextToId(t, key, error);
    if (rows < 0)
        throw EDatabaseError(error);
    // Several matches are no error here, the first key is taken; telling One from Several is the
    // work of ValidateText.
    if (rows == 0)
        throw EDatabaseError(kv::Format(QStringLiteral("%s wurde nicht gefunden"), {text}));
    field.SetAsInteger(key);
}

TCustomHvsFIBSearch::TValidation TCustomHvsFIBSearch::ValidateText(const QString &text, QString &errorText)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return TValidation::Empty;
    if (Box().OnFieldSetText) {
        bool supported = false;
        // Asked with onlyTest set, so the handler should only say whether it would take the text.
        if (TField *f = Field())
            Box().OnFieldSetText(*f, text, true, supported);
        if (supported)
            return TValidation::TakenByForm;
    }
    int key = 0;
    const int rows = runTextToId(t, key, errorText);
    if (rows < 0)
        return TValidation::None;
    // Only a single match is remembered for TextToKey; with several the user has yet to choose.
    if (rows == 1) {
        pendingText_ = t;
        pendingKey_ = key;
        hasPending_ = true;
        return TValidation::One;
    }
    if (rows == 0) {
        errorText = kv::Format(QStringLiteral("%s wurde nicht gefunden"), {t});
        return TValidation::None;
    }
    return TValidation::Several;
}

ThvsFIBQuery &TCustomHvsFIBSearch::ListDataSet()
{
    // the start refreshes the searches (and this list's text) before anything is set on it
    if (Box().DataBase() && Box().DataBase()->connected() && Box().Transaction())
        Box().Transaction()->start();
    if (!list_) {
        list_ = std::make_unique<ThvsFIBQuery>();
        list_->SetDatabase(Box().DataBase());
        list_->SetTransaction(Box().Transaction());
        // Capturing this is sound because the search owns the list.
        list_->AfterOpen = [this](TDataSet &ds) { InitListDataSet(ds); };
    }
    // An open list keeps its SQL, perhaps narrowed by OpenListMatches; a closed one goes back to
    // the whole list.
    if (const QString sql = wholeList(); !list_->Active() && list_->SQL() != sql)
        list_->SetSQL(sql);
    return *list_;
}

void TCustomHvsFIBSearch::CloseList()
{
    if (list_ && list_->Active())
        list_->Close();
}

void TCustomHvsFIBSearch::OpenListMatches(const QString &text)
{
    ThvsFIBQuery &list = ListDataSet();
    // Closed before the SQL changes; ListDataSet may have returned an open list.
    list.Close();
    QVariant value;
    QString error;
    if (!SearchValue(text.trimmed(), value, error))
        throw EDatabaseError(error);
    QList<int> keys;
    bool bound = true;
    // Three ways to narrow: the list's own placeholder, the keys a fallback found, or the
    // condition of the exact statement. The last also serves when nothing was found (-1), and the
    // list then opens with that condition.
    if (ListSQL.contains(QStringLiteral("'%s'"))) {
        list.SetSQL(Bound(ListSQL));
    } else if (matchingKeys(value, keys, 500) > 0) {
        bound = false;
        // found by a fallback (a number, a text in any case, a start): the list shows those rows
        static const QRegularExpression keyColumn(QStringLiteral("^\\s*select\\s+(\\S+)\\s+from\\s"),
                                                  QRegularExpression::CaseInsensitiveOption);
        // Takes the key column from the statement's single select column: "select ID from T where
        // ..." gives "ID".
        const QString column = keyColumn.match(TextToIdSQL).captured(1);
        QStringList ids;
        for (int k : keys)
            ids << QString::number(k);
        // The list's own condition is bracketed so that an "or" in it stays together: "A=1 or B=2"
        // becomes "(A=1 or B=2) and ID in (3,7)".
        const QString own = hvs_FIBTools::GetWhereClause(ListSQL);
        const QString in = column + QStringLiteral(" in (") + ids.join(QLatin1Char(',')) + QLatin1Char(')');
        list.SetSQL(hvs_FIBTools::SetWhereClause(ListSQL, own.isEmpty() ? in : QStringLiteral("(%1) and %2").arg(own, in)));
    } else {
        list.SetSQL(hvs_FIBTools::SetWhereClause(list.SQL(), hvs_FIBTools::GetWhereClause(Bound(TextToIdSQL))));
    }
    // The key list is written into the SQL as numbers, so only the other two ways have :SUCH to
    // fill.
    if (bound)
        list.Params().ParamByName(QStringLiteral("SUCH")).Value = value;
    // Called with SQL and parameter in place but before opening, so the window can still adjust
    // the list.
    if (Box().OnInitPopUp)
        Box().OnInitPopUp(Box(), *this);
    try {
        list.Open();
    } catch (const kv::fb::Error &e) {
        if (!bound || !e.hasCode(isc_string_truncation))
            throw;
        // a typed text longer than the column the list is searched by: the list shows no row
        list.Close();
        list.SetSQL(hvs_FIBTools::SetWhereClause(list.SQL(), QStringLiteral("1=0")));
        list.Params().ParamByName(QStringLiteral("SUCH")).Value = QString();
        list.Open();
    }
}

void TCustomHvsFIBSearch::TakeListRow()
{
    TField *field = Field();
    if (!field || !list_ || !list_->Active() || list_->IsEmpty() || ReadOnly)
        return;
    // A popup edit takes the column ID, a lookup combo the column its search names.
    TField *key = list_->FindField(EditorKind() == TSearchEditorKind::PopupEdit ? QStringLiteral("ID") : KeyFieldName);
    if (!key || key->IsNull())
        return;
    // A dataset that is only browsing has to enter edit mode before its field can take a value.
    if (TDataSet *ds = field->DataSet(); ds && !IsEditState(ds->State()))
        ds->Edit();
    TakeKey(*field, key->Value(), EditorKind() == TSearchEditorKind::PopupEdit || IsKeyField(key->FieldName()));
    // Comes last, so the focus moves only once the field holds the key.
    Box().SendKey(true);
}

void TCustomHvsFIBSearch::TakeKey(TField &field, const QVariant &value, bool isKey)
{
    // a chosen row's key is the key itself: read as a typed text it would be searched for by name
    if (isKey)
        field.SetAsInteger(value.toInt());
    else
        field.SetText(value.toString());
}

void TCustomHvsFIBSearch::Refresh(bool keepBrowser)
{
    ++generation_;
    if (!keepBrowser) {
        ClearList();
        Browser.reset();
    }
    // Read before closing, since the list is reopened below only if it was open here.
    const bool wasOpen = list_ && list_->Active();
    if (list_)
        list_->Close();
    // Loaded while the list is closed, because ListDataSet changes the SQL of a closed list only.
    LoadTemplates();
    if (list_) {
        // Puts the whole list's new text in place, so a list narrowed before reopens with all its
        // rows. The start in there may notify the box again; during a notification notifying_
        // stops that.
        ListDataSet();
        if (wasOpen)
            list_->Open();
    }
}

// ---- item -----------------------------------------------------------------------------------

ThvsFIBSearchItem::~ThvsFIBSearchItem()
{
    // The field's handlers hold a plain pointer to the search and have to go before it does.
    if (search_)
        box_.unbind(*this);
}

void ThvsFIBSearchItem::SetPropertiesClassName(const QString &name)
{
    // The same class again keeps the search with its cache and list.
    if (search_ && search_->ClassName() == name)
        return;
    const hvsFIBSearchReg::TSearchFactory *factory = hvsFIBSearchReg::FindSearchClass(name);
    // With an unknown name a search made earlier stays in place.
    if (!factory)
        return;
    // Unbound while the old search still exists; AssignFields binds the field to the new one.
    if (search_)
        box_.unbind(*this);
    search_ = (*factory)(*this);
    search_->LoadTemplates();
}

QString ThvsFIBSearchItem::DisplayName() const
{
    if (!fieldName_.isEmpty())
        return fieldName_;
    return search_ ? search_->ClassName() : QStringLiteral("ThvsFIBSearchItem");
}

// ---- box ------------------------------------------------------------------------------------

ThvsCustomFIBSearchBox::ThvsCustomFIBSearchBox() = default;

// A dataset still set must be alive at this point, since unbinding looks up its fields.
ThvsCustomFIBSearchBox::~ThvsCustomFIBSearchBox()
{
    // the items unbind their fields while the box still knows its dataset
    items_.clear();
    if (tr_)
        tr_->removeObserver(this);
}

void ThvsCustomFIBSearchBox::SetDatabase(kv::fb::Database *db, kv::fb::Transaction *tr)
{
    db_ = db;
    // The box already observes this transaction, so it neither registers twice nor refreshes.
    if (tr_ == tr)
        return;
    if (tr_)
        tr_->removeObserver(this);
    tr_ = tr;
    if (tr_) {
        tr_->addObserver(this);
        // an active transaction counts as one just started
        if (tr_->active())
            TransactionStarted();
    }
}

void ThvsCustomFIBSearchBox::SetDataSet(TDataSet *ds)
{
    ds_ = ds;
    AssignFields(ds);
}

void ThvsCustomFIBSearchBox::SetReadOnly(bool on)
{
    // Only searches still equal to the box's old value follow; one set differently on its own
    // keeps its setting. The old value is needed for this, so readOnly_ changes last.
    for (auto &item : items_)
        if (TCustomHvsFIBSearch *s = item->Properties(); s && s->ReadOnly == readOnly_)
            s->ReadOnly = on;
    readOnly_ = on;
}

ThvsFIBSearchItem &ThvsCustomFIBSearchBox::AddItem(const QString &fieldName, const QString &className)
{
    items_.push_back(CreateItem());
    ThvsFIBSearchItem &item = *items_.back();
    // The name goes first, so the factory and GetSQLTemplates can already read it from the item.
    // The returned reference survives later additions, as the vector holds pointers.
    item.SetFieldName(fieldName);
    item.SetPropertiesClassName(className);
    AssignFields(ds_);
    return item;
}

ThvsFIBSearchItem *ThvsCustomFIBSearchBox::ItemOf(const QString &fieldName) const
{
    for (const auto &item : items_)
        if (item->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return item.get();
    return nullptr;
}

void ThvsCustomFIBSearchBox::RefreshItems(const QString &className)
{
    // Clears the cached texts whatever AutoClear says.
    for (auto &item : items_)
        if (TCustomHvsFIBSearch *s = item->Properties(); s && (className.isEmpty() || s->ClassName() == className))
            s->Refresh(false);
}

void ThvsCustomFIBSearchBox::AssignFields(TDataSet *ds)
{
    if (!ds)
        return;
    for (auto &item : items_) {
        TCustomHvsFIBSearch *s = item->Properties();
        TField *field = s ? ds->FindField(item->FieldName()) : nullptr;
        if (!field)
            continue;
        field->OnGetText = [s](TField &f, QString &text, bool display) { s->KeyToText(f, text, display); };
        // Without a text-to-key statement the field keeps its own way of taking text.
        if (!s->TextToIdSQL.isEmpty())
            field->OnSetText = [s](TField &f, const QString &text) { s->TextToKey(f, text); };
    }
}

void ThvsCustomFIBSearchBox::unbind(ThvsFIBSearchItem &item)
{
    if (!ds_)
        return;
    if (TField *field = ds_->FindField(item.FieldName())) {
        field->OnGetText = nullptr;
        field->OnSetText = nullptr;
    }
}

void ThvsCustomFIBSearchBox::SendKey(bool forward)
{
    if (SendKeyValue != ThvsSendKey::skNone && OnSendKey)
        OnSendKey(forward);
}

void ThvsCustomFIBSearchBox::TransactionStarted()
{
    // Refreshing may start the transaction again through ListDataSet; the flag keeps that from
    // running the refreshes inside each other.
    if (notifying_)
        return;
    const QScopedValueRollback<bool> guard(notifying_, true);
    // AutoClear on means the browser and cached texts are dropped; off, only the templates and the
    // list are renewed.
    for (auto &item : items_)
        if (TCustomHvsFIBSearch *s = item->Properties())
            s->Refresh(!AutoClear);
}

void ThvsCustomFIBSearchBox::TransactionEnded(bool retaining)
{
    if (notifying_)
        return;
    const QScopedValueRollback<bool> guard(notifying_, true);
    for (auto &item : items_)
        if (TCustomHvsFIBSearch *s = item->Properties()) {
            // A retaining end leaves the transaction running, so it counts as a new start. After a
            // real end the lists are only closed, because a refresh could start the transaction
            // again.
            if (retaining)
                s->Refresh(!AutoClear);
            else
                s->CloseList();
        }
}
