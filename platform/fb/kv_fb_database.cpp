/*
 * Opens, creates, closes and drops a Firebird database and keeps idle prepared statements for
 * reuse. open() and createDatabase() share attach(), which turns the stored settings into a
 * parameter block and sets att_ only on success. close() and dropDatabase() first run
 * releaseAll(), because statements, transactions and cached handles need a live attachment to end
 * properly. connectionId() and genId() each work in a short transaction of their own.
 */
#include "platform/fb/kv_fb_database.h"

#include "platform/fb/kv_fb_prepared.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"

#include <QRegularExpression>
#include <ibase.h>

namespace kv::fb {

using detail::Status;

bool isPlainIdentifier(const QString &name)
{
    // One letter and up to 62 further characters make at most 63; an empty name does not match.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    return re.match(name).hasMatch();
}

QString checkedIdentifier(const QString &name)
{
    if (!isPlainIdentifier(name))
        throw Error(QStringLiteral("Ungültiger Name: \"%1\"").arg(name));
    // Firebird stores unquoted names in upper case.
    return name.toUpper();
}

void shutdownEngine()
{
    Status s;
    Firebird::IProvider *prov = detail::master()->getDispatcher();
    // The timeout is in milliseconds, so five seconds. The status is not checked, so a failure
    // goes unreported.
    prov->shutdown(s.get(), 5000, fb_shutrsn_exit_called);
    prov->release();
}

Database::Database() : cache_(std::make_unique<StatementCache>()) {}

Database::~Database()
{
    // An exception leaving a destructor would end the program.
    try {
        close();
    } catch (...) {
    }
    // Transactions and statements may outlive this object, so their link back to it is cut. The
    // loops run over copies, which lets an entry leave the member set meanwhile.
    for (Transaction *t : std::set<Transaction *>(transactions_))
        t->detachFromDatabase();
    for (Statement *st : std::set<Statement *>(statements_))
        st->db_ = nullptr;
}

void Database::open()
{
    if (connected())
        return;
    // Runs before attach() reads the settings, so a change made to them there still counts.
    beforeConnect();
    attach(false, 0, {});
}

void Database::createDatabase(int pageSize, const QString &defaultCharSet)
{
    if (connected())
        throw Error(QStringLiteral("Die Datenbank ist bereits verbunden"));
    attach(true, pageSize, defaultCharSet);
}

void Database::attach(bool create, int pageSize, const QString &defaultCharSet)
{
    Status s;
    Firebird::IXpbBuilder *dpb = detail::util()->getXpbBuilder(s.get(), Firebird::IXpbBuilder::DPB, nullptr, 0);
    s.check();
    // All strings below are UTF-8, the file name included.
    dpb->insertTag(s.get(), isc_dpb_utf8_filename);
    dpb->insertInt(s.get(), isc_dpb_sql_dialect, sqlDialect_);
    if (!userName_.isEmpty())
        dpb->insertString(s.get(), isc_dpb_user_name, userName_.toUtf8().constData());
    if (!password_.isEmpty())
        dpb->insertString(s.get(), isc_dpb_password, password_.toUtf8().constData());
    if (!roleName_.isEmpty())
        dpb->insertString(s.get(), isc_dpb_sql_role_name, roleName_.toUtf8().constData());
    if (!charSet_.isEmpty())
        dpb->insertString(s.get(), isc_dpb_lc_ctype, charSet_.toUtf8().constData());
    if (create) {
        if (pageSize > 0)
            dpb->insertInt(s.get(), isc_dpb_page_size, pageSize);
        if (!defaultCharSet.isEmpty())
            dpb->insertString(s.get(), isc_dpb_set_db_charset, defaultCharSet.toUtf8().constData());
        dpb->insertInt(s.get(), isc_dpb_set_db_sql_dialect, sqlDialect_);
    }
    s.check();
    // The bytes are taken out before dispose() ends the builder.
    const QByteArray params = detail::xpbBytes(dpb, s);
    dpb->dispose();

    Firebird::IProvider *prov = detail::master()->getDispatcher();
    const QByteArray name = dbName_.toUtf8();
    const auto *buf = reinterpret_cast<const unsigned char *>(params.constData());
    Firebird::IAttachment *att = create
        ? prov->createDatabase(s.get(), name.constData(), static_cast<unsigned>(params.size()), buf)
        : prov->attachDatabase(s.get(), name.constData(), static_cast<unsigned>(params.size()), buf);
    // Released before the check, which may throw. att_ is assigned after it, so a failed attempt
    // leaves the object unconnected.
    prov->release();
    s.check();
    att_ = att;
}

void Database::releaseAll()
{
    // Statements go first, then the transactions they run in.
    for (Statement *st : std::set<Statement *>(statements_))
        st->databaseClosed();
    for (Transaction *t : std::set<Transaction *>(transactions_)) {
        try {
            t->rollbackIfActive();
        } catch (const Error &) {
            // The rollback failed, for instance on a lost connection: the handle is given up so
            // that the transaction does not keep one of a closed attachment.
            t->endCursors();
            if (t->tra_) {
                t->tra_->release();
                t->tra_ = nullptr;
            }
        }
    }
    // Must come before the detach, as destroying a Prepared frees its statement through the
    // attachment.
    cache_->clear();
}

void Database::close()
{
    if (!att_)
        return;
    releaseAll();
    Status s;
    att_->detach(s.get());
    // A successful detach releases the interface itself; only after a failure is that left to us.
    if (s.failed())
        att_->release();
    att_ = nullptr;
}

void Database::dropDatabase()
{
    if (!att_)
        throw Error(QStringLiteral("Keine Verbindung zur Datenbank"));
    releaseAll();
    Status s;
    att_->dropDatabase(s.get());
    if (s.failed()) {
        // Throws, so att_ is kept. The open statements and transactions have been ended by
        // releaseAll() even so.
        s.check(); // the attachment stays usable when the drop is refused
    }
    att_ = nullptr;
}

qint64 Database::connectionId()
{
    Transaction tr(*this, QStringLiteral("Database"), QStringLiteral("connectionId.tr"), TransactionParams::readOnlyCommitted());
    Statement st(*this, tr, QStringLiteral("select current_connection from rdb$database"));
    const qint64 id = st.scalar().toLongLong();
    tr.commit();
    return id;
}

qint64 Database::genId(const QString &generator, qint64 step)
{
    const QString name = checkedIdentifier(generator);
    Transaction tr(*this, QStringLiteral("Database"), QStringLiteral("genId.tr"));
    // A generator name cannot be a parameter, so the checked name goes into the text. The cast
    // gives the step's parameter a type. A step of 0 reads the current value without changing it.
    Statement st(*this, tr, QStringLiteral("select gen_id(%1, cast(? as bigint)) from rdb$database").arg(name));
    st.param(0).setBigInt(step);
    const qint64 v = st.scalar().toLongLong();
    tr.commit();
    return v;
}

QString Database::serverVersion()
{
    if (!att_)
        throw Error(QStringLiteral("Keine Verbindung zur Datenbank"));
    Status s;
    const unsigned char items[] = {isc_info_firebird_version, isc_info_end};
    unsigned char buf[1024] = {};
    att_->getInfo(s.get(), sizeof items, items, sizeof buf, buf);
    s.check();
    // item, 2-byte length, count, then per version: length byte and text
    if (buf[0] != isc_info_firebird_version)
        return {};
    // Byte 0 is the item, 1 and 2 the length, 3 the count, and 4 the length of the first text,
    // which starts at byte 5. A length of 12 covers bytes 5 to 16. Further version texts are
    // ignored.
    const int len = buf[3 + 1];
    return QString::fromUtf8(reinterpret_cast<const char *>(buf + 5), len);
}

void Database::clearStatementCache() { cache_->clear(); }
int Database::cachedStatementCount() const { return cache_->size(); }
void Database::setStatementCacheLimit(int limit) { cache_->setLimit(limit); }

// --- the cache ---

Prepared::~Prepared()
{
    if (inMeta)
        inMeta->release();
    if (outMeta)
        outMeta->release();
    if (stmt) {
        Status s;
        stmt->free(s.get());
        // As with detach, a successful free() has already released the interface.
        if (s.failed())
            stmt->release();
    }
}

std::shared_ptr<Prepared> StatementCache::take(const QString &key)
{
    for (auto it = idle_.begin(); it != idle_.end(); ++it) {
        if ((*it)->key == key) {
            auto p = *it;
            // The entry leaves the list while in use, so two statements never share one handle. A
            // null result means that nothing idle has this key.
            idle_.erase(it);
            return p;
        }
    }
    return nullptr;
}

void StatementCache::give(std::shared_ptr<Prepared> p)
{
    if (limit_ <= 0)
        return;
    // The newest is in front and the oldest falls off the back: with a limit of 2, giving C to a
    // list of B, A leaves C, B.
    idle_.push_front(std::move(p));
    while (static_cast<int>(idle_.size()) > limit_)
        idle_.pop_back();
}

void StatementCache::setLimit(int limit)
{
    limit_ = limit;
    // A negative limit counts as 0; compared directly, it would keep the loop popping an empty
    // list.
    while (static_cast<int>(idle_.size()) > qMax(limit_, 0))
        idle_.pop_back();
}

} // namespace kv::fb
