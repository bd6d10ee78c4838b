/*
 * Collects parameter rows and sends them as one EXECUTE BLOCK that repeats the row statement.
 * plan() works out the parameter types and how many rows fit; add() copies the caller's values
 * into the full-size block, and flush() executes it. A refused block is run again row by row from
 * the values still held in the full block, which pins the error to one row. Position r * params_ +
 * i for parameter i of row r is the layout shared by block(), add(), flush() and sendRowByRow().
 */
#include "platform/fb/kv_fb_batch.h"

#include "platform/fb/kv_fb_prepared.h"

#include <QHash>
#include <exception>
#include <ibase.h>

namespace kv::fb {

namespace {

// The engine takes at most 64 KB of statement text and of input message; a margin stays free.
constexpr int kTextBudget = 60000;
constexpr int kMessageBudget = 60000;
constexpr int kMaxVarying = 32765;

int batchCharBytes(unsigned charSet)
{
    switch (charSet) {
    case 3: return 3; // UNICODE_FSS
    case 4: return 4; // UTF8
    default: return 1;
    }
}

// Room a text of at most `chars` characters takes in the message a statement builds for it.
int textSlot(int chars)
{
    // Doubles until four bytes per character fit: 20 characters need 80, so the slot is 128 plus 2
    // length bytes, 130. The largest result is 32767.
    int cap = 64;
    while (cap < chars * 4 && cap < kMaxVarying)
        cap *= 2;
    return qMin(cap, kMaxVarying) + 2;
}

QString charSetName(Database &db, Transaction &tr, unsigned id, QHash<unsigned, QString> &known)
{
    // The caller's map spares a query when several parameters share a character set.
    if (auto it = known.constFind(id); it != known.constEnd())
        return *it;
    Statement q(db, tr, QStringLiteral("select trim(RDB$CHARACTER_SET_NAME) from RDB$CHARACTER_SETS "
                                       "where RDB$CHARACTER_SET_ID = :ID"));
    q.param(QStringLiteral("ID")).setInteger(static_cast<qint32>(id));
    const QString name = q.scalar().toString();
    known.insert(id, name);
    return name;
}

} // namespace

struct Batch::Block {
    int rows;
    std::unique_ptr<Statement> st;
};

Batch::Batch(Database &db, Transaction &tr, const QString &sql, int maxRows)
    : db_(db), tr_(tr), sql_(sql), row_(db, tr, sql)
{
    const StatementKind kind = row_.kind();
    if ((kind != StatementKind::Insert && kind != StatementKind::Update && kind != StatementKind::Delete &&
         kind != StatementKind::ExecProcedure) ||
        row_.columnCount() > 0)
        throw Error({}, QStringLiteral("Nur Einfügen, Ändern und Löschen ohne Rückgabewerte lassen sich bündeln"), sql);
    params_ = row_.paramCount();
    perBlock_ = qMax(1, maxRows);
    plan();
}

Batch::~Batch() noexcept(false)
{
    // A failed flush may leave this destructor as an exception. During unwinding a second
    // exception would end the program, so pending rows are then not sent.
    if (std::uncaught_exceptions() == 0)
        flush();
}

// The block's parameter types are the ones the engine gave the row's parameters, so that every
// value converts into its column as it did row by row.
void Batch::plan()
{
    const ParsedSql parsed = parseParams(sql_, true);
    // block() pairs mark i with declared_[i], so the counts must agree; otherwise rows run singly.
    if (params_ == 0 || parsed.marks.size() != static_cast<size_t>(params_)) {
        perBlock_ = 1;
        return;
    }
    detail::Status s;
    Firebird::IMessageMetadata *meta = row_.prep_->inMeta;
    QHash<unsigned, QString> charSets;
    int rowBytes = 0;
    for (int i = 0; i < params_; ++i) {
        const unsigned u = static_cast<unsigned>(i);
        // The lowest bit only says that the parameter is nullable; without it one case covers both
        // forms.
        const unsigned type = meta->getType(s.get(), u) & ~1u;
        // The engine reports decimal places as a negative scale: -2 becomes 2, and a SQL_LONG is
        // then declared NUMERIC(9,2) instead of INTEGER.
        const int scale = -meta->getScale(s.get(), u);
        const unsigned length = meta->getLength(s.get(), u);
        const unsigned charSet = meta->getCharSet(s.get(), u);
        const int subType = meta->getSubType(s.get(), u);
        s.check(sql_);
        const auto numeric = [&](const char *plain, int precision) {
            return scale > 0 ? QStringLiteral("NUMERIC(%1,%2)").arg(precision).arg(scale) : QString::fromLatin1(plain);
        };
        QString t;
        int slot = 8;
        switch (type) {
        case SQL_SHORT: t = numeric("SMALLINT", 4); break;
        case SQL_LONG: t = numeric("INTEGER", 9); break;
        case SQL_INT64: t = numeric("BIGINT", 18); break;
        case SQL_FLOAT: t = QStringLiteral("FLOAT"); break;
        case SQL_DOUBLE:
        case SQL_D_FLOAT: t = QStringLiteral("DOUBLE PRECISION"); break;
        case SQL_TYPE_DATE: t = QStringLiteral("DATE"); break;
        case SQL_TYPE_TIME: t = QStringLiteral("TIME"); break;
        case SQL_TIMESTAMP: t = QStringLiteral("TIMESTAMP"); break;
        case SQL_BOOLEAN: t = QStringLiteral("BOOLEAN"); break;
        case SQL_TEXT:
        case SQL_VARYING: {
            // The length is in bytes: 40 in UTF8 declares 10 characters. A length of 0 still
            // declares 1, as a zero width is not valid SQL.
            const int chars = qMax(1, static_cast<int>(length) / batchCharBytes(charSet));
            t = QStringLiteral("%1(%2) CHARACTER SET %3")
                    .arg(type == SQL_TEXT ? QStringLiteral("CHAR") : QStringLiteral("VARCHAR"))
                    .arg(chars)
                    .arg(charSetName(db_, tr_, charSet, charSets));
            slot = textSlot(chars);
            break;
        }
        case SQL_BLOB:
            t = subType == 1 ? QStringLiteral("BLOB SUB_TYPE 1 CHARACTER SET %1").arg(charSetName(db_, tr_, charSet, charSets))
                             : QStringLiteral("BLOB SUB_TYPE %1").arg(subType);
            break;
        default:
            // a parameter without a column type ("? is null" and the like): row by row
            perBlock_ = 1;
            // declared_ may be half filled here, which does no harm: with perBlock_ at 1, add()
            // never calls block().
            return;
        }
        declared_ << t;
        rowBytes += slot + 10; // null flag and alignment
    }
    int rowText = 0;
    for (const QString &t : declared_)
        rowText += static_cast<int>(t.size()) + 16;
    rowText += static_cast<int>(parsed.sql.toUtf8().size()) + params_ * 8 + 2;
    // One VARCHAR(2000) in UTF8 takes a slot of 8194 plus 10 bytes, so 60000 / 8204 allows 7 rows.
    // A quotient of 0 also means row by row, since add() tests for <= 1.
    perBlock_ = qMin(perBlock_, qMin(kMessageBudget / rowBytes, kTextBudget / rowText));
    // a block beyond some other limit of the engine (contexts of one request) is halved
    while (perBlock_ > 1) {
        try {
            block(perBlock_).st->prepare();
            return;
        } catch (const Error &) {
            // block() has already stored the refused statement, so it is dropped before the next
            // size is tried: 50, 25, 12, 6, 3, then 1, which ends the loop.
            blocks_.clear();
            perBlock_ /= 2;
        }
    }
}

Batch::Block &Batch::block(int rows)
{
    for (auto &b : blocks_)
        if (b->rows == rows)
            return *b;
    const ParsedSql parsed = parseParams(sql_, true);
    QStringList header;
    QString body;
    // Row 1 of a two-parameter statement declares P1_0 and P1_1, and its copy of the text uses
    // :P1_0 and :P1_1. The header lists parameters row after row, which gives the positions the
    // other methods copy to and from.
    for (int r = 0; r < rows; ++r) {
        const QString prefix = QStringLiteral("P%1_").arg(r);
        for (int i = 0; i < params_; ++i)
            header << prefix + QString::number(i) + QLatin1Char(' ') + declared_[i] + QStringLiteral(" = ?");
        qsizetype from = 0;
        body += QLatin1Char(' ');
        for (int i = 0; i < params_; ++i) {
            const qsizetype at = parsed.marks[static_cast<size_t>(i)];
            body += QStringView(parsed.sql).mid(from, at - from);
            body += QLatin1Char(':') + prefix + QString::number(i);
            // The placeholder is a single character in the parsed text; it is skipped and replaced
            // by the name.
            from = at + 1;
        }
        body += QStringView(parsed.sql).mid(from);
        body += QLatin1Char(';');
    }
    const QString text = QStringLiteral("EXECUTE BLOCK (") + header.join(QStringLiteral(", ")) +
                         QStringLiteral(") AS BEGIN") + body + QStringLiteral(" END");
    // Blocks are held by pointer, so the reference flush() keeps to the full block stays valid
    // when a shorter block makes the vector grow.
    blocks_.push_back(std::make_unique<Block>(Block{rows, std::make_unique<Statement>(db_, tr_, text)}));
    return *blocks_.back();
}

void Batch::add()
{
    if (perBlock_ <= 1) {
        try {
            row_.execute();
        } catch (const Error &e) {
            // added_ has not been raised yet, so it is the 0-based number of the failing row.
            throw BatchError(e, added_);
        }
        ++added_;
        return;
    }
    // With 3 parameters and 2 rows pending, the values go to positions 6 to 8.
    row_.copyValues(0, *block(perBlock_).st, pending_ * params_, params_);
    ++pending_;
    // Counted before flush(), because sendRowByRow() derives row numbers from added_.
    ++added_;
    if (pending_ == perBlock_)
        flush();
}

void Batch::flush()
{
    if (pending_ == 0)
        return;
    const int rows = pending_;
    Statement &full = *block(perBlock_).st;
    Statement *send = &full;
    // A remainder needs a block of its own size, since the full one would also run its unfilled or
    // stale rows. If that block cannot be built, send stays null and the rows run singly.
    if (rows < perBlock_) {
        try {
            send = block(rows).st.get();
            full.copyValues(0, *send, 0, rows * params_);
        } catch (const Error &) {
            send = nullptr;
        }
    }
    // Cleared before anything executes, so that after a failure neither a later flush() nor the
    // destructor sends these rows again.
    pending_ = 0;
    if (send) {
        try {
            send->execute();
            return;
        } catch (const Error &) {
            // the engine undid the whole block; the rows one by one find the failing one
        }
    }
    sendRowByRow(full, rows);
    // every row went in alone: the block failed for its size, so the next ones are smaller
    if (send) {
        // Reached only when no single row failed. This destroys the statements behind full and
        // send, so neither may be used afterwards.
        blocks_.clear();
        perBlock_ = qMax(1, perBlock_ / 2);
    }
}

void Batch::sendRowByRow(Statement &from, int rows)
{
    // A separate statement is used because row_ holds the caller's values, which must last into
    // the next row.
    if (!single_)
        single_ = std::make_unique<Statement>(db_, tr_, sql_);
    // With 120 rows added and 50 in the block, first is 70, and a failure at r = 3 reports row 73.
    // The rows after it are not run.
    const qint64 first = added_ - rows;
    for (int r = 0; r < rows; ++r) {
        from.copyValues(r * params_, *single_, 0, params_);
        try {
            single_->execute();
        } catch (const Error &e) {
            throw BatchError(e, first + r);
        }
    }
}

} // namespace kv::fb
