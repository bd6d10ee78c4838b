/*
 * Turns status vectors of the Firebird client library into Error objects and sorts them by the
 * codes they carry. Status::check() hands a failed vector to makeError, which collects its codes
 * and text; the predicates then search the whole code list, so a code counts wherever it stands in
 * the vector.
 */
#include "platform/fb/kv_fb_error.h"

#include "platform/fb/kv_fb_internal.h"

#include <ibase.h>

namespace kv::fb {

Error::Error(QList<qint64> codes, const QString &message, const QString &statement)
    : kv::Exception(message), codes_(std::move(codes)), statement_(statement)
{
}

Error::Error(const QString &message) : Error({}, message) {}

QString ConflictText()
{
    return QStringLiteral("Gleichzeitige Änderung: die Daten werden an einem anderen Arbeitsplatz gerade geändert oder "
                          "wurden dort inzwischen geändert. Die Änderung wurde nicht ausgeführt; bitte den Vorgang wiederholen.");
}

bool isConflict(const Error &e)
{
    // makeError tests the same three codes before it puts ConflictText in front, so a change to
    // this set belongs in both places.
    return e.hasCode(code::lockConflict) || e.hasCode(code::updateConflict) || e.hasCode(code::deadlock);
}

bool isUniqueViolation(const Error &e)
{
    return e.hasCode(code::noDup) || e.hasCode(code::uniqueKeyViolation);
}

ConnectFailure connectFailure(const Error &e)
{
    // A failed network connect may also carry io codes of the host lookup, so network first.
    if (e.hasCode(code::networkError))
        return ConnectFailure::Network;
    if (e.hasCode(code::login))
        return ConnectFailure::Login;
    if (e.hasCode(code::ioError))
        return ConnectFailure::MissingFile;
    return ConnectFailure::None;
}

namespace detail {

Firebird::IMaster *master()
{
    static Firebird::IMaster *m = Firebird::fb_get_master_interface();
    return m;
}

Firebird::IUtil *util()
{
    static Firebird::IUtil *u = master()->getUtilInterface();
    return u;
}

Error makeError(Firebird::IStatus *status, const QString &statement)
{
    QList<qint64> codes;
    for (const intptr_t *v = status->getErrors(); v && *v != isc_arg_end;) {
        const intptr_t kind = *v++;
        switch (kind) {
        case isc_arg_gds:
            codes.append(static_cast<qint64>(*v++));
            break;
        case isc_arg_cstring:
            // A counted string takes two words, its length and its pointer, the other kinds one; a
            // wrong step would read an argument as the next kind.
            v += 2;
            break;
        default:
            ++v;
            break;
        }
    }
    char buffer[4096];
    const unsigned n = util()->formatStatus(buffer, sizeof buffer, status);
    // The length is capped at 4095, so a larger count from formatStatus cannot lead past the
    // buffer.
    QString text = QString::fromUtf8(buffer, qMin<qsizetype>(n, sizeof buffer - 1)).trimmed();
    // the server says it in English; the user has to learn that another workstation holds the row
    if (codes.contains(code::lockConflict) || codes.contains(code::updateConflict) || codes.contains(code::deadlock))
        text = ConflictText() + QLatin1Char('\n') + text;
    if (!statement.isEmpty())
        return Error(codes, text, statement.left(200));
    return Error(codes, text);
}

QByteArray xpbBytes(Firebird::IXpbBuilder *b, Status &s)
{
    const unsigned len = b->getBufferLength(s.get());
    s.check();
    const unsigned char *buf = b->getBuffer(s.get());
    s.check();
    // Copies the bytes, because callers dispose the builder before they use them.
    return QByteArray(reinterpret_cast<const char *>(buf), len);
}

} // namespace detail
} // namespace kv::fb
