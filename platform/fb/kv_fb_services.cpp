#include "platform/fb/kv_fb_services.h"
#include "platform/fb/kv_fb_validation.h"
#include "platform/core/kv_syserror.h"

#include "platform/fb/kv_fb_internal.h"
#include "platform/fb/kv_fb_stop.h"

#include <QFile>
#include <QIODevice>
#include <QRegularExpression>
#include <ibase.h>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

namespace kv::fb {

using detail::Status;

namespace {

struct ServiceHandle {
    Firebird::IService *svc = nullptr;
    ~ServiceHandle()
    {
        if (svc) {
            Status s;
            svc->detach(s.get());
            if (s.failed())
                svc->release();
        }
    }
};

void attach(const ServiceTarget &t, ServiceHandle &h)
{
    Status s;
    Firebird::IXpbBuilder *spb = detail::util()->getXpbBuilder(s.get(), Firebird::IXpbBuilder::SPB_ATTACH, nullptr, 0);
    s.check();
    spb->insertTag(s.get(), isc_spb_utf8_filename);
    if (!t.user.isEmpty())
        spb->insertString(s.get(), isc_spb_user_name, t.user.toUtf8().constData());
    if (!t.password.isEmpty())
        spb->insertString(s.get(), isc_spb_password, t.password.toUtf8().constData());
    s.check();
    const QByteArray buf = detail::xpbBytes(spb, s);
    spb->dispose();
    const QByteArray name = t.server.isEmpty() ? QByteArray("service_mgr") : (t.server + QStringLiteral(":service_mgr")).toUtf8();
    Firebird::IProvider *prov = detail::master()->getDispatcher();
    h.svc = prov->attachServiceManager(s.get(), name.constData(), static_cast<unsigned>(buf.size()),
                                       reinterpret_cast<const unsigned char *>(buf.constData()));
    prov->release();
    if (s.failed())
        h.svc = nullptr;
    s.check();
}

void start(ServiceHandle &h, const std::function<void(Firebird::IXpbBuilder *, Status &)> &fill)
{
    Status s;
    Firebird::IXpbBuilder *spb = detail::util()->getXpbBuilder(s.get(), Firebird::IXpbBuilder::SPB_START, nullptr, 0);
    s.check();
    fill(spb, s);
    s.check();
    const QByteArray buf = detail::xpbBytes(spb, s);
    spb->dispose();
    h.svc->start(s.get(), static_cast<unsigned>(buf.size()), reinterpret_cast<const unsigned char *>(buf.constData()));
    s.check();
}

unsigned short get16(const unsigned char *p) { return static_cast<unsigned short>(p[0] | (p[1] << 8)); }
unsigned get32(const unsigned char *p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (unsigned(p[3]) << 24); }

// Send block: a one-second poll, and, when the service asked for input, the next piece of it
// (input travels as isc_info_svc_line; an empty piece is the end of the input).
std::vector<unsigned char> sendBlock(bool withInput, const QByteArray &input)
{
    std::vector<unsigned char> b{isc_info_svc_timeout, 4, 0, 1, 0, 0, 0};
    if (withInput) {
        b.push_back(isc_info_svc_line);
        b.push_back(static_cast<unsigned char>(input.size() & 0xff));
        b.push_back(static_cast<unsigned char>((input.size() >> 8) & 0xff));
        b.insert(b.end(), input.begin(), input.end());
    }
    b.push_back(isc_info_end);
    return b;
}

// One query of a running service. item handles the items of the answer that carry data: it gets
// the tag and the position after it, and returns the position after the item. The result tells
// whether the service has more to say (data came, or it was not ready yet).
bool poll(ServiceHandle &h, const std::vector<unsigned char> &send, const std::vector<unsigned char> &items,
          const std::function<const unsigned char *(unsigned char, const unsigned char *, bool &)> &item)
{
    EndIfStopSignalled();
    std::vector<unsigned char> buf(65000);
    Status s;
    h.svc->query(s.get(), static_cast<unsigned>(send.size()), send.data(), static_cast<unsigned>(items.size()),
                 items.data(), static_cast<unsigned>(buf.size()), buf.data());
    s.check();
    bool more = false;
    for (const unsigned char *p = buf.data(), *end = p + buf.size(); p < end && *p != isc_info_end;) {
        const unsigned char tag = *p++;
        switch (tag) {
        case isc_info_truncated:
        case isc_info_svc_timeout:
        case isc_info_data_not_ready:
            more = true;
            break;
        default:
            p = item(tag, p, more);
            break;
        }
    }
    return more;
}

// Whether the service still works on its task; an answer without the item counts as running.
// Whether the service still runs; nullopt when the service gave no answer.
std::optional<bool> runningState(ServiceHandle &h)
{
    Status s;
    const unsigned char items[] = {isc_info_svc_running};
    unsigned char buf[64] = {};
    h.svc->query(s.get(), 0, nullptr, sizeof items, items, sizeof buf, buf);
    if (s.failed() || buf[0] != isc_info_svc_running)
        return std::nullopt;
    return get32(buf + 1) != 0;
}

// An unanswered question counts as running: nothing is taken as ended that may not be.
bool stillRunning(ServiceHandle &h) { return runningState(h).value_or(true); }

[[noreturn]] void unexpectedAnswer() { throw Error(QStringLiteral("Unerwartete Antwort des Dienstes")); }

} // namespace

Services::Services(ServiceTarget target) : target_(std::move(target)) {}
Services::~Services() = default;

QString Services::serverVersion()
{
    ServiceHandle h;
    attach(target_, h);
    Status s;
    const unsigned char items[] = {isc_info_svc_server_version};
    unsigned char buf[1024] = {};
    h.svc->query(s.get(), 0, nullptr, sizeof items, items, sizeof buf, buf);
    s.check();
    if (buf[0] != isc_info_svc_server_version)
        return {};
    return QString::fromUtf8(reinterpret_cast<const char *>(buf + 3), get16(buf + 1));
}

Services::ServerInfo Services::serverInfo()
{
    ServiceHandle h;
    attach(target_, h);
    Status s;
    const unsigned char items[] = {isc_info_svc_server_version, isc_info_svc_implementation, isc_info_svc_version};
    unsigned char buf[1024] = {};
    h.svc->query(s.get(), 0, nullptr, sizeof items, items, sizeof buf, buf);
    s.check();
    ServerInfo info;
    const unsigned char *p = buf;
    const unsigned char *end = buf + sizeof buf;
    while (p < end && *p != isc_info_end) {
        const unsigned char tag = *p++;
        if (tag == isc_info_svc_version) {
            if (end - p < 4)
                break;
            info.serviceVersion = int(get32(p));
            p += 4;
            continue;
        }
        if (tag != isc_info_svc_server_version && tag != isc_info_svc_implementation)
            break;
        if (end - p < 2)
            break;
        const unsigned short len = get16(p);
        p += 2;
        if (end - p < len)
            break;
        const QString text = QString::fromUtf8(reinterpret_cast<const char *>(p), len);
        p += len;
        (tag == isc_info_svc_server_version ? info.version : info.implementation) = text;
    }
    return info;
}

void Services::backup(const QString &database, QIODevice &out)
{
    ServiceHandle h;
    attach(target_, h);
    start(h, [&](Firebird::IXpbBuilder *spb, Status &s) {
        spb->insertTag(s.get(), isc_action_svc_backup);
        spb->insertString(s.get(), isc_spb_dbname, database.toUtf8().constData());
        spb->insertString(s.get(), isc_spb_bkp_file, "stdout");
    });
    const std::vector<unsigned char> send = sendBlock(false, {});
    while (poll(h, send, {isc_info_svc_to_eof}, [&](unsigned char tag, const unsigned char *p, bool &more) {
        if (tag != isc_info_svc_to_eof)
            unexpectedAnswer();
        const unsigned short len = get16(p);
        p += 2;
        if (len > 0 && out.write(reinterpret_cast<const char *>(p), len) != len)
            throw Error(QStringLiteral("Datensicherung konnte nicht geschrieben werden: %1").arg(kv::FileErrorText(out)));
        more = more || len > 0;
        return p + len;
    })) {
    }
}

void Services::restore(QIODevice &in, const QString &database, bool replace, int pageSize)
{
    ServiceHandle h;
    attach(target_, h);
    start(h, [&](Firebird::IXpbBuilder *spb, Status &s) {
        spb->insertTag(s.get(), isc_action_svc_restore);
        spb->insertString(s.get(), isc_spb_bkp_file, "stdin");
        spb->insertString(s.get(), isc_spb_dbname, database.toUtf8().constData());
        spb->insertInt(s.get(), isc_spb_options, replace ? isc_spb_res_replace : isc_spb_res_create);
        if (pageSize > 0)
            spb->insertInt(s.get(), isc_spb_res_page_size, pageSize);
    });
    unsigned requested = 0;
    for (bool more = true; more;) {
        QByteArray input;
        if (requested > 0) {
            input = in.read(qMin<qint64>(requested, 60000));
            if (input.isEmpty() && !in.atEnd())
                throw Error(QStringLiteral("Datensicherung konnte nicht gelesen werden: %1").arg(kv::FileErrorText(in)));
        }
        const bool withInput = requested > 0;
        requested = 0;
        more = poll(h, sendBlock(withInput, input), {isc_info_svc_line, isc_info_svc_stdin},
                    [&](unsigned char tag, const unsigned char *p, bool &talking) {
                        if (tag == isc_info_svc_line) {
                            const unsigned short len = get16(p);
                            talking = talking || len > 0;
                            return p + 2 + len;
                        }
                        if (tag != isc_info_svc_stdin)
                            unexpectedAnswer();
                        requested = get32(p);
                        talking = talking || requested > 0;
                        return p + 4;
                    });
    }
}

void Services::backupToFile(const QString &database, const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Error(QStringLiteral("Datei \"%1\" kann nicht geschrieben werden").arg(file));
    backup(database, f);
    if (!f.flush())
        throw Error(QStringLiteral("Datei \"%1\" kann nicht geschrieben werden").arg(file));
}

void Services::restoreFromFile(const QString &file, const QString &database, bool replace)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Datei \"%1\" kann nicht gelesen werden").arg(file));
    restore(f, database, replace);
}

void Services::setForcedWrites(const QString &database, bool on)
{
    ServiceHandle h;
    attach(target_, h);
    start(h, [&](Firebird::IXpbBuilder *spb, Status &s) {
        spb->insertTag(s.get(), isc_action_svc_properties);
        spb->insertString(s.get(), isc_spb_dbname, database.toUtf8().constData());
        const unsigned char mode = on ? isc_spb_prp_wm_sync : isc_spb_prp_wm_async;
        spb->insertBytes(s.get(), isc_spb_prp_write_mode, &mode, 1);
    });
    // the change is done when the service has nothing more to say
    while (poll(h, sendBlock(false, {}), {isc_info_svc_line}, [](unsigned char tag, const unsigned char *p, bool &more) {
        if (tag != isc_info_svc_line)
            unexpectedAnswer();
        const unsigned short len = get16(p);
        more = more || len > 0;
        return p + 2 + len;
    })) {
    }
}

Services::Validation Services::judgeValidation(const QString &report)
{
    Validation v;
    v.report = report;
    // warnings (pages lost to no table, left by a killed process) are no damage; every counter
    // of errors and every message of one is
    static const QRegularExpression counters(QStringLiteral("(errors|warnings)\\s*:\\s*(\\d+)"),
                                             QRegularExpression::CaseInsensitiveOption);
    bool counted = false;
    for (auto it = counters.globalMatch(report); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        counted = true;
        if (m.captured(1).compare(QLatin1String("errors"), Qt::CaseInsensitive) == 0 && m.captured(2).toInt() > 0)
            v.clean = false;
    }
    static const QRegularExpression messages(QStringLiteral("\\berror:|\\berrors found\\b|\\bcorrupt"),
                                             QRegularExpression::CaseInsensitiveOption);
    if (messages.match(report).hasMatch())
        v.clean = false;
    // the engine sends its summary only when it found something; one without its counters was cut
    // on its way (it happens now and then) and tells nothing of what it found
    if (v.clean && !counted && report.contains(QLatin1String("Summary of validation errors"), Qt::CaseInsensitive))
        v.known = false;
    return v;
}

Services::Validation Services::validateOnce(const QString &database)
{
    QStringList report;
    // what it found comes back as the service's failure, a line of counts for each kind
    auto summary = [&](const Error &e) {
        if (!e.hasCode(code::validationSummary))
            throw;
        report << e.message();
    };
    ServiceHandle h;
    attach(target_, h);
    try {
        start(h, [&](Firebird::IXpbBuilder *spb, Status &s) {
            spb->insertTag(s.get(), isc_action_svc_repair);
            spb->insertString(s.get(), isc_spb_dbname, database.toUtf8().constData());
            spb->insertInt(s.get(), isc_spb_options, isc_spb_rpr_validate_db | isc_spb_rpr_full | isc_spb_rpr_check_db);
        });
    } catch (const Error &e) {
        // a service that ends at its start has said all it will
        summary(e);
        return judgeValidation(report.join(QLatin1Char('\n')));
    }
    bool running = true;
    try {
        // an empty line ends the output only once the service has finished; lines between are
        // part of the report
        const auto line = [&](unsigned char tag, const unsigned char *p, bool &more) {
            if (tag != isc_info_svc_line)
                unexpectedAnswer();
            const unsigned short len = get16(p);
            if (len > 0)
                report << QString::fromUtf8(reinterpret_cast<const char *>(p + 2), len);
            more = more || len > 0;
            return p + 2 + len;
        };
        // an empty line while the service still runs (a slow engine under load) is not its end: its
        // counts come after it, so the report is read until the service has ended
        for (;;) {
            while (poll(h, sendBlock(false, {}), {isc_info_svc_line}, line)) {
            }
            const std::optional<bool> state = runningState(h);
            running = state.value_or(true);
            if (!state || !running)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // the service's failure, its summary, may come only with the query after its end
        if (!running)
            poll(h, sendBlock(false, {}), {isc_info_svc_line}, line);
    } catch (const Error &e) {
        summary(e);
        running = stillRunning(h);
    }
    // a report not read to its end finds no database clean: what was not read may be the damage
    Validation v = judgeValidation(report.join(QLatin1Char('\n')));
    if (v.clean && running)
        v.known = false;
    // nothing at all comes both from a clean database and from a summary lost on its way
    if (v.clean && v.known && report.isEmpty())
        return validateOnAttach(target_, database);
    return v;
}

Services::Validation validateOnAttach(const ServiceTarget &target, const QString &database)
{
    Status s;
    Firebird::IXpbBuilder *dpb = detail::util()->getXpbBuilder(s.get(), Firebird::IXpbBuilder::DPB, nullptr, 0);
    s.check();
    dpb->insertTag(s.get(), isc_dpb_utf8_filename);
    if (!target.user.isEmpty())
        dpb->insertString(s.get(), isc_dpb_user_name, target.user.toUtf8().constData());
    if (!target.password.isEmpty())
        dpb->insertString(s.get(), isc_dpb_password, target.password.toUtf8().constData());
    // gfix -v -full -n: pages and records, nothing mended
    dpb->insertInt(s.get(), isc_dpb_verify, isc_dpb_pages | isc_dpb_records | isc_dpb_no_update);
    s.check();
    const QByteArray params = detail::xpbBytes(dpb, s);
    dpb->dispose();
    const QByteArray name = (target.server.isEmpty() ? database : target.server + QLatin1Char(':') + database).toUtf8();
    Firebird::IProvider *prov = detail::master()->getDispatcher();
    Firebird::IAttachment *att = prov->attachDatabase(s.get(), name.constData(), static_cast<unsigned>(params.size()),
                                                      reinterpret_cast<const unsigned char *>(params.constData()));
    prov->release();
    s.check();
    static const struct {
        unsigned char item;
        const char *text;
    } counters[] = {
        {isc_info_page_errors, "database page errors"},   {isc_info_record_errors, "record level errors"},
        {isc_info_bpage_errors, "blob page errors"},      {isc_info_dpage_errors, "data page errors"},
        {isc_info_ipage_errors, "index page errors"},     {isc_info_ppage_errors, "pointer page errors"},
        {isc_info_tpage_errors, "transaction page errors"}, {fb_info_pip_errors, "inventory page errors"},
        {fb_info_page_warns, "database page warnings"},   {fb_info_record_warns, "record level warnings"},
        {fb_info_bpage_warns, "blob page warnings"},      {fb_info_dpage_warns, "data page warnings"},
        {fb_info_ipage_warns, "index page warnings"},     {fb_info_ppage_warns, "pointer page warnings"},
        {fb_info_tpage_warns, "transaction page warnings"}, {fb_info_pip_warns, "inventory page warnings"},
    };
    std::vector<unsigned char> items;
    for (const auto &c : counters)
        items.push_back(c.item);
    items.push_back(isc_info_end);
    unsigned char buf[512] = {};
    att->getInfo(s.get(), static_cast<unsigned>(items.size()), items.data(), sizeof buf, buf);
    const bool failed = s.failed();
    Status d;
    att->detach(d.get());
    if (d.failed())
        att->release();
    if (failed)
        s.check();
    // the summary as the engine writes it, of what was found; every counter must have come
    QStringList summary;
    int answered = 0;
    for (const unsigned char *p = buf, *end = buf + sizeof buf; p + 3 <= end && *p != isc_info_end;) {
        const unsigned char item = *p;
        const unsigned short len = get16(p + 1);
        p += 3;
        if (p + len > end)
            break;
        for (const auto &c : counters)
            if (c.item == item) {
                ++answered;
                qint64 n = 0;
                for (unsigned short i = len; i > 0; --i)
                    n = (n << 8) | p[i - 1];
                if (n != 0)
                    summary << QStringLiteral("\tNumber of %1\t: %2").arg(QLatin1String(c.text)).arg(n);
            }
        p += len;
    }
    if (!summary.isEmpty())
        summary.prepend(QStringLiteral("Summary of validation errors"));
    Services::Validation v = Services::judgeValidation(summary.join(QLatin1Char('\n')));
    if (answered != int(std::size(counters)))
        v.known = false;
    return v;
}

Services::Validation Services::validate(const QString &database)
{
    // a cut report is asked for again a few times before it counts as no verdict
    Validation v;
    for (int attempt = 0; attempt < 5; ++attempt) {
        v = validateOnce(database);
        if (v.known)
            return v;
    }
    // the service kept cutting its report (a loaded machine): the engine's own counters, read on
    // an attachment that validates, give the verdict instead
    if (const Validation counted = validateOnAttach(target_, database); counted.known)
        return counted;
    throw Error(QStringLiteral("Der Bericht der Prüfung von %1 kam unvollständig an:\n%2").arg(database, v.report));
}

} // namespace kv::fb
