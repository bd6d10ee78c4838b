/*
 * Runs SQL statements over the Firebird client interface: it turns named parameters into "?"
 * marks, prepares through the connection's cache, binds values, executes and reads back rows.
 * Param writes into a list of values by position; execute() packs that list into one input
 * message, and next() fills one row buffer, which each Field decodes on demand. The prepare step
 * therefore comes first, and most accessors trigger it themselves. An open cursor is also listed
 * with its transaction, and the statement with its database. While a PlanRecorder lives, plans and
 * page fetches are collected per SQL text in globals behind one mutex.
 */
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_fetches.h"

#include "platform/fb/kv_fb_database.h"
#include "platform/fb/kv_fb_prepared.h"
#include "platform/fb/kv_fb_stop.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/core/kv_fixed.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <QRegularExpression>
#include <cmath>
#include <cstring>
#include <mutex>
#include <ibase.h>

namespace kv::fb {

using detail::Status;

namespace detail {
// One parameter value in its own type; only the members that belong to kind count. Unset (never
// assigned) and Null are both sent as SQL NULL.
struct BoundValue {
    enum Kind { Unset, Null, Int, Double, Date, Time, Timestamp, Text, Bytes, Bool } kind = Unset;
    qint64 i = 0;
    // Decimals of i, counted positively: i = 12345 with scale 2 is 123.45. The Firebird message
    // wants the sign reversed, which execute() does.
    int scale = 0;
    double d = 0;
    QDate date;
    QTime time;
    QByteArray bytes; // UTF-8 for text
    bool b = false;
};
} // namespace detail

using detail::BoundValue;

namespace {

constexpr unsigned charSetOctets = 1;
constexpr unsigned charSetUtf8 = 4;
// Longest varying value in bytes, without its two-byte length prefix.
constexpr int maxVarying = 32765;
constexpr int blobSegment = 32768;
constexpr qint64 pow10[] = {1LL, 10LL, 100LL, 1000LL, 10000LL, 100000LL, 1000000LL, 10000000LL,
                            100000000LL, 1000000000LL, 10000000000LL, 100000000000LL,
                            1000000000000LL, 10000000000000LL, 100000000000000LL,
                            1000000000000000LL, 10000000000000000LL, 100000000000000000LL,
                            1000000000000000000LL};

// The range check is the guard for every scale in this code: 10^18 is the largest power of ten
// that fits a qint64, so anything outside 0 to 18 raises instead of reading past the table.
qint64 power10(int n)
{
    if (n < 0 || n > 18)
        throw Error(QStringLiteral("Ungültige Anzahl Nachkommastellen: %1").arg(n));
    return pow10[n];
}

// value / 10^n rounded half away from zero
qint64 divRound(qint64 value, int n)
{
    const qint64 p = power10(n);
    const qint64 q = value / p, r = value % p;
    // The sign comes from value and not from q, since q may already be 0: -5 with n = 1 gives q =
    // 0, r = -5 and so -1. Likewise -1250 with n = 2 gives q = -12, r = -50 and so -13. With n = 0
    // the remainder is 0 and the value passes unchanged.
    if (2 * (r < 0 ? -r : r) >= p)
        return value < 0 ? q - 1 : q + 1;
    return q;
}

// Moves a scaled integer to another number of decimals: 1234 from scale 2 to 4 becomes 123400,
// exactly; going down rounds half away from zero, so 1235 from scale 2 to 1 becomes 124.
qint64 rescale(qint64 raw, int fromScale, int toScale)
{
    if (toScale >= fromScale) {
        const qint64 p = power10(toScale - fromScale);
        // Compared by division before multiplying, because a signed overflow is undefined and
        // could not be detected afterwards.
        if (raw > 0 ? raw > LLONG_MAX / p : raw < LLONG_MIN / p)
            throw Error(QStringLiteral("Zahl zu groß"));
        return raw * p;
    }
    return divRound(raw, fromScale - toScale);
}

// Writes a scaled integer as decimal text without going through a double: -1234567 with scale 4
// gives "-123.4567".
QString scaledText(qint64 raw, int scale)
{
    if (scale <= 0)
        return QString::number(raw);
    // The sign is written apart, as the whole part may be 0: -5 with scale 2 must read "-0.05".
    // Negating in unsigned arithmetic also gives the right magnitude for the smallest qint64,
    // which has no positive counterpart.
    const bool neg = raw < 0;
    const quint64 a = neg ? 0ULL - static_cast<quint64>(raw) : static_cast<quint64>(raw);
    const quint64 p = static_cast<quint64>(power10(scale));
    return QStringLiteral("%1%2.%3")
        .arg(neg ? QStringLiteral("-") : QString())
        .arg(a / p)
        .arg(a % p, scale, 10, QLatin1Char('0'));
}

// Exact parse of "-12.345" into value x 10^decimals; false when it is no decimal number.
bool parseScaled(const QString &text, int decimals, qint64 &out)
{
    // Takes a point or a comma as the decimal sign and lets either side of it be missing ("5." or
    // ",5"), but not both; exponents and thousands separators do not match.
    static const QRegularExpression re(QStringLiteral("^\\s*([+-]?)(\\d*)(?:[.,](\\d*))?\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return false;
    QString frac = m.captured(3);
    const int fracLen = static_cast<int>(frac.size());
    bool ok = true;
    // The digits are read as one integer and the length of the fraction is its scale: "-12.345"
    // for 2 decimals gives -12345 with scale 3, which rescale rounds to -1235. Digits beyond 64
    // bits return false, while an overflow in rescale raises.
    const QString digits = m.captured(2) + frac;
    qint64 raw = digits.isEmpty() ? 0 : digits.toLongLong(&ok);
    if (!ok)
        return false;
    if (m.captured(1) == QLatin1String("-"))
        raw = -raw;
    out = rescale(raw, fracLen, decimals);
    return true;
}

// Firebird counts days from 17 November 1858, which is Julian day 2400001: 1 January 2000 is
// Julian day 2451545 and is stored as 51544.
ISC_DATE encodeDate(const QDate &d) { return static_cast<ISC_DATE>(d.toJulianDay() - 2400001); }
QDate decodeDate(ISC_DATE d) { return QDate::fromJulianDay(static_cast<qint64>(d) + 2400001); }
// Firebird counts time in units of 1/10000 second, ten to the millisecond: 01:00:00 is 3600000 ms
// and is stored as 36000000. Decoding drops what is finer than a millisecond.
ISC_TIME encodeTime(const QTime &t) { return static_cast<ISC_TIME>(t.msecsSinceStartOfDay()) * 10; }
QTime decodeTime(ISC_TIME t) { return QTime::fromMSecsSinceStartOfDay(static_cast<int>(t / 10)); }

// Expects the type code with its lowest bit cleared, since that bit only marks a nullable column.
// Codes without a case become Unknown, for which the field accessors return empty values or raise.
FieldType fieldType(unsigned t)
{
    switch (t) {
    case SQL_SHORT: return FieldType::SmallInt;
    case SQL_LONG: return FieldType::Integer;
    case SQL_INT64: return FieldType::BigInt;
    case SQL_FLOAT: return FieldType::Float;
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return FieldType::Double;
    case SQL_TYPE_DATE: return FieldType::Date;
    case SQL_TYPE_TIME: return FieldType::Time;
    case SQL_TIMESTAMP: return FieldType::Timestamp;
    case SQL_TEXT: return FieldType::Char;
    case SQL_VARYING: return FieldType::VarChar;
    case SQL_BLOB: return FieldType::Blob;
    case SQL_BOOLEAN: return FieldType::Boolean;
    default: return FieldType::Unknown;
    }
}

// Turns a column's length in bytes into characters and back; prepareStatement() divides by it and
// Field::asString() multiplies by it, so both must use the same figure.
int bytesPerChar(unsigned charSet)
{
    switch (charSet) {
    case 3: return 3; // UNICODE_FSS
    case 4: return 4; // UTF8
    default: return 1;
    }
}

// Reads a whole blob into memory, segment by segment. The transaction must be one that can see the
// blob.
QByteArray readBlob(Firebird::IAttachment *att, Firebird::ITransaction *tra, const ISC_QUAD &id)
{
    Status s;
    ISC_QUAD quad = id;
    Firebird::IBlob *blob = att->openBlob(s.get(), tra, &quad, 0, nullptr);
    s.check();
    QByteArray data;
    char buf[blobSegment];
    for (;;) {
        unsigned len = 0;
        // A segment longer than the buffer comes in pieces, with a result other than
        // RESULT_NO_DATA; each piece is appended, so only the end of the blob stops the loop.
        const int r = blob->getSegment(s.get(), sizeof buf, buf, &len);
        if (s.failed()) {
            blob->release();
            s.check();
        }
        if (r == Firebird::IStatus::RESULT_NO_DATA)
            break;
        data.append(buf, len);
    }
    // A successful close also gives up the interface, a failed one leaves that to the caller. The
    // failure is not raised, because all data has been read by then.
    blob->close(s.get());
    if (s.failed())
        blob->release();
    return data;
}

// Stores data as a new blob and returns its id, which the caller puts into the message. Empty data
// gives an empty blob, not NULL.
ISC_QUAD writeBlob(Firebird::IAttachment *att, Firebird::ITransaction *tra, const QByteArray &data)
{
    Status s;
    ISC_QUAD quad{};
    Firebird::IBlob *blob = att->createBlob(s.get(), tra, &quad, 0, nullptr);
    s.check();
    // Cuts the data into segments of at most blobSegment bytes: 70000 bytes go as 32768, 32768 and
    // 4464.
    for (qsizetype pos = 0; pos < data.size(); pos += blobSegment) {
        const auto n = static_cast<unsigned>(qMin<qsizetype>(blobSegment, data.size() - pos));
        blob->putSegment(s.get(), n, data.constData() + pos);
        if (s.failed()) {
            blob->cancel(s.get());
            s.reset();
            blob->release();
            throw Error(QStringLiteral("Blob konnte nicht geschrieben werden"));
        }
    }
    blob->close(s.get());
    s.check();
    return quad;
}

bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

} // namespace

// --- statement text ---

ParsedSql parseParams(const QString &sql, bool paramCheck)
{
    // In these statements ":name" may belong to the body of a trigger or procedure, so names are
    // not replaced there. A plain "?" still counts as a mark.
    static const QRegularExpression ddl(QStringLiteral("^\\s*(CREATE|ALTER|RECREATE)\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression block(QStringLiteral("^\\s*EXECUTE\\s+BLOCK\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    ParsedSql r;
    r.sql.reserve(sql.size());
    // Replaces each named parameter by "?" and notes its name and its position in the new text. "a
    // = :id or b = :ID" becomes "a = ? or b = ?" with the names ID and ID; a "?" of the caller's
    // own gets an empty name. With paramCheck off only the "?" are collected.
    bool named = paramCheck && !ddl.match(sql).hasMatch();
    const bool blockHeader = named && block.match(sql).hasMatch();
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        const QChar next = i + 1 < n ? sql[i + 1] : QChar();
        // Literals, quoted identifiers and comments are copied whole, so that a colon or question
        // mark in them is no parameter. A doubled quote needs no case of its own: 'it''s' is read
        // as two literals side by side. One without an end runs to the end of the text.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            qsizetype j = sql.indexOf(c, i + 1);
            j = j < 0 ? n : j + 1;
            r.sql += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            qsizetype j = sql.indexOf(QLatin1Char('\n'), i);
            j = j < 0 ? n : j;
            r.sql += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            qsizetype j = sql.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            r.sql += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('?')) {
            r.names.emplace_back();
            r.marks.push_back(r.sql.size());
            r.sql += c;
            ++i;
        } else if (named && c == QLatin1Char(':') && next == QLatin1Char('"')) {
            // A quoted name keeps its case, where an unquoted one is turned to upper case; :"Id"
            // and :id are thus two parameters.
            qsizetype j = sql.indexOf(QLatin1Char('"'), i + 2);
            if (j < 0)
                j = n;
            r.names.push_back(sql.mid(i + 2, j - i - 2));
            r.marks.push_back(r.sql.size());
            r.sql += QLatin1Char('?');
            i = j + 1;
        } else if (named && c == QLatin1Char(':') && (next.isLetter() || next == QLatin1Char('_'))) {
            qsizetype j = i + 1;
            while (j < n && isIdentChar(sql[j]))
                ++j;
            r.names.push_back(sql.mid(i + 1, j - i - 1).toUpper());
            r.marks.push_back(r.sql.size());
            r.sql += QLatin1Char('?');
            i = j;
        } else {
            // the body of EXECUTE BLOCK uses ":variable" for its own variables
            if (blockHeader && named && (c == QLatin1Char('A') || c == QLatin1Char('a')) &&
                (next == QLatin1Char('S') || next == QLatin1Char('s')) && (i == 0 || !isIdentChar(sql[i - 1])) &&
                (i + 2 >= n || !isIdentChar(sql[i + 2])))
                named = false;
            // The check above ends the naming at the first AS that stands as a word of its own,
            // hence the look at the character on either side: the "as" in "last" does not count.
            r.sql += c;
            ++i;
        }
    }
    return r;
}

// Builds the call with one "?" per argument: two arguments give "select * from P(?, ?)". Without
// arguments the brackets are left out too. The name goes through checkedIdentifier, as it becomes
// part of the SQL text and cannot be bound.
QString selectProcedureSql(const QString &procedure, int count)
{
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    const QString name = checkedIdentifier(procedure);
    return count > 0 ? QStringLiteral("select * from %1(%2)").arg(name, marks.join(QStringLiteral(", ")))
                     : QStringLiteral("select * from %1").arg(name);
}

// The counterpart for procedures that are executed rather than selected from; here the marks
// follow the name without brackets: "execute procedure P ?, ?".
QString executeProcedureSql(const QString &procedure, int count)
{
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    const QString name = checkedIdentifier(procedure);
    return count > 0 ? QStringLiteral("execute procedure %1 %2").arg(name, marks.join(QStringLiteral(", ")))
                     : QStringLiteral("execute procedure %1").arg(name);
}

// --- statement ---

struct InSlot {
    // How one parameter is laid out in the input message. execute() compares the slots of two runs
    // to see whether the message built before still fits.
    unsigned type = 0, subType = 0, length = 0, charSet = 0;
    int scale = 0;
    bool operator==(const InSlot &) const = default;
};

struct Statement::Impl {
    // Indexed by position and not by Param: a name used twice has two entries here with one Param
    // writing to both.
    std::vector<BoundValue> values; // per position
    std::vector<std::unique_ptr<Param>> params;
    std::vector<int> paramOfPos;
    QHash<QString, int> paramByName;
    // The open cursor, null when there is none. ~Impl does not close it, so the statement has to
    // do that first.
    Firebird::IResultSet *rs = nullptr;
    // Holds exactly one row, laid out by the output metadata; each fetch overwrites it.
    std::vector<unsigned char> outBuf;
    // Whether outBuf holds a row that fields may read.
    bool rowValid = false;
    // Set when execute() itself has already delivered a row into outBuf; next() hands that row out
    // once.
    bool pendingRow = false;
    // Stays -1 for queries and when the server gives no count.
    qint64 affected = -1;
    // Owned reference to the input message's description, built for the slots in inSig; the
    // offsets and inBuf belong to the same layout.
    Firebird::IMessageMetadata *inMsg = nullptr;
    std::vector<InSlot> inSig;
    std::vector<unsigned> inOff, inNullOff;
    std::vector<unsigned char> inBuf;

    ~Impl()
    {
        if (inMsg)
            inMsg->release();
    }
    // Clearing inSig alone would not be enough: a statement without parameters has an empty
    // signature anyway, so execute() also looks at whether inMsg is null.
    void dropInput()
    {
        if (inMsg)
            inMsg->release();
        inMsg = nullptr;
        inSig.clear();
    }
};

// Nothing is sent to the server yet; the first call that needs the prepared form does that. db and
// tr are kept as pointers and must outlive their use here.
Statement::Statement(Database &db, Transaction &tr, const QString &sql)
    : d_(std::make_unique<Impl>()), db_(&db), tr_(&tr), sql_(sql)
{
    db_->statements_.insert(this);
}

Statement::~Statement()
{
    // An exception must not leave a destructor. The statement must also leave the database's set,
    // which would otherwise keep a dangling pointer.
    try {
        close();
    } catch (...) {
    }
    unprepare();
    if (db_)
        db_->statements_.erase(this);
}

// Bound values are lost along with the old text, and references obtained from param() become
// invalid, because unprepare() destroys the Param objects.
void Statement::setSQL(const QString &sql)
{
    close();
    unprepare();
    sql_ = sql;
}

void Statement::setParamCheck(bool on)
{
    // Without a change, the cursor and the bound values survive. With one, the text has to be
    // parsed anew, since the names and marks differ.
    if (on == paramCheck_)
        return;
    close();
    unprepare();
    paramCheck_ = on;
}

void Statement::setTransaction(Transaction &tr)
{
    // Must run before tr_ changes: the cursor belongs to the old transaction, and close() takes it
    // off that transaction's list. The preparation and the bound values stay.
    close();
    tr_ = &tr;
}

// Gives up everything that hangs on the prepared form. The cursor goes first, so that a statement
// handed back to the cache has none open on it. Without a connection the prepared form is dropped
// instead of cached.
void Statement::unprepare()
{
    if (d_->rs) {
        detail::closeQuietly(d_->rs);
        if (tr_)
            tr_->cursors_.erase(this);
    }
    d_->dropInput();
    d_->values.clear();
    d_->params.clear();
    d_->paramOfPos.clear();
    d_->paramByName.clear();
    d_->rowValid = d_->pendingRow = false;
    if (prep_ && db_ && db_->connected())
        db_->cache_->give(std::move(prep_));
    prep_.reset();
}

namespace {
// Guards the globals here and also the entries and seen texts of the active recorder, as
// statements on several threads may write to them.
std::mutex recorderMutex;
// Not owned: the recorder sets it in its constructor and clears it in its destructor.
PlanRecorder *activeRecorder = nullptr;
// looked at before the mutex: while no recorder lives, statements of every thread lock nothing
std::atomic<bool> recorderLives{false};
// the pages of each text, while activeRecorder lives
std::vector<StatementFetches> recordedPages;
// Maps a text to its index in recordedPages; an index stays right when the vector grows, a pointer
// would not.
QHash<QString, size_t> recordedPagesOf;

// The pages this attachment has fetched so far.
qint64 attachmentFetches(Firebird::IAttachment *att)
{
    Status s;
    const unsigned char items[] = {isc_info_fetches, isc_info_end};
    unsigned char buf[32] = {};
    att->getInfo(s.get(), sizeof items, items, sizeof buf, buf);
    // The answer is the item code, a two-byte length with the low byte first, then the value in
    // the same byte order: the bytes E8 03 00 00 with length 4 are 1000. The length is capped at
    // 8, the size of the result.
    if (s.failed() || buf[0] != isc_info_fetches)
        return 0;
    const int len = std::min(buf[1] | (buf[2] << 8), 8);
    qint64 v = 0;
    for (int i = 0; i < len; ++i)
        v |= qint64(buf[3 + i]) << (8 * i);
    return v;
}

// Adds the pages fetched in its lifetime to those of `sql`, while a recorder lives.
class CountedFetches {
public:
    // Keeps a reference to the text, so the string must outlive this object. execution tells a
    // run, which is counted, from a fetch, which only adds its pages to the same entry.
    CountedFetches(const Database *db, const QString &sql, bool execution) : sql_(sql), execution_(execution)
    {
        // Leaves att_ null, which makes the destructor do nothing; without a recorder there is
        // thus no query to the server.
        if (!recorderLives.load(std::memory_order_acquire))
            return;
        std::lock_guard lock(recorderMutex);
        if (activeRecorder && db && db->connected()) {
            att_ = db->handle();
            start_ = attachmentFetches(att_);
        }
    }
    ~CountedFetches()
    {
        if (!att_)
            return;
        // The counter belongs to the whole attachment, so the difference covers all that happened
        // on it in between: a start of 1000 and an end of 1040 add 40 pages.
        const qint64 end = attachmentFetches(att_);
        std::lock_guard lock(recorderMutex);
        // The recorder may have gone since the constructor ran, so this is asked again under the
        // lock.
        if (!activeRecorder)
            return;
        auto it = recordedPagesOf.constFind(sql_);
        if (it == recordedPagesOf.constEnd()) {
            it = recordedPagesOf.insert(sql_, recordedPages.size());
            recordedPages.push_back({sql_, 0, 0});
        }
        StatementFetches &e = recordedPages[*it];
        e.fetches += end - start_;
        e.executions += execution_ ? 1 : 0;
    }

private:
    const QString &sql_;
    bool execution_;
    Firebird::IAttachment *att_ = nullptr;
    qint64 start_ = 0;
};

} // namespace

struct PlanRecorder::Impl {
    std::vector<Entry> entries;
    QSet<QString> seen;
};

// Only one recorder can live at a time; a second one raises. The flag is set last, after the lists
// are emptied, and its release pairs with the acquire in the readers.
PlanRecorder::PlanRecorder() : d_(std::make_unique<Impl>())
{
    std::lock_guard lock(recorderMutex);
    if (activeRecorder)
        throw Error(QStringLiteral("Es zeichnet schon ein PlanRecorder auf"));
    activeRecorder = this;
    recordedPages.clear();
    recordedPagesOf.clear();
    recorderLives.store(true, std::memory_order_release);
}

PlanRecorder::~PlanRecorder()
{
    std::lock_guard lock(recorderMutex);
    activeRecorder = nullptr;
    recorderLives.store(false, std::memory_order_release);
}

// Returns a copy made under the lock, since other threads may be adding entries.
std::vector<PlanRecorder::Entry> PlanRecorder::entries() const
{
    std::lock_guard lock(recorderMutex);
    return d_->entries;
}

// Gives an empty list once the recorder is gone, although the old figures stay in memory until the
// next one starts; ask while it lives.
std::vector<StatementFetches> recordedFetches()
{
    std::lock_guard lock(recorderMutex);
    return activeRecorder ? recordedPages : std::vector<StatementFetches>{};
}

// Does nothing when already prepared, so each accessor can call it first. With a recorder alive it
// also notes the plan, once per SQL text; a statement prepared before the recorder started is
// noted only when it is prepared again.
void Statement::prepare()
{
    if (prep_)
        return;
    prepareStatement();
    if (!recorderLives.load(std::memory_order_acquire))
        return;
    std::lock_guard lock(recorderMutex);
    if (!activeRecorder || activeRecorder->d_->seen.contains(sql_))
        return;
    activeRecorder->d_->seen.insert(sql_);
    Status s;
    const char *plan = prep_->stmt->getPlan(s.get(), true);
    QString text = plan ? QString::fromUtf8(plan).trimmed() : QString();
    // An error while asking for the plan becomes the entry's text and is not raised: the statement
    // itself is prepared and usable.
    try {
        s.check(sql_);
    } catch (const std::exception &e) {
        text = QString::fromUtf8(e.what());
    }
    activeRecorder->d_->entries.push_back({sql_, text});
}

void Statement::prepareStatement()
{
    if (!db_ || !db_->connected())
        throw Error(QStringLiteral("Keine Verbindung zur Datenbank"));
    // The prefix keeps the two readings of one text apart: with parameter checking ":ID" is a
    // mark, without it the text goes to the server as it is.
    const QString key = (paramCheck_ ? QStringLiteral("N") : QStringLiteral("P")) + sql_;
    std::shared_ptr<Prepared> p = db_->cache_->take(key);
    if (!p) {
        const ParsedSql parsed = parseParams(sql_, paramCheck_);
        p = std::make_shared<Prepared>();
        p->key = key;
        Status s;
        const QByteArray text = parsed.sql.toUtf8();
        p->stmt = db_->att_->prepare(s.get(), tr_->handle(), static_cast<unsigned>(text.size()), text.constData(),
                                     static_cast<unsigned>(db_->sqlDialect_),
                                     Firebird::IStatement::PREPARE_PREFETCH_METADATA);
        s.check(sql_);
        // each call starts its status afresh: a failure (a cancel from another thread takes the
        // next call) is seen only right after its own call, else a missing description is read
        p->type = p->stmt->getType(s.get());
        s.check(sql_);
        p->inMeta = p->stmt->getInputMetadata(s.get());
        s.check(sql_);
        p->outMeta = p->stmt->getOutputMetadata(s.get());
        s.check(sql_);
        const unsigned nin = p->inMeta->getCount(s.get());
        // Names are used only if their number matches the server's count of inputs; otherwise
        // every position is nameless and can be reached by number only.
        p->positionNames = parsed.names.size() == nin ? parsed.names : std::vector<QString>(nin);
        const unsigned nout = p->outMeta->getCount(s.get());
        for (unsigned i = 0; i < nout; ++i) {
            ColumnInfo c;
            // The lowest bit only says that the column may be null; nullable is asked for
            // separately below.
            const unsigned t = p->outMeta->getType(s.get(), i) & ~1u;
            c.type = fieldType(t);
            c.subType = p->outMeta->getSubType(s.get(), i);
            c.charSet = p->outMeta->getCharSet(s.get(), i);
            const unsigned len = p->outMeta->getLength(s.get(), i);
            // The server gives bytes, ColumnInfo holds characters for text: a CHAR(10) in UTF8
            // reports 40 and becomes 10.
            c.length = (c.type == FieldType::Char || c.type == FieldType::VarChar)
                ? static_cast<int>(len) / bytesPerChar(c.charSet) : static_cast<int>(len);
            const int sc = p->outMeta->getScale(s.get(), i);
            // Firebird gives decimals as a negative scale: -2 for NUMERIC(9,2), kept here as 2.
            // For other types the scale is 0.
            c.scale = (t == SQL_SHORT || t == SQL_LONG || t == SQL_INT64) ? -sc : 0;
            c.nullable = p->outMeta->isNullable(s.get(), i);
            c.field = QString::fromUtf8(p->outMeta->getField(s.get(), i));
            c.relation = QString::fromUtf8(p->outMeta->getRelation(s.get(), i));
            c.name = QString::fromUtf8(p->outMeta->getAlias(s.get(), i));
            if (c.name.isEmpty())
                c.name = c.field;
            p->columns.push_back(c);
            p->outTypes.push_back(t);
            p->outOffsets.push_back(p->outMeta->getOffset(s.get(), i));
            p->outNullOffsets.push_back(p->outMeta->getNullOffset(s.get(), i));
        }
        p->outLength = p->outMeta->getMessageLength(s.get());
        s.check(sql_);
    }
    // Assigned only after everything above succeeded, so a failure leaves the statement unprepared
    // and the next call tries again.
    prep_ = std::move(p);

    // one Param per distinct name, and one per "?"
    const auto &names = prep_->positionNames;
    d_->values.assign(names.size(), BoundValue{});
    d_->paramOfPos.assign(names.size(), -1);
    // For the names ID, "" and ID this makes two Params: the first with positions 0 and 2, the
    // second with position 1; paramOfPos is then 0, 1, 0. Nameless positions are never merged.
    for (int pos = 0; pos < static_cast<int>(names.size()); ++pos) {
        const QString &name = names[pos];
        if (!name.isEmpty() && d_->paramByName.contains(name)) {
            const int idx = d_->paramByName.value(name);
            d_->params[idx]->positions_.push_back(pos);
            d_->paramOfPos[pos] = idx;
            continue;
        }
        d_->paramOfPos[pos] = static_cast<int>(d_->params.size());
        if (!name.isEmpty())
            d_->paramByName.insert(name, static_cast<int>(d_->params.size()));
        d_->params.push_back(std::unique_ptr<Param>(new Param(this, name, {pos})));
    }
    d_->outBuf.assign(prep_->outLength, 0);
}

// Goes by the type the server reported at prepare, not by the words of the text; types without a
// case are Other.
StatementKind Statement::kind()
{
    prepare();
    switch (prep_->type) {
    case isc_info_sql_stmt_select: return StatementKind::Select;
    case isc_info_sql_stmt_select_for_upd: return StatementKind::SelectForUpdate;
    case isc_info_sql_stmt_insert: return StatementKind::Insert;
    case isc_info_sql_stmt_update: return StatementKind::Update;
    case isc_info_sql_stmt_delete: return StatementKind::Delete;
    case isc_info_sql_stmt_ddl: return StatementKind::Ddl;
    case isc_info_sql_stmt_exec_procedure: return StatementKind::ExecProcedure;
    default: return StatementKind::Other;
    }
}

// Counts positions, so a name used twice counts twice; paramNames() lists it once and leaves out
// nameless marks.
int Statement::paramCount()
{
    prepare();
    return static_cast<int>(prep_->positionNames.size());
}

QStringList Statement::paramNames()
{
    prepare();
    QStringList out;
    for (const auto &p : d_->params)
        if (!p->name_.isEmpty())
            out << p->name_;
    return out;
}

// Tries the name as given first, for quoted names that keep their case, then in upper case, as
// parseParams() stores unquoted ones.
bool Statement::hasParam(const QString &name)
{
    prepare();
    return d_->paramByName.contains(name) || d_->paramByName.contains(name.toUpper());
}

// The reference holds until the statement is unprepared, for example by setSQL() or
// setParamCheck(), or its database is closed.
Param &Statement::param(const QString &name)
{
    prepare();
    auto it = d_->paramByName.constFind(name);
    if (it == d_->paramByName.constEnd())
        it = d_->paramByName.constFind(name.toUpper());
    if (it == d_->paramByName.constEnd())
        throw Error(QStringLiteral("Parameter \"%1\" nicht gefunden").arg(name));
    return *d_->params[*it];
}

// Positions count from 0. If the position carries a name used several times, setting the Param
// returned sets all of its positions.
Param &Statement::param(int position)
{
    prepare();
    if (position < 0 || position >= static_cast<int>(d_->paramOfPos.size()))
        throw Error(QStringLiteral("Parameter %1 nicht gefunden").arg(position));
    return *d_->params[d_->paramOfPos[position]];
}

// Copies bound values position by position into another statement, with their types kept. Both
// ranges must lie within the parameter counts, as they are not checked here. Names play no part:
// only the positions copied change, even where a name has others.
void Statement::copyValues(int from, Statement &to, int toPos, int count)
{
    prepare();
    to.prepare();
    std::copy_n(d_->values.begin() + from, count, to.d_->values.begin() + toPos);
}

// Sets every value back to Unset, which is sent as NULL; the Params and the preparation stay
// valid.
void Statement::clearParams()
{
    for (auto &v : d_->values)
        v = BoundValue{};
}

// Works in three steps: choose a slot for each value, rebuild the message if the slots changed,
// then fill the buffer and run. Queries open a cursor for next(); other statements run at once.
// Bound values are kept, so a loop needs to set only what changes.
void Statement::execute()
{
    EndIfStopSignalled();
    // Created before prepare(), so that the pages read for preparing count towards this text as
    // well.
    const CountedFetches counted(db_, sql_, true);
    prepare();
    // A cursor left from the last run must go before the same prepared statement is run again.
    close();
    Firebird::ITransaction *tra = tr_->handle();
    Status s;

    // The message takes each value in its own type; the server converts to the parameter's.
    const unsigned n = static_cast<unsigned>(d_->values.size());
    std::vector<InSlot> sig(n);
    for (unsigned i = 0; i < n; ++i) {
        const BoundValue &v = d_->values[i];
        const unsigned origType = prep_->inMeta->getType(s.get(), i) & ~1u;
        InSlot &slot = sig[i];
        switch (v.kind) {
        case BoundValue::Unset:
        case BoundValue::Null:
            // A null has no type of its own, so it takes the one the server described for this
            // parameter.
            slot = {origType, static_cast<unsigned>(prep_->inMeta->getSubType(s.get(), i)), prep_->inMeta->getLength(s.get(), i),
                    prep_->inMeta->getCharSet(s.get(), i), prep_->inMeta->getScale(s.get(), i)};
            break;
        // The scale is negated for the server: 12345 with 2 decimals goes as a 64-bit integer with
        // scale -2.
        case BoundValue::Int: slot = {SQL_INT64, 0, 8, 0, -v.scale}; break;
        case BoundValue::Double: slot = {SQL_DOUBLE, 0, 8, 0, 0}; break;
        case BoundValue::Date: slot = {SQL_TYPE_DATE, 0, 4, 0, 0}; break;
        case BoundValue::Time: slot = {SQL_TYPE_TIME, 0, 4, 0, 0}; break;
        case BoundValue::Timestamp: slot = {SQL_TIMESTAMP, 0, 8, 0, 0}; break;
        case BoundValue::Bool: slot = {SQL_BOOLEAN, 0, 1, 0, 0}; break;
        case BoundValue::Text:
        case BoundValue::Bytes:
            if (origType == SQL_BLOB) {
                slot = {SQL_BLOB, static_cast<unsigned>(prep_->inMeta->getSubType(s.get(), i)), 8,
                        prep_->inMeta->getCharSet(s.get(), i), 0};
            } else {
                if (v.bytes.size() > maxVarying)
                    throw Error({}, QStringLiteral("Wert zu lang für Parameter %1").arg(i + 1), sql_);
                // The server takes length / 4 characters of a UTF8 text (so a parameter carries
                // at most 8191 characters under lc_ctype UTF8).
                unsigned charSet = charSetOctets, perChar = 1;
                qsizetype chars = v.bytes.size();
                if (v.kind == BoundValue::Text) {
                    charSet = charSetUtf8;
                    perChar = 4;
                    // Counts characters by skipping UTF-8 continuation bytes, whose top bits are
                    // 10.
                    chars = std::count_if(v.bytes.begin(), v.bytes.end(),
                                          [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
                }
                // Rounding up to 64, 128, 256 and so on keeps the slot the same for texts of
                // similar length, so the message is seldom rebuilt. Ten characters need 40 bytes
                // and get 64; twenty need 80 and get 128. The value fits: UTF-8 takes at most 4
                // bytes a character, and longer values than maxVarying were refused above.
                unsigned cap = 64;
                while (cap < static_cast<unsigned>(chars) * perChar && cap < maxVarying)
                    cap *= 2;
                slot = {SQL_VARYING, 0, qMin<unsigned>(cap, maxVarying), charSet, 0};
            }
            break;
        }
    }
    s.check(sql_);
    // Repeated runs with the same slots reuse the description and the buffer; only the values are
    // written again.
    if (!d_->inMsg || sig != d_->inSig) {
        d_->dropInput();
        Firebird::IMetadataBuilder *b = prep_->inMeta->getBuilder(s.get());
        s.check(sql_);
        for (unsigned i = 0; i < n; ++i) {
            b->setType(s.get(), i, sig[i].type);
            b->setSubType(s.get(), i, static_cast<int>(sig[i].subType));
            b->setLength(s.get(), i, sig[i].length);
            b->setCharSet(s.get(), i, sig[i].charSet);
            b->setScale(s.get(), i, sig[i].scale);
        }
        d_->inMsg = b->getMetadata(s.get());
        b->release();
        s.check(sql_);
        d_->inOff.resize(n);
        d_->inNullOff.resize(n);
        for (unsigned i = 0; i < n; ++i) {
            d_->inOff[i] = d_->inMsg->getOffset(s.get(), i);
            d_->inNullOff[i] = d_->inMsg->getNullOffset(s.get(), i);
        }
        d_->inBuf.assign(d_->inMsg->getMessageLength(s.get()), 0);
        s.check(sql_);
        // Set last: if a step above raises, the signature stays empty and a statement with
        // parameters builds its message again next time.
        d_->inSig = sig;
    }
    unsigned char *buf = d_->inBuf.data();
    for (unsigned i = 0; i < n; ++i) {
        const BoundValue &v = d_->values[i];
        unsigned char *p = buf + d_->inOff[i];
        // The null indicator is a short, -1 for NULL and 0 for a value. It is written for each
        // parameter on every run, as the buffer still holds the last run's.
        auto *nullFlag = reinterpret_cast<short *>(buf + d_->inNullOff[i]);
        *nullFlag = (v.kind == BoundValue::Unset || v.kind == BoundValue::Null) ? -1 : 0;
        switch (v.kind) {
        case BoundValue::Unset:
        case BoundValue::Null: break;
        case BoundValue::Int: std::memcpy(p, &v.i, 8); break;
        case BoundValue::Double: std::memcpy(p, &v.d, 8); break;
        case BoundValue::Bool: *p = v.b ? 1 : 0; break;
        case BoundValue::Date: {
            const ISC_DATE d = encodeDate(v.date);
            std::memcpy(p, &d, 4);
            break;
        }
        case BoundValue::Time: {
            const ISC_TIME t = encodeTime(v.time);
            std::memcpy(p, &t, 4);
            break;
        }
        case BoundValue::Timestamp: {
            // The date fills the first four bytes and the time the next four; asDate() and
            // asTime() read a timestamp by the same layout.
            ISC_TIMESTAMP ts{encodeDate(v.date), encodeTime(v.time)};
            std::memcpy(p, &ts, 8);
            break;
        }
        case BoundValue::Text:
        case BoundValue::Bytes:
            if (sig[i].type == SQL_BLOB) {
                // The message carries only the blob's id. The blob is written first and in the
                // same transaction that runs the statement.
                const ISC_QUAD q = writeBlob(db_->att_, tra, v.bytes);
                std::memcpy(p, &q, sizeof q);
            } else {
                // A varying value is a two-byte length followed by the bytes. What lies behind
                // them in the buffer does not matter, so leftovers of a longer value need no
                // clearing.
                const auto len = static_cast<unsigned short>(v.bytes.size());
                std::memcpy(p, &len, 2);
                std::memcpy(p + 2, v.bytes.constData(), len);
            }
            break;
        }
    }

    d_->rowValid = d_->pendingRow = false;
    d_->affected = -1;
    const bool select = prep_->type == isc_info_sql_stmt_select || prep_->type == isc_info_sql_stmt_select_for_upd;
    if (select) {
        // Rows come in the layout of outMeta, the one from which the column offsets were taken at
        // prepare.
        d_->rs = prep_->stmt->openCursor(s.get(), tra, d_->inMsg, buf, prep_->outMeta, 0);
        if (s.failed())
            d_->rs = nullptr;
        s.check(sql_);
        tr_->cursors_.insert(this);
    } else {
        // A statement can return values without a cursor, such as EXECUTE PROCEDURE with output
        // parameters. They land in outBuf right here and wait there for next().
        const bool hasOut = !prep_->columns.empty();
        prep_->stmt->execute(s.get(), tra, d_->inMsg, buf, hasOut ? prep_->outMeta : nullptr,
                             hasOut ? d_->outBuf.data() : nullptr);
        s.check(sql_);
        d_->pendingRow = hasOut;
        d_->affected = static_cast<qint64>(prep_->stmt->getAffectedRecords(s.get()));
        // The statement has already run, so a failure to get the count is not raised; the count
        // just stays unknown.
        if (s.failed()) {
            s.reset();
            d_->affected = -1;
        }
    }
}

// Moves to the next row and returns false when there is none. A row delivered by execute() is
// handed out first, and the call after it returns false. Otherwise one row is fetched over the
// previous one, so values needed later must be read before.
bool Statement::next()
{
    if (d_->pendingRow) {
        d_->pendingRow = false;
        d_->rowValid = true;
        return true;
    }
    if (!d_->rs) {
        d_->rowValid = false;
        return false;
    }
    const CountedFetches counted(db_, sql_, false);
    Status s;
    const int r = d_->rs->fetchNext(s.get(), d_->outBuf.data());
    s.check(sql_);
    d_->rowValid = r == Firebird::IStatus::RESULT_OK;
    // The cursor is closed as soon as the rows run out; callers who stop earlier have to call
    // close() or run the statement again.
    if (!d_->rowValid)
        close();
    return d_->rowValid;
}

// May be called at any time, also without a cursor. A successful close gives up the result set, a
// failed one needs the release; either way rs ends up null and the transaction forgets this
// statement. rowValid is left as it is.
void Statement::close()
{
    if (d_->rs) {
        Status s;
        d_->rs->close(s.get());
        if (s.failed())
            d_->rs->release();
        d_->rs = nullptr;
        if (tr_)
            tr_->cursors_.erase(this);
    }
    d_->pendingRow = false;
}

bool Statement::isOpen() const { return d_->rs != nullptr; }

qint64 Statement::rowsAffected() { return d_->affected; }

// Closes only the cursor; the preparation and the bound values stay for the next transaction. The
// transaction's own list of cursors is not touched here.
void Statement::transactionEnded()
{
    if (d_->rs)
        detail::closeQuietly(d_->rs);
}

// Drops all that belongs to the attachment. Unlike unprepare() it gives nothing to the cache. The
// text and the database pointer remain, so a later prepare() works once there is a connection
// again, but with all parameters unset.
void Statement::databaseClosed()
{
    if (d_->rs)
        detail::closeQuietly(d_->rs);
    if (tr_)
        tr_->cursors_.erase(this);
    d_->dropInput();
    d_->rowValid = d_->pendingRow = false;
    d_->params.clear();
    d_->values.clear();
    d_->paramOfPos.clear();
    d_->paramByName.clear();
    prep_.reset();
}

int Statement::columnCount()
{
    prepare();
    return static_cast<int>(prep_->columns.size());
}

// Columns count from 0. The reference points into the prepared form and ends with it.
const ColumnInfo &Statement::column(int index)
{
    prepare();
    if (index < 0 || index >= static_cast<int>(prep_->columns.size()))
        throw Error(QStringLiteral("Spalte %1 nicht vorhanden").arg(index));
    return prep_->columns[index];
}

// Compares with the alias, or the field name where there is no alias, and ignores case. Of several
// columns with the same name the first is found; -1 means none.
int Statement::columnIndex(const QString &name)
{
    prepare();
    for (int i = 0; i < static_cast<int>(prep_->columns.size()); ++i)
        if (prep_->columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Being const, it does not prepare but raises if that has not happened. A Field holds only the
// statement and the index, so one taken before next() shows the new row afterwards.
Field Statement::field(int index) const
{
    if (!prep_ || index < 0 || index >= static_cast<int>(prep_->columns.size()))
        throw Error(QStringLiteral("Spalte %1 nicht vorhanden").arg(index));
    return Field(this, index);
}

Field Statement::field(const QString &name) const
{
    if (prep_)
        for (int i = 0; i < static_cast<int>(prep_->columns.size()); ++i)
            if (prep_->columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return Field(this, i);
    throw Error(QStringLiteral("Feld \"%1\" nicht gefunden").arg(name));
}

// Runs the statement and returns the first column of the first row. An invalid QVariant can mean
// no row or NULL. The value is taken before close(), as a blob has to be read first.
QVariant Statement::scalar()
{
    execute();
    QVariant v;
    if (next() && columnCount() > 0)
        v = field(0).value();
    close();
    return v;
}

// --- parameters ---

void Param::assign(const BoundValue &v)
{
    // Writes to every position of the name, which keeps them alike; isNull() and value() can
    // therefore look at the first one.
    for (int pos : positions_)
        st_->d_->values[pos] = v;
}

static BoundValue bound(BoundValue::Kind kind)
{
    BoundValue v;
    v.kind = kind;
    return v;
}

void Param::setNull() { assign(bound(BoundValue::Null)); }

void Param::setInteger(qint32 x) { setBigInt(x); }

void Param::setBigInt(qint64 x) { setScaled(x, 0); }

void Param::setScaled(qint64 unscaled, int decimals)
{
    // Called only for its range check, so that a wrong number of decimals raises here and not
    // later in value().
    power10(decimals);
    BoundValue v = bound(BoundValue::Int);
    v.i = unscaled;
    v.scale = decimals;
    assign(v);
}

void Param::setDouble(double x)
{
    BoundValue v = bound(BoundValue::Double);
    v.d = x;
    assign(v);
}

// An invalid date or time binds NULL.
void Param::setDate(const QDate &d) { setTimestampParts(BoundValue::Date, d, QTime(0, 0), d.isValid()); }
void Param::setTime(const QTime &t) { setTimestampParts(BoundValue::Time, QDate(), t, t.isValid()); }
void Param::setTimestamp(const QDateTime &dt)
{
    setTimestampParts(BoundValue::Timestamp, dt.date(), dt.time(), dt.isValid());
}

void Param::setTDateTime(kv::TDateTime v)
{
    setTimestampParts(BoundValue::Timestamp, v.date(), v.time(), !v.isNull());
}

// Date, time and timestamp all come through here, so the rule that an invalid value binds NULL has
// one place. execute() encodes only the parts that kind calls for.
void Param::setTimestampParts(int kind, const QDate &d, const QTime &t, bool valid)
{
    if (!valid)
        return setNull();
    BoundValue v = bound(static_cast<BoundValue::Kind>(kind));
    v.date = d;
    v.time = t;
    assign(v);
}

// An empty or null QString binds an empty text, not NULL; use setNull() for that.
void Param::setString(const QString &s)
{
    BoundValue v = bound(BoundValue::Text);
    v.bytes = s.toUtf8();
    assign(v);
}

// Sent as character set OCTETS, so the server does not read the bytes as UTF-8 text.
void Param::setBytes(const QByteArray &b)
{
    BoundValue v = bound(BoundValue::Bytes);
    v.bytes = b;
    assign(v);
}

void Param::setBool(bool b)
{
    BoundValue v = bound(BoundValue::Bool);
    v.b = b;
    assign(v);
}

void Param::setValue(const QVariant &v)
{
    // Has to come first, as an invalid variant would otherwise reach the default case and be bound
    // as an empty text.
    if (!v.isValid() || v.isNull())
        return setNull();
    // the datasets' four-decimal numbers: exact, never through their (empty) text
    if (v.userType() == qMetaTypeId<kv::Fixed4>())
        return setFixed(v.value<kv::Fixed4>().raw());
    switch (v.typeId()) {
    case QMetaType::Bool: return setBool(v.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::LongLong:
    case QMetaType::Long:
        return setBigInt(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: return setDouble(v.toDouble());
    case QMetaType::QDate: return setDate(v.toDate());
    case QMetaType::QTime: return setTime(v.toTime());
    case QMetaType::QDateTime: return setTimestamp(v.toDateTime());
    case QMetaType::QByteArray: return setBytes(v.toByteArray());
    // Types without a case, such as ULongLong, go as text and are left to the server to convert.
    default: return setString(v.toString());
    }
}

bool Param::isNull() const
{
    const auto k = st_->d_->values[positions_.front()].kind;
    return k == BoundValue::Unset || k == BoundValue::Null;
}

QVariant Param::value() const
{
    const BoundValue &v = st_->d_->values[positions_.front()];
    switch (v.kind) {
    case BoundValue::Int:
        // A value with decimals comes back as a double, 12345 with scale 2 as 123.45; without
        // decimals it stays an exact integer.
        return v.scale ? QVariant(static_cast<double>(v.i) / static_cast<double>(power10(v.scale))) : QVariant(v.i);
    case BoundValue::Double: return v.d;
    case BoundValue::Date: return v.date;
    case BoundValue::Time: return v.time;
    case BoundValue::Timestamp: return QDateTime(v.date, v.time);
    case BoundValue::Text: return QString::fromUtf8(v.bytes);
    case BoundValue::Bytes: return v.bytes;
    case BoundValue::Bool: return v.b;
    default: return {};
    }
}

// --- fields ---

namespace {
// A view of one column in the current row. p points into the statement's row buffer, so it must
// not be kept beyond the next fetch.
struct RawField {
    const unsigned char *p;
    unsigned type;
    const ColumnInfo *info;
};
} // namespace

static RawField raw(const Statement *st, const std::shared_ptr<Prepared> &prep, const std::vector<unsigned char> &buf,
                    int i)
{
    Q_UNUSED(st);
    return {buf.data() + prep->outOffsets[i], prep->outTypes[i], &prep->columns[i]};
}

// Declares f for the function that uses it, with the column's bytes, type code and description.
#define KV_FIELD_RAW()                                                                 \
    if (!st_->d_->rowValid)                                                            \
        throw Error(QStringLiteral("Kein aktueller Datensatz"));                       \
    const RawField f = raw(st_, st_->prep_, st_->d_->outBuf, index_)

// Counts as null also when there is no current row. The accessors ask this first and then return
// their empty value: 0, false, or an empty text or date.
bool Field::isNull() const
{
    if (!st_->d_->rowValid)
        return true;
    const auto *n = reinterpret_cast<const short *>(st_->d_->outBuf.data() + st_->prep_->outNullOffsets[index_]);
    return *n != 0;
}

const ColumnInfo &Field::info() const { return st_->prep_->columns[index_]; }

// Reads the stored integer in the width of its type and leaves the decimals unapplied: 12.35 in a
// NUMERIC(9,2) gives 1235. Copying with memcpy avoids any demand on alignment.
static qint64 rawInt(const RawField &f)
{
    switch (f.type) {
    case SQL_SHORT: {
        qint16 v;
        std::memcpy(&v, f.p, 2);
        return v;
    }
    case SQL_LONG: {
        qint32 v;
        std::memcpy(&v, f.p, 4);
        return v;
    }
    default: {
        qint64 v;
        std::memcpy(&v, f.p, 8);
        return v;
    }
    }
}

static double rawDouble(const RawField &f)
{
    if (f.type == SQL_FLOAT) {
        float v;
        std::memcpy(&v, f.p, 4);
        return v;
    }
    double v;
    std::memcpy(&v, f.p, 8);
    return v;
}

// Keeps only the low 32 bits, so larger values need asBigInt().
qint32 Field::asInteger() const { return static_cast<qint32>(asBigInt()); }

// Decimals are rounded half away from zero and not cut off: 2.50 gives 3.
qint64 Field::asBigInt() const { return asScaled(0); }

// Returns the value times 10^decimals as an integer, the exact way to read NUMERIC columns: a
// stored 1235 with scale 2 gives 123500 for 4 decimals and 124 for 1. Text is parsed exactly as
// well; text that is no number raises.
qint64 Field::asScaled(int decimals) const
{
    if (isNull())
        return 0;
    KV_FIELD_RAW();
    switch (f.info->type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::BigInt: return rescale(rawInt(f), f.info->scale, decimals);
    case FieldType::Float:
    case FieldType::Double: return std::llround(rawDouble(f) * static_cast<double>(power10(decimals)));
    case FieldType::Boolean: return rescale(*f.p ? 1 : 0, 0, decimals);
    default: {
        qint64 v = 0;
        if (!parseScaled(asString(), decimals, v))
            throw Error(QStringLiteral("\"%1\" ist keine gültige Zahl").arg(asString()));
        return v;
    }
    }
}

double Field::asDouble() const
{
    if (isNull())
        return 0;
    KV_FIELD_RAW();
    switch (f.info->type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::BigInt: return static_cast<double>(rawInt(f)) / static_cast<double>(power10(f.info->scale));
    case FieldType::Float:
    case FieldType::Double: return rawDouble(f);
    case FieldType::Boolean: return *f.p ? 1 : 0;
    default: {
        bool ok = false;
        // Accepts only a point as the decimal sign, whereas asScaled() takes a comma too.
        const double d = asString().trimmed().toDouble(&ok);
        if (!ok)
            throw Error(QStringLiteral("\"%1\" ist keine gültige Zahl").arg(asString()));
        return d;
    }
    }
}

QDate Field::asDate() const
{
    if (isNull())
        return {};
    KV_FIELD_RAW();
    ISC_DATE d;
    switch (f.type) {
    case SQL_TYPE_DATE:
    case SQL_TIMESTAMP:
        // A timestamp begins with its date, so the same four bytes serve both types.
        std::memcpy(&d, f.p, 4);
        return decodeDate(d);
    // Text must start with an ISO date such as "2024-05-17"; what follows the ten characters is
    // ignored, and anything else gives an invalid date.
    default: return QDate::fromString(asString().left(10), Qt::ISODate);
    }
}

QTime Field::asTime() const
{
    if (isNull())
        return {};
    KV_FIELD_RAW();
    ISC_TIME t;
    switch (f.type) {
    case SQL_TYPE_TIME:
        std::memcpy(&t, f.p, 4);
        return decodeTime(t);
    case SQL_TIMESTAMP:
        // The time is the second half of a timestamp, after the four bytes of the date.
        std::memcpy(&t, f.p + 4, 4);
        return decodeTime(t);
    default: return {};
    }
}

QDateTime Field::asDateTime() const
{
    if (isNull())
        return {};
    const QDate d = asDate();
    // A column without a time part gives midnight.
    return QDateTime(d, info().type == FieldType::Timestamp ? asTime() : QTime(0, 0));
}

kv::TDateTime Field::asTDateTime() const
{
    if (isNull())
        return {};
    switch (info().type) {
    case FieldType::Date: return kv::TDateTime::fromDate(asDate());
    case FieldType::Time: return kv::TDateTime::fromTime(asTime());
    case FieldType::Timestamp:
        // Adds the values of the two parts, the date and the time of day, into one.
        return kv::TDateTime(kv::TDateTime::fromDate(asDate()).value() + kv::TDateTime::fromTime(asTime()).value());
    default: return {};
    }
}

QString Field::asString() const
{
    if (isNull())
        return {};
    KV_FIELD_RAW();
    switch (f.info->type) {
    case FieldType::Char: {
        // A CHAR always fills its whole width, padded with blanks: "ab" in a CHAR(3) of UTF8 takes
        // 12 bytes. Blanks at the end are cut, including any that were stored on purpose.
        QString s = QString::fromUtf8(reinterpret_cast<const char *>(f.p), qsizetype(f.info->length) * bytesPerChar(f.info->charSet));
        qsizetype end = s.size();
        while (end > 0 && s[end - 1] == QLatin1Char(' '))
            --end;
        s.truncate(end);
        return s;
    }
    case FieldType::VarChar: {
        unsigned short len;
        std::memcpy(&len, f.p, 2);
        return QString::fromUtf8(reinterpret_cast<const char *>(f.p + 2), len);
    }
    case FieldType::Blob: return QString::fromUtf8(asBytes());
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::BigInt: return scaledText(rawInt(f), f.info->scale);
    case FieldType::Float:
    // The shortest text that reads back as the same double.
    case FieldType::Double: return QString::number(rawDouble(f), 'g', QLocale::FloatingPointShortest);
    case FieldType::Date: return asDate().toString(Qt::ISODate);
    case FieldType::Time: return asTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    case FieldType::Timestamp: return asDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    case FieldType::Boolean: return *f.p ? QStringLiteral("True") : QStringLiteral("False");
    default: return {};
    }
}

QByteArray Field::asBytes() const
{
    if (isNull())
        return {};
    KV_FIELD_RAW();
    switch (f.info->type) {
    case FieldType::Blob: {
        ISC_QUAD q;
        std::memcpy(&q, f.p, sizeof q);
        // The row holds only the blob's id. The content is read from the server on every call, so
        // it needs the connection and the statement's transaction, and a caller should keep the
        // result.
        return readBlob(st_->db_->handle(), st_->tr_->handle(), q);
    }
    case FieldType::Char:
        // Binary columns are returned at full width without cutting blanks, since a byte that
        // looks like a blank may be data. Length is in bytes here, as OCTETS has one byte per
        // character.
        if (f.info->charSet == charSetOctets)
            return QByteArray(reinterpret_cast<const char *>(f.p), f.info->length);
        break;
    case FieldType::VarChar:
        if (f.info->charSet == charSetOctets) {
            unsigned short len;
            std::memcpy(&len, f.p, 2);
            return QByteArray(reinterpret_cast<const char *>(f.p + 2), len);
        }
        break;
    default: break;
    }
    // Everything else is given as its text in UTF-8. asString() calls back into this function only
    // for blobs, which returned above, so the two do not loop.
    return asString().toUtf8();
}

bool Field::asBool() const
{
    if (isNull())
        return false;
    KV_FIELD_RAW();
    if (f.info->type == FieldType::Boolean)
        return *f.p != 0;
    // Numbers are rounded first: 0.4 is false and 0.5 is true. Text has to be a number, else this
    // raises.
    return asScaled(0) != 0;
}

QVariant Field::value() const
{
    if (isNull())
        return {};
    const ColumnInfo &c = info();
    switch (c.type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
        // Columns with decimals become doubles; callers who need the exact figure use asScaled()
        // instead.
        return c.scale ? QVariant(asDouble()) : QVariant(asInteger());
    case FieldType::BigInt: return c.scale ? QVariant(asDouble()) : QVariant(asBigInt());
    case FieldType::Float:
    case FieldType::Double: return asDouble();
    case FieldType::Date: return asDate();
    case FieldType::Time: return asTime();
    case FieldType::Timestamp: return asDateTime();
    case FieldType::Boolean: return asBool();
    // Subtype 1 is Firebird's text blob; the other subtypes are returned as bytes.
    case FieldType::Blob: return c.subType == 1 ? QVariant(asString()) : QVariant(asBytes());
    case FieldType::Char:
    case FieldType::VarChar: return c.charSet == charSetOctets ? QVariant(asBytes()) : QVariant(asString());
    default: return {};
    }
}

} // namespace kv::fb
