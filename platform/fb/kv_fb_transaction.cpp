/*
 * Wraps one Firebird transaction handle, tra_, whose being non-null is the sole mark of an active
 * transaction. handle() starts it on demand from the stored parameters, and commit or rollback
 * closes the registered cursors, ends the handle and then tells the observers, while the retaining
 * variants keep both handle and cursors. Each object registers with its Database, which can cut it
 * loose through detachFromDatabase(); from then on starting fails. Commits first look for a caught
 * stop signal, so they may end the process instead of returning.
 */
#include "platform/fb/kv_fb_transaction.h"

#include "platform/fb/kv_fb_database.h"
#include "platform/fb/kv_fb_internal.h"
#include "platform/fb/kv_fb_stop.h"
#include "platform/fb/kv_fb_statement.h"

#include <ibase.h>

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>

namespace kv::fb {

using detail::Status;

Transaction::Transaction(Database &db, const TransactionParams &params) : db_(&db), params_(params)
{
    db_->transactions_.insert(this);
}

Transaction::Transaction(Database &db, const QString &owner, const QString &name, const TransactionParams &params)
    : Transaction(db, params)
{
    // The delegated constructor has finished by now, so if an empty owner or name throws here, the
    // destructor still runs and takes this object out of the database's set again.
    setName(owner, name);
}

Transaction::~Transaction()
{
    // No exception may leave a destructor, so a failed rollback is swallowed and a handle still
    // held is merely released.
    try {
        rollbackIfActive();
    } catch (...) {
        if (tra_)
            tra_->release();
        tra_ = nullptr;
    }
    // Reaches the statements still registered when no rollback ran or it broke off early; a
    // rollback that got past endCursors() leaves this set empty.
    for (Statement *st : std::set<Statement *>(cursors_))
        st->transactionEnded();
    if (db_)
        db_->transactions_.erase(this);
    // Moved out first, so an observer that calls removeObserver() from its callback does not
    // disturb the loop.
    const std::vector<TransactionObserver *> observers = std::move(observers_);
    for (TransactionObserver *o : observers)
        o->TransactionDestroyed();
}

qint64 Transaction::number() const
{
    if (!tra_)
        return 0;
    Status s;
    const unsigned char items[] = {isc_info_tra_id, isc_info_end};
    unsigned char buf[32] = {};
    tra_->getInfo(s.get(), sizeof items, items, sizeof buf, buf);
    s.check();
    if (buf[0] != isc_info_tra_id)
        return 0;
    // The answer is a tag byte, a two-byte length with the low byte first, then the number, also
    // low byte first. With length 2 and the bytes 0x2C 0x01 the loop runs from the end: 1, then 1
    // * 256 + 44 = 300.
    const int len = buf[1] | (buf[2] << 8);
    qint64 id = 0;
    for (int i = len - 1; i >= 0; --i)
        id = (id << 8) | buf[3 + i];
    return id;
}

void Transaction::requireNamed(const QString &owner, const QString &name)
{
    if (owner.trimmed().isEmpty() || name.trimmed().isEmpty())
        throw kv::Exception(QStringLiteral("Eine Transaktion braucht einen Eigentümer und einen Namen"));
}

void Transaction::setName(const QString &owner, const QString &name)
{
    requireNamed(owner, name);
    name_ = owner + QStringLiteral("-->") + name;
    // name() prefers ownerClass_, so it is cleared for the plain name to show; the last of
    // setName() and setOwner() wins.
    ownerClass_ = nullptr;
}

QString Transaction::name() const
{
    return ownerClass_ ? ownerClass_() + QStringLiteral("-->") + member_ : name_;
}

QString Transaction::ClassName(const std::type_info &type)
{
    int status = 0;
    char *plain = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    QString name = QString::fromLatin1(status == 0 && plain ? plain : type.name());
    // The demangled text is allocated with malloc and belongs to the caller; free() accepts the
    // null of a failed demangling.
    std::free(plain);
    // a template's arguments may hold "::" themselves
    const qsizetype args = name.indexOf(QLatin1Char('<'));
    const qsizetype scope = (args < 0 ? name : name.left(args)).lastIndexOf(QStringLiteral("::"));
    if (scope >= 0)
        name = name.mid(scope + 2);
    // Delphi-style names: "T" and a capital (TProbenUebernahme), or "T", one of the house's
    // lowercase prefixes and a capital (TfmInfoLieferant, TdmDB, ThvsFIBDBInfoFrame); a plain word
    // ("Transaction", "TourModel") keeps its T.
    static const QStringList prefixes = {QStringLiteral("fm"),  QStringLiteral("dm"),   QStringLiteral("fr"),
                                         QStringLiteral("fc"),  QStringLiteral("fmc"),  QStringLiteral("frc"),
                                         QStringLiteral("hvs"), QStringLiteral("kv"),   QStringLiteral("kvs"),
                                         QStringLiteral("cx"),  QStringLiteral("ib"),   QStringLiteral("brv"),
                                         QStringLiteral("fmhvs"), QStringLiteral("cxhvs"), QStringLiteral("fmprobe")};
    if (name.size() > 1 && name.at(0) == QLatin1Char('T')) {
        qsizetype k = 1;
        while (k < name.size() && name.at(k).isLower())
            ++k;
        // k stands on the first character after the lowercase run. TfmInfoLieferant gives k = 3
        // and the listed "fm", so the T goes; TourModel gives k = 4 and "our", which is not
        // listed, so it stays.
        if (k < name.size() && name.at(k).isUpper() && (k == 1 || prefixes.contains(name.mid(1, k - 1))))
            name.remove(0, 1);
    }
    return name;
}

void Transaction::addObserver(TransactionObserver *observer)
{
    if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void Transaction::removeObserver(TransactionObserver *observer)
{
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

// 0 started, 1 ended, 2 ended retaining; an observer may remove itself (or another) meanwhile.
void Transaction::notify(int what)
{
    // The loop runs over a copy because callbacks may change observers_. One added meanwhile is
    // not told of this change; one removed meanwhile is skipped by the lookup.
    const std::vector<TransactionObserver *> observers = observers_;
    for (TransactionObserver *o : observers) {
        if (std::find(observers_.begin(), observers_.end(), o) == observers_.end())
            continue;
        if (what == 0)
            o->TransactionStarted();
        else
            o->TransactionEnded(what == 2);
    }
}

// Neither commits nor rolls back: the handle is only released. Clearing db_ makes a later start()
// throw and keeps the destructor from touching the database's set.
void Transaction::detachFromDatabase()
{
    endCursors();
    const bool wasActive = tra_ != nullptr;
    if (tra_)
        tra_->release();
    tra_ = nullptr;
    db_ = nullptr;
    if (wasActive)
        notify(1);
}

void Transaction::start()
{
    if (tra_)
        return;
    if (!db_ || !db_->connected())
        throw Error(QStringLiteral("Keine Verbindung zur Datenbank"));
    Status s;
    Firebird::IXpbBuilder *tpb = detail::util()->getXpbBuilder(s.get(), Firebird::IXpbBuilder::TPB, nullptr, 0);
    s.check();
    switch (params_.isolation) {
    case TransactionParams::Isolation::ReadCommitted:
        tpb->insertTag(s.get(), isc_tpb_read_committed);
        tpb->insertTag(s.get(), params_.recordVersion ? isc_tpb_rec_version : isc_tpb_no_rec_version);
        break;
    case TransactionParams::Isolation::Snapshot:
        tpb->insertTag(s.get(), isc_tpb_concurrency);
        break;
    case TransactionParams::Isolation::Consistency:
        tpb->insertTag(s.get(), isc_tpb_consistency);
        break;
    }
    tpb->insertTag(s.get(), params_.wait ? isc_tpb_wait : isc_tpb_nowait);
    // A lock timeout goes in only together with waiting; 0 leaves it out, so the wait has no
    // limit.
    if (params_.wait && params_.lockTimeout > 0)
        tpb->insertInt(s.get(), isc_tpb_lock_timeout, params_.lockTimeout);
    tpb->insertTag(s.get(), params_.readOnly ? isc_tpb_read : isc_tpb_write);
    s.check();
    const QByteArray buf = detail::xpbBytes(tpb, s);
    tpb->dispose();
    tra_ = db_->handle()->startTransaction(s.get(), static_cast<unsigned>(buf.size()),
                                           reinterpret_cast<const unsigned char *>(buf.constData()));
    // Reset before check() throws, so a failed start leaves the transaction inactive and the
    // observers untold.
    if (s.failed())
        tra_ = nullptr;
    s.check();
    notify(0);
}

Firebird::ITransaction *Transaction::handle()
{
    start();
    return tra_;
}

void Transaction::endCursors()
{
    // Works on a copy, so a statement may take itself out of cursors_ while it is being told.
    for (Statement *st : std::set<Statement *>(cursors_))
        st->transactionEnded();
    cursors_.clear();
}

static void requireActive(Firebird::ITransaction *t)
{
    if (!t)
        throw Error(QStringLiteral("Die Transaktion ist nicht aktiv"));
}

void Transaction::commit()
{
    EndIfStopSignalled();
    requireActive(tra_);
    endCursors();
    Status s;
    tra_->commit(s.get());
    // When the commit fails this throws with tra_ still set: the transaction stays active and can
    // be rolled back, though its cursors are already closed. On success the call has used up the
    // handle, so it is not released again.
    s.check();
    tra_ = nullptr;
    notify(1);
}

void Transaction::rollback()
{
    requireActive(tra_);
    endCursors();
    Status s;
    tra_->rollback(s.get());
    if (s.failed()) {
        // the transaction is gone with the connection; do not keep a dead handle
        tra_->release();
        tra_ = nullptr;
        // Observers are told before check() throws, since the transaction is over for them even
        // though the caller gets the error.
        notify(1);
        s.check();
    }
    tra_ = nullptr;
    notify(1);
}

void Transaction::commitRetaining()
{
    EndIfStopSignalled();
    requireActive(tra_);
    Status s;
    tra_->commitRetaining(s.get());
    s.check();
    // tra_ and the open cursors stay as they are; observers get TransactionEnded with retaining
    // true.
    notify(2);
}

void Transaction::rollbackRetaining()
{
    requireActive(tra_);
    Status s;
    tra_->rollbackRetaining(s.get());
    s.check();
    notify(2);
}

void Transaction::commitIfActive()
{
    // When inactive this returns without looking for a stop signal, as that check sits in
    // commit().
    if (tra_)
        commit();
}

void Transaction::rollbackIfActive()
{
    if (tra_)
        rollback();
}

} // namespace kv::fb
