#pragma once
// A statement with parameters by name (":NAME", ":"NAME"") or position ("?"), typed binding and
// result rows with typed getters. Every value travels as a parameter; the statement text holds
// none. Prepared statements come from the attachment's cache and go back to it.
#include "platform/core/kv_datetime.h"
#include "platform/fb/kv_fb_error.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <memory>
#include <vector>

namespace kv::fb {

class Database;
class Transaction;
struct Prepared;
class Statement;
namespace detail {
struct BoundValue;
}

enum class FieldType { Unknown, SmallInt, Integer, BigInt, Float, Double, Date, Time, Timestamp, Char, VarChar, Blob, Boolean };

struct ColumnInfo {
    QString name;     // alias as the select names it
    QString field;    // column name in its table, empty for expressions
    QString relation; // table name, empty for expressions
    FieldType type = FieldType::Unknown;
    int subType = 0;  // blob sub type (1 = text)
    int scale = 0;    // decimals of NUMERIC/DECIMAL (0 for plain integers)
    int length = 0;   // characters for CHAR/VARCHAR, bytes otherwise
    int charSet = 0;  // Firebird character set id (1 = OCTETS)
    bool nullable = true;

    bool isNumeric() const { return scale > 0; }
    bool isText() const { return (type == FieldType::Char || type == FieldType::VarChar) && charSet != 1; }
    bool isTextBlob() const { return type == FieldType::Blob && subType == 1; }
};

// One bound value. Parameters without a value are bound as NULL.
class Param {
public:
    QString name() const { return name_; }
    void setNull();
    void setInteger(qint32 v);
    void setBigInt(qint64 v);
    // NUMERIC/DECIMAL: the value unscaled / 10^decimals, exactly.
    void setScaled(qint64 unscaled, int decimals);
    // The program's fixed-point values (x 10000).
    void setFixed(qint64 x10000) { setScaled(x10000, 4); }
    void setDouble(double v);
    // An invalid date, time or time stamp binds NULL.
    void setDate(const QDate &v);
    void setTime(const QTime &v);
    void setTimestamp(const QDateTime &v);
    // The program's date-time value as a time stamp; 0 ("no date") binds NULL.
    void setTDateTime(kv::TDateTime v);
    // Text; for a blob parameter a text blob is written.
    void setString(const QString &v);
    // Bytes for a blob or OCTETS parameter.
    void setBytes(const QByteArray &v);
    void setBool(bool v);
    // By the variant's type; an invalid or null variant binds NULL.
    void setValue(const QVariant &v);

    bool isNull() const;
    QVariant value() const;

private:
    friend class Statement;
    Param(Statement *st, QString name, std::vector<int> positions)
        : st_(st), name_(std::move(name)), positions_(std::move(positions)) {}
    void assign(const detail::BoundValue &v);
    void setTimestampParts(int kind, const QDate &d, const QTime &t, bool valid);
    Statement *st_;
    QString name_;
    std::vector<int> positions_;
};

// A column of the current row. Getters of a NULL value give 0, an empty text or an invalid
// date; test isNull() where NULL matters.
class Field {
public:
    bool isNull() const;
    const ColumnInfo &info() const;
    QString name() const { return info().name; }
    qint32 asInteger() const;
    qint64 asBigInt() const;
    // The value x 10^decimals, exact when the column has no more decimals, else rounded half
    // away from zero.
    qint64 asScaled(int decimals) const;
    qint64 asFixed() const { return asScaled(4); }
    double asDouble() const;
    QDate asDate() const;
    QTime asTime() const;
    QDateTime asDateTime() const;
    // DATE, TIME or TIMESTAMP as the program's date-time value (no time zone involved); NULL → 0.
    kv::TDateTime asTDateTime() const;
    // Text of any column; CHAR padding is removed; numbers with "." as decimal point.
    QString asString() const;
    // Blob or OCTETS contents; other columns as UTF-8 of asString().
    QByteArray asBytes() const;
    bool asBool() const;
    // NULL: invalid variant; integers int/qlonglong, NUMERIC double, DATE QDate, TIME QTime,
    // TIMESTAMP QDateTime, text and text blobs QString, binary blobs and OCTETS QByteArray.
    QVariant value() const;

private:
    friend class Statement;
    Field(const Statement *st, int index) : st_(st), index_(index) {}
    const Statement *st_;
    int index_;
};

enum class StatementKind { Unknown, Select, Insert, Update, Delete, Ddl, ExecProcedure, SelectForUpdate, Other };

class Statement {
public:
    Statement(Database &db, Transaction &tr, const QString &sql = {});
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // A new text unprepares the statement and forgets the parameter values.
    void setSQL(const QString &sql);
    QString sql() const { return sql_; }
    // Off: ":" is passed through unchanged (procedure bodies), only "?" counts.
    void setParamCheck(bool on);
    Transaction &transaction() const { return *tr_; }
    void setTransaction(Transaction &tr);

    void prepare();
    bool prepared() const { return prep_ != nullptr; }
    StatementKind kind();

    // Parameters (prepares when needed). Names compare without regard to case.
    int paramCount();
    QStringList paramNames();
    bool hasParam(const QString &name);
    Param &param(const QString &name);
    Param &param(int position);
    void clearParams();

    // Starts the transaction when inactive. A select opens its cursor (rows come with next());
    // an executable procedure or a statement with RETURNING gives its one row through next().
    void execute();
    bool next();
    // Closes an open cursor; the statement stays prepared.
    void close();
    bool isOpen() const;
    // Rows inserted, updated or deleted by the last execute.
    qint64 rowsAffected();

    int columnCount();
    const ColumnInfo &column(int index);
    int columnIndex(const QString &name); // -1 when missing
    Field field(int index) const;
    Field field(const QString &name) const; // throws Error when missing

    // execute() and the first row's first column, or NULL when there is no row.
    QVariant scalar();

private:
    friend class Param;
    friend class Field;
    friend class Transaction;
    friend class Database;
    friend class Batch;
    struct Impl;
    // Bound values of count positions into another statement's, from toPos on.
    void copyValues(int from, Statement &to, int toPos, int count);
    void unprepare();
    void prepareStatement();
    void transactionEnded();
    void databaseClosed();
    std::unique_ptr<Impl> d_;
    Database *db_;
    Transaction *tr_;
    QString sql_;
    bool paramCheck_ = true;
    std::shared_ptr<Prepared> prep_;
};

// While one lives, the plan Firebird makes for every statement a Statement of the process
// prepares, each text once in the order first prepared: tests see how a job reads its tables.
// One at a time.
class PlanRecorder {
public:
    struct Entry {
        QString sql;
        QString plan; // the detailed form, or the error that getting it gave
    };
    PlanRecorder();
    ~PlanRecorder();
    PlanRecorder(const PlanRecorder &) = delete;
    PlanRecorder &operator=(const PlanRecorder &) = delete;
    std::vector<Entry> entries() const;

private:
    friend class Statement;
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// "select * from NAME(?, ?, ...)" and "execute procedure NAME ?, ?, ..." for a procedure with
// count input parameters; the name must be a plain identifier.
QString selectProcedureSql(const QString &procedure, int count);
QString executeProcedureSql(const QString &procedure, int count);

} // namespace kv::fb
