#pragma once
// The database schema held as data: domains, generators, tables with fields, indexes, foreign keys
// and triggers, procedures, views, exceptions, external functions, database triggers and users.
// BuildScript turns it into the creation script or, against an existing database, the upgrade
// script; the binding to a real database (listing, comparing, executing) is a subclass's.
#include "platform/core/kv_datetime.h"
#include "platform/core/kv_error.h"

#include <QList>
#include <QMap>
#include <QScopeGuard>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <set>
#include <vector>

class THvsIBDef;
class ThvsIBDefCollection;
class TTableItem;
class TDomainItem;

enum TibDBOpenResult {
    iboNone = 0,
    iboNewFile = 1,
    iboChange = 2,
    iboOldExe = 3,
    iboNotExclusive = 4,
    iboUserPassword = 5,
    iboConfigError = 6,
    iboBadParam = 7,
    iboScriptError = 8, // a statement of the creation or upgrade failed: the database is not usable
};

// The message of a result code.
QString OpenResultMessage(TibDBOpenResult code);
// What a failed upgrade's message adds about the way back through the backup made before it.
QString WayBackMessage(const QString &backup);

class EhvsIBDefException : public kv::Exception {
public:
    EhvsIBDefException(const QString &message, TibDBOpenResult code = iboNone) : kv::Exception(message), code_(code) {}
    TibDBOpenResult code() const { return code_; }
    // The engine's error codes when the engine refused (a damaged file among them), else empty.
    QList<qint64> EngineCodes;
private:
    TibDBOpenResult code_;
};

enum class THistoryMode { hmNone = 0, hmCopy = 1, hmCompareCopy = 2 };
enum class TTableTyp { ttPersistent = 0, ttGlobalTemporyTableTransaction = 1, ttGlobalTemporyTableConnection = 2 };
enum class TibForeignKeyAction { ibfkaNo_Action = 0, ibfkaCascade = 1, ibfkaSet_Default = 2, ibfkaSet_Null = 3 };
enum class TibTriggerTyp { ibtpBefore = 0, ibtpAfter = 1 };
enum TibTriggerAction { ibtaInsert = 1, ibtaUpdate = 2, ibtaDelete = 4 }; // a set is their or-ed bits
enum class TibDBTriggerTYP { ttConnect = 0, ttDisconnect, ttTransactionStart, ttTransactionCommit, ttTransactionRollback };
enum class TibParameterType { BY_REFERENCE = 0, BY_VALUE = 1, FREE_IT = 2 };

// Object kind codes; also the row of the catalog query that lists a kind.
enum TibObjectKind {
    okGenerator = 0, okDomain = 1, okProcedure = 2, okTable = 3, okField = 4, okIndex = 5, okForeignKey = 6,
    okTrigger = 7, okException = 8, okExternal = 9, okUser = 10, okView = 11, okDBTrigger = 12
};

namespace hvsIBDef {
// Type index of a type name (0 when unknown).
int TypeIndex(const QString &typeName);
// Trimmed, blanks as "_", upper case: the form every item name takes.
QString NormalizeName(const QString &name);
// Removes /* */ comments, joins lines with blanks, collapses doubled blanks, trims.
QString StripComments(const QString &text);
// Positions (0-based) of the first "(" and the ")" that closes it.
bool FirstBracketPair(const QString &text, int &open, int &close);
// Position just after the first "," outside brackets.
bool FirstTopLevelComma(const QString &text, int &pos);
// Expands the $(...) macros of one body line.
QString ExpandMacros(const QString &line);
} // namespace hvsIBDef

// ---- items ----------------------------------------------------------------------------------

class ThvsIBDefItem {
public:
    explicit ThvsIBDefItem(ThvsIBDefCollection *collection) : collection_(collection) {}
    virtual ~ThvsIBDefItem() = default;
    ThvsIBDefItem(const ThvsIBDefItem &) = delete;
    ThvsIBDefItem &operator=(const ThvsIBDefItem &) = delete;

    const QString &Name() const { return name_; }
    // Normalised; raises "Eintrag mit diesem Namen schon vorhanden" for a name another item of
    // the collection has.
    virtual void SetName(const QString &name);
    QString DisplayName() const;

    virtual void WriteCreateSQL(QStringList &sl) = 0;
    virtual void WriteAlterSQL(QStringList &) {}
    virtual void WriteDropSQL(QStringList &) {}
    virtual QString GetSQLName() const { return name_; }
    virtual int GetObjectType() const = 0;

    ThvsIBDefCollection *Collection() const { return collection_; }
    THvsIBDef *Def() const;

    QString Description;

protected:
    QString name_;
    ThvsIBDefCollection *collection_;
};

class ThvsIBDefTableItem : public ThvsIBDefItem {
public:
    using ThvsIBDefItem::ThvsIBDefItem;
    TTableItem *Table() const;
};

class TGeneratorItem : public ThvsIBDefItem {
public:
    explicit TGeneratorItem(ThvsIBDefCollection *c);
    void WriteCreateSQL(QStringList &sl) override;
    int GetObjectType() const override { return okGenerator; }
    int Start = 0;
};

class TDomainItem : public ThvsIBDefItem {
public:
    using ThvsIBDefItem::ThvsIBDefItem;
    const QString &DataType() const { return dataType_; }
    void SetDataType(const QString &type);
    int Size() const { return size_; }
    void SetSize(int size);
    int Decimal() const { return decimal_; }
    void SetDecimal(int decimal);
    int TypeIndex() const { return hvsIBDef::TypeIndex(dataType_); }
    // The type as written in DDL; with the character set for the German collation.
    QString TypeText(const QString &charset) const;

    void WriteCreateSQL(QStringList &sl) override;
    void WriteAlterSQL(QStringList &sl) override;
    void WriteDropSQL(QStringList &sl) override;
    int GetObjectType() const override { return okDomain; }

    QString Check;

private:
    QString dataType_ = QStringLiteral("NONE");
    int size_ = 0;
    int decimal_ = 0;
};

class TFieldItem : public ThvsIBDefTableItem {
public:
    explicit TFieldItem(ThvsIBDefCollection *c);
    void SetName(const QString &name) override;
    const QString &DomainName() const { return domainName_; }
    void SetDomainName(const QString &name);
    bool PrimaryIndex() const { return primaryIndex_; }
    void SetPrimaryIndex(bool on);
    bool IndexField() const;
    void SetIndexField(bool on);
    bool ForeignKeyField() const;
    void SetForeignKeyField(bool on);
    TDomainItem *Domain() const;
    bool IsHistoryCandidate() const;
    QString ColumnText() const;
    void Assign(const TFieldItem &other);

    void WriteCreateSQL(QStringList &sl) override; // "alter table ... add"
    int GetObjectType() const override { return okField; }
    // Whether the field may be added to its existing table: Firebird refuses a NOT NULL field
    // without a default on a table with rows, so the script is refused while it is built.
    void CheckAddToExisting() const;

    bool notNull = false;
    bool Unique = false;
    QString Default;
    QStringList ComputedBy;
    THistoryMode History = THistoryMode::hmCompareCopy;

private:
    QString domainName_;
    bool primaryIndex_ = false;
};

class TIndexItem : public ThvsIBDefTableItem {
public:
    using ThvsIBDefTableItem::ThvsIBDefTableItem;
    void WriteCreateSQL(QStringList &sl) override;
    QString GetSQLName() const override;
    int GetObjectType() const override { return okIndex; }
    QString FieldNames; // separated by ";"
    bool Unique = false;
    bool Descending = false;
};

class TForeignKeyItem : public ThvsIBDefTableItem {
public:
    using ThvsIBDefTableItem::ThvsIBDefTableItem;
    void WriteCreateSQL(QStringList &sl) override;
    QString GetSQLName() const override;
    int GetObjectType() const override { return okForeignKey; }
    bool Complete() const { return !Field.isEmpty() && !ReferenceTable.isEmpty() && !ReferenceField.isEmpty(); }
    QString Field, ReferenceTable, ReferenceField;
    TibForeignKeyAction On_Delete = TibForeignKeyAction::ibfkaNo_Action;
    TibForeignKeyAction On_Update = TibForeignKeyAction::ibfkaNo_Action;
};

class TTriggerItem : public ThvsIBDefTableItem {
public:
    using ThvsIBDefTableItem::ThvsIBDefTableItem;
    void WriteCreateSQL(QStringList &sl) override;
    void WriteDropSQL(QStringList &sl) override;
    QString GetSQLName() const override;
    int GetObjectType() const override { return okTrigger; }
    // The single identifier of older definitions ("AfterInsert", "BeforeUpdate", ...).
    void SetTyp(const QString &typ);
    QStringList Text;
    TibTriggerTyp TriggerTyp = TibTriggerTyp::ibtpBefore;
    int Actions = 0; // TibTriggerAction bits
};

class TProcedureItem : public ThvsIBDefItem {
public:
    using ThvsIBDefItem::ThvsIBDefItem;
    void WriteCreateSQL(QStringList &sl) override;
    void WriteDropSQL(QStringList &sl) override;
    int GetObjectType() const override { return okProcedure; }
    bool HasParameters() const;
    QStringList Text;
};

class TViewItem : public ThvsIBDefItem {
public:
    using ThvsIBDefItem::ThvsIBDefItem;
    void WriteCreateSQL(QStringList &sl) override;
    void WriteDropSQL(QStringList &sl) override;
    int GetObjectType() const override { return okView; }
    QStringList Text;
};

class TDBTriggerItem : public ThvsIBDefItem {
public:
    using ThvsIBDefItem::ThvsIBDefItem;
    void WriteCreateSQL(QStringList &sl) override;
    void WriteDropSQL(QStringList &sl) override;
    QString GetSQLName() const override { return QStringLiteral("DBTR_") + name_; }
    int GetObjectType() const override { return okDBTrigger; }
    QStringList Text;
    TibDBTriggerTYP TriggerTyp = TibDBTriggerTYP::ttConnect;
};

class TExceptionItem : public ThvsIBDefItem {
public:
    using ThvsIBDefItem::ThvsIBDefItem;
    void WriteCreateSQL(QStringList &sl) override;
    void WriteDropSQL(QStringList &sl) override;
    int GetObjectType() const override { return okException; }
    QString Text;
};

class TExternalItem : public ThvsIBDefItem {
public:
    using ThvsIBDefItem::ThvsIBDefItem;
    void WriteCreateSQL(QStringList &sl) override;
    void WriteDropSQL(QStringList &sl) override;
    int GetObjectType() const override { return okExternal; }
    QString EntryPoint() const;
    void SetEntryPoint(const QString &e) { entryPoint_ = e; }
    QString Parameter(int i) const { return params_[i - 1]; } // 1..9
    void SetParameter(int i, const QString &p) { params_[i - 1] = p.toUpper(); }
    const QString &ResultParameter() const { return result_; }
    void SetResultParameter(const QString &p) { result_ = p.toUpper(); }
    QString ParameterList() const; // the non-empty parameters joined by ","
    // With a body the item is a PSQL function instead of an external declaration: its
    // parameters are named A1 to A9 by position, typed by their domain or plain type.
    QStringList Body;
    bool IsPSQL() const { return !Body.isEmpty(); }
    QString DLL;
    TibParameterType ParameterType = TibParameterType::BY_REFERENCE;

private:
    QString ParamText(const QString &p) const;
    QString entryPoint_;
    QString params_[9];
    QString result_;
};

class TUserItem : public ThvsIBDefItem {
public:
    using ThvsIBDefItem::ThvsIBDefItem;
    void WriteCreateSQL(QStringList &sl) override; // the grants
    int GetObjectType() const override { return okUser; }
    bool ReadOnly = false;
};

// ---- collections ----------------------------------------------------------------------------

class ThvsIBDefCollection {
public:
    ThvsIBDefCollection(THvsIBDef *def, int kind, TTableItem *table = nullptr) : def_(def), table_(table), kind_(kind) {}
    virtual ~ThvsIBDefCollection() = default;
    ThvsIBDefCollection(const ThvsIBDefCollection &) = delete;
    ThvsIBDefCollection &operator=(const ThvsIBDefCollection &) = delete;

    int Count() const { return int(items_.size()); }
    ThvsIBDefItem *Item(int i) const { return items_.at(size_t(i)).get(); }
    int IndexOf(const QString &name) const;
    void Delete(int index);
    void Clear() { items_.clear(); }
    THvsIBDef *Def() const { return def_; }
    TTableItem *Table() const { return table_; }
    int Kind() const { return kind_; }

    virtual void WriteDropSQL(QStringList &sl, const QString &table);
    virtual void WriteCreateOrAlterSQL(QStringList &sl, const QString &table, bool full);

protected:
    std::vector<std::unique_ptr<ThvsIBDefItem>> items_;
    THvsIBDef *def_;
    TTableItem *table_;
    int kind_;
};

template <class T>
class TIBDefItems : public ThvsIBDefCollection {
public:
    using ThvsIBDefCollection::ThvsIBDefCollection;
    T &Add(const QString &name = QString())
    {
        auto item = std::make_unique<T>(this);
        T &ref = *item;
        items_.push_back(std::move(item));
        if (!name.isEmpty()) {
            auto drop = qScopeGuard([this] { items_.pop_back(); });
            ref.SetName(name);
            drop.dismiss();
        }
        return ref;
    }
    T *operator[](int i) const { return static_cast<T *>(Item(i)); }
    T *Find(const QString &name) const
    {
        const int i = IndexOf(name);
        return i < 0 ? nullptr : (*this)[i];
    }
};

class TTriggersCollection : public TIBDefItems<TTriggerItem> {
public:
    using TIBDefItems::TIBDefItems;
    // Drops every existing trigger of the table whose name begins with the table's name.
    void WriteDropSQL(QStringList &sl, const QString &table) override;
};

class TTableItem : public ThvsIBDefItem {
public:
    explicit TTableItem(ThvsIBDefCollection *c);
    void SetName(const QString &name) override;
    void WriteCreateSQL(QStringList &sl) override;
    void WriteDropSQL(QStringList &sl) override;
    int GetObjectType() const override { return okTable; }
    bool Generator() const;
    void SetGenerator(bool on);
    bool IsTemporary() const { return Typ != TTableTyp::ttPersistent; }
    bool ReCreated() const; // a temporary table while the definition re-creates them

    TIBDefItems<TFieldItem> Fields;
    TIBDefItems<TIndexItem> Indexes;
    TTriggersCollection Triggers;
    TIBDefItems<TForeignKeyItem> ForeignKeys;
    TTableTyp Typ = TTableTyp::ttPersistent;
    bool History = false;
    QString HistoryProcName;
    // Indexes of the history copy besides those of its key and time: name -> fields (";"-separated)
    QMap<QString, QString> HistoryIndexes;
    bool NoReadOnly = false;
    QStringList CreateSQL;

    bool createdInScript = false; // run-time: created by the script being generated
    bool changed = true;          // run-time: the upgrade being generated re-creates it, when temporary
};

// Which tables a table phase writes: all, those that stay, or the temporary tables that the
// upgrade drops and creates anew (they can go only after the procedures that use them).
enum class TTableSelection { All, Kept, ReCreated };

class TIBdefTableCollection : public TIBDefItems<TTableItem> {
public:
    using TIBDefItems::TIBDefItems;
    void WriteCreateOrAlterSQL(QStringList &sl, const QString &table, bool full) override;
    void WriteTables(QStringList &sl, bool full, TTableSelection which);
    // "DROP TABLE" for every existing table that is re-created; closes the phase after them.
    void WriteDropReCreated(QStringList &sl);
};

// ---- the definition -------------------------------------------------------------------------

class THvsIBDef {
public:
    THvsIBDef();
    virtual ~THvsIBDef();
    THvsIBDef(const THvsIBDef &) = delete;
    THvsIBDef &operator=(const THvsIBDef &) = delete;

    // Creation order; as members they are destroyed in reverse, the derived history collections
    // (declared below) first.
    TIBDefItems<TDBTriggerItem> DBTrigger;
    TIBDefItems<TDomainItem> Domain;
    TIBdefTableCollection Table;
    TIBDefItems<TGeneratorItem> Generator;
    TIBDefItems<TUserItem> User;
    TIBDefItems<TProcedureItem> StoredProcedure;
    TIBDefItems<TViewItem> View;
    TIBDefItems<TExternalItem> ExternalFunction;
    TIBDefItems<TExceptionItem> Exceptions;

    QString Charset = QStringLiteral("UNICODE_FSS");
    QString Description;
    QStringList InitSql;
    int ProjektID = 0;
    bool ReCreateTempTable = false;
    bool HistoryJob = false;

    int DefaultGeneratorStart() const { return defaultGeneratorStart_; }
    void SetDefaultGeneratorStart(int start);
    const QString &JobProcedure() const { return jobProcedure_; }
    void SetJobProcedure(const QString &name) { jobProcedure_ = name.toUpper(); }
    bool WithJob() const;

    std::function<void(THvsIBDef *, TibDBOpenResult)> OnAfterOpenDatabase;
    std::function<void(THvsIBDef *)> OnBeforeChangeDatabase;
    // Runs once an upgrade is certain, before it changes anything: the name of the backup that
    // leads back to the database as it was (empty: none), then one a line the older backups that
    // are kept, all named by the message of a failed upgrade. An exception refuses the upgrade,
    // the database unchanged.
    std::function<QString(THvsIBDef *)> OnBackupBeforeChange;

    // Full: the creation script of every object; otherwise the upgrade script against the
    // database the binding lists.
    void BuildScript(QStringList &sl, bool full);

    // ---- the binding (a subclass connects these to a database) ----
    virtual TibDBOpenResult Open(kv::TDateTime programDate);
    virtual bool IsConnected() const { return false; }
    virtual void Disconnect() {}
    virtual void CheckDatabase() { throw kv::Exception(QStringLiteral("Funktion nicht implementiert")); }
    virtual TibDBOpenResult ConnectOrCreate() { return iboNone; }
    virtual bool ReadStoredScript(const QString &, kv::TDateTime &, bool &) { return true; }
    virtual bool IsExclusive() { return true; }
    // Raises EhvsIBDefException naming the object when the database holds it in a form the
    // upgrade cannot change into the definition.
    virtual bool IsItemCurrent(const ThvsIBDefItem &) { return true; }
    virtual bool TableHasRows(const QString &) { return false; }
    // Whether the database holds the table just as the definition writes it (its kind, columns,
    // keys and indexes), so that an upgrade that re-creates temporary tables can leave it.
    virtual bool IsTableCurrent(const TTableItem &) { return false; }
    virtual void ExecuteScript(const QStringList &) {}
    virtual void StoreScript(const QStringList &, kv::TDateTime) {}
    // Records the upgrade as begun (the program date with an empty script) in the transaction
    // that the script's first phase commits: a program older than this one then refuses the
    // database, and this one completes the upgrade at its next start.
    virtual void BeginUpgrade(kv::TDateTime) {}
    // Removes the database that ConnectOrCreate has just created and whose script failed.
    virtual void DropCreatedDatabase() {}
    // The database that ConnectOrCreate created holds its whole script now: it is no longer one
    // that a start began and never finished.
    virtual void CreationDone() {}
    virtual void ExtractDDL(int, const QString &, QStringList &) {}
    // The upper-cased names of the existing objects of a kind (of a table's).
    virtual void ListObjects(int kind, const QString &table, QStringList &names);
    // The date a program without a build date stands for (its executable's date).
    virtual kv::TDateTime ExecutableDate() const;

    void RaiseIfNotConnected(TibDBOpenResult code);

    // History objects derived for the script being built (empty outside BuildScript).
    TIBDefItems<TDomainItem> HistoryDomains;
    TIBDefItems<TGeneratorItem> HistoryGenerators;
    TIBdefTableCollection HistoryTables;
    TIBDefItems<TProcedureItem> HistoryProcedures;

    // The line that creates the script table.
    static const QString UpdateTableSQL;

protected:
    void DeriveHistory();
    void WriteHistoryTrigger(QStringList &sl, const TTableItem &table);
    friend class ThvsIBDefCollection;
    friend class TTriggersCollection;
    friend class TIBdefTableCollection;

private:
    int defaultGeneratorStart_ = 0;
    QString jobProcedure_;
};

// Closing a phase: a "commit;" line unless the list is empty or already ends with one.
void ClosePhase(QStringList &sl);
