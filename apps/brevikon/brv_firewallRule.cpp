/*
 * Finds the machine's firewall tool and turns one name and port into the argument vectors that
 * list, add and delete a TCP rule. FindBackend picks the tool and the elevation program;
 * TFirewallRule keeps them with the checked name and port, and the injected runner executes what
 * ShowCommand, AddCommands and DeleteCommands build. Show, Add and Delete go through run(), which
 * logs the command, its output and the exit code, while ruleIn() decides from a listing whether
 * the rule exists. The name is the link between these steps, so a change to how it is formed makes
 * rules already set up unrecognisable.
 */
#include "apps/brevikon/brv_firewallRule.h"

#include "platform/core/kv_error.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <algorithm>
#include <utility>
#include <unistd.h>

namespace brv_firewallRule {

namespace {

// PATH is searched first; the sbin folders are a second try because the PATH of a normal user
// often lacks them. The result is empty when neither has the program.
QString findProgram(const QString &name)
{
    QString p = QStandardPaths::findExecutable(name);
    if (p.isEmpty())
        p = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    return p;
}

// The command as the user reads it: arguments with blanks in double quotes.
QString shown(const QStringList &argv)
{
    QStringList parts;
    // These quotes are for the log only, as the runner gets the vector itself. An argument that
    // already starts with a quote, such as the nft comment, is left alone and so not quoted twice.
    for (const QString &a : argv)
        parts << (a.contains(QLatin1Char(' ')) && !a.startsWith(QLatin1Char('"')) ? QLatin1Char('"') + a + QLatin1Char('"') : a);
    return parts.join(QLatin1Char(' '));
}

// The quotes belong to the argument: nft joins its arguments and parses the result, so a name with
// a blank needs them. It also lists comments in quotes, so DeleteCommands can search with the same
// text.
QString nftComment(const QString &ruleName) { return QLatin1Char('"') + ruleName + QLatin1Char('"'); }

} // namespace

TBackend FindBackend()
{
    // The order of the array is the preference. ufw and firewalld manage the packet filter
    // themselves, so plain nft is used only when neither is found.
    static const struct {
        TBackendKind kind;
        const char *program;
    } known[] = {{TBackendKind::Ufw, "ufw"}, {TBackendKind::Firewalld, "firewall-cmd"}, {TBackendKind::Nftables, "nft"}};
    TBackend b;
    for (const auto &k : known) {
        const QString p = findProgram(QString::fromLatin1(k.program));
        if (!p.isEmpty()) {
            b.Kind = k.kind;
            b.Program = p;
            break;
        }
    }
    // Only the firewall command runs with root rights, never the window.
    if (b.Kind != TBackendKind::None && ::geteuid() != 0)
        b.Elevate = QStandardPaths::findExecutable(QStringLiteral("pkexec"));
    return b;
}

QString BackendName(TBackendKind Kind)
{
    switch (Kind) {
    case TBackendKind::Ufw: return QStringLiteral("ufw");
    case TBackendKind::Firewalld: return QStringLiteral("firewalld");
    case TBackendKind::Nftables: return QStringLiteral("nftables");
    case TBackendKind::None: break;
    }
    return QStringLiteral("keine Firewall gefunden");
}

int CheckedPort(const QString &Port)
{
    bool ok = false;
    const int p = Port.trimmed().toInt(&ok);
    // toInt alone would take a sign, as in "+3050"; the pattern refuses it. Leading zeros pass, so
    // "03050" gives 3050, while "65536" is a number but fails the range.
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (!ok || !digits.match(Port.trimmed()).hasMatch() || p < 1 || p > 65535)
        throw kv::Exception(QStringLiteral("\"%1\" ist kein gültiger Port (1 bis 65535).").arg(Port));
    return p;
}

QString CheckedName(const QString &Name)
{
    // The first character must be a letter or digit, so a name cannot begin with "-" and be read
    // as an option. One character plus up to 59 more gives the limit of 60. Quotes and line breaks
    // are refused, which keeps the quoting in nftComment intact; umlauts count as letters.
    static const QRegularExpression plain(QStringLiteral("^[\\p{L}\\p{N}][\\p{L}\\p{N} ._-]{0,59}$"));
    const QString n = Name.trimmed();
    if (!plain.match(n).hasMatch())
        throw kv::Exception(QStringLiteral("\"%1\" ist kein gültiger Name für eine Firewall-Regel.").arg(Name));
    return n;
}

// ruleIn and DeleteCommands search for this text and serviceName is derived from it, so the suffix
// must stay the same for existing rules to be found.
QString RuleName(const QString &Name) { return Name + QStringLiteral(" Firebird"); }

QString RuleDescription(const QString &Name) { return QStringLiteral("Datenbankserver für ") + Name; }

// ---- TFirewallRule ---------------------------------------------------------------------------

TFirewallRule::TFirewallRule(TBackend Backend, const QString &Name, const QString &Port, TRunner Runner)
    : backend_(std::move(Backend)), name_(CheckedName(Name)), port_(CheckedPort(Port)), runner_(std::move(Runner))
{
}

QString TFirewallRule::serviceName() const
{
    QString s = RuleName(name_).toLower();
    // Each run of characters outside the set becomes a single "-". The name "Labor Süd" is first
    // "labor süd firebird" and ends as "labor-s-d-firebird".
    s.replace(QRegularExpression(QStringLiteral("[^a-z0-9_-]+")), QStringLiteral("-"));
    return s;
}

QStringList TFirewallRule::ShowCommand() const
{
    const QString &p = backend_.Program;
    switch (backend_.Kind) {
    case TBackendKind::Ufw: return {p, QStringLiteral("status")};
    case TBackendKind::Firewalld:
        // The permanent configuration is asked because AddCommands writes there. ruleIn needs only
        // the exit code of this query, not its text.
        return {p, QStringLiteral("--permanent"), QStringLiteral("--info-service=") + serviceName()};
    case TBackendKind::Nftables:
        // "-a" makes nft print the handle of each rule, without which DeleteCommands finds nothing
        // to delete. The table "inet filter" and the chain "input" must match those in the add and
        // delete commands.
        return {p, QStringLiteral("-a"), QStringLiteral("list"), QStringLiteral("chain"), QStringLiteral("inet"),
                QStringLiteral("filter"), QStringLiteral("input")};
    case TBackendKind::None: break;
    }
    return {};
}

QList<QStringList> TFirewallRule::AddCommands() const
{
    const QString &p = backend_.Program;
    const QString port = QString::number(port_);
    switch (backend_.Kind) {
    case TBackendKind::Ufw:
        // The comment starts with the rule's name, which is what ruleIn looks for in the status
        // listing. For "Labor" it reads "Labor Firebird - Datenbankserver für Labor".
        return {{p, QStringLiteral("allow"), QStringLiteral("in"), QStringLiteral("proto"), QStringLiteral("tcp"),
                 QStringLiteral("to"), QStringLiteral("any"), QStringLiteral("port"), port, QStringLiteral("comment"),
                 RuleName(name_) + QStringLiteral(" - ") + RuleDescription(name_)}};
    case TBackendKind::Firewalld: {
        const QString svc = serviceName();
        const QString perm = QStringLiteral("--permanent");
        const QString onSvc = QStringLiteral("--service=") + svc;
        // The service must exist before its texts and port can be set, and must be complete before
        // it is added to the default zone. These steps change only the permanent configuration;
        // the reload at the end makes them active.
        return {{p, perm, QStringLiteral("--new-service=") + svc},
                {p, perm, onSvc, QStringLiteral("--set-short=") + RuleName(name_)},
                {p, perm, onSvc, QStringLiteral("--set-description=") + RuleDescription(name_)},
                {p, perm, onSvc, QStringLiteral("--add-port=") + port + QStringLiteral("/tcp")},
                {p, perm, QStringLiteral("--add-service=") + svc},
                {p, QStringLiteral("--reload")}};
    }
    case TBackendKind::Nftables:
        // nft keeps one comment per rule: the rule's name, by which it is found again.
        return {{p, QStringLiteral("add"), QStringLiteral("rule"), QStringLiteral("inet"), QStringLiteral("filter"),
                 QStringLiteral("input"), QStringLiteral("tcp"), QStringLiteral("dport"), port,
                 QStringLiteral("accept"), QStringLiteral("comment"), nftComment(RuleName(name_))}};
    case TBackendKind::None: break;
    }
    return {};
}

QList<QStringList> TFirewallRule::DeleteCommands(const QStringList &ShowOutput) const
{
    const QString &p = backend_.Program;
    switch (backend_.Kind) {
    case TBackendKind::Ufw:
        // ufw finds the rule by its parts and not by its comment, so these words and the port must
        // agree with those in AddCommands.
        return {{p, QStringLiteral("delete"), QStringLiteral("allow"), QStringLiteral("in"), QStringLiteral("proto"),
                 QStringLiteral("tcp"), QStringLiteral("to"), QStringLiteral("any"), QStringLiteral("port"),
                 QString::number(port_)}};
    case TBackendKind::Firewalld: {
        const QString svc = serviceName();
        // The reverse of adding: the service leaves the zone before its definition is deleted, and
        // the reload applies both.
        return {{p, QStringLiteral("--permanent"), QStringLiteral("--remove-service=") + svc},
                {p, QStringLiteral("--permanent"), QStringLiteral("--delete-service=") + svc},
                {p, QStringLiteral("--reload")}};
    }
    case TBackendKind::Nftables: {
        // Each of our rules by its handle, as the listing shows it.
        QList<QStringList> r;
        // A listed line ending in `comment "Labor Firebird" # handle 12` yields the handle 12.
        // Because the opening quote is part of the search text, a rule named "Süd Labor Firebird"
        // does not match. Several matching lines give one delete command each, and no match gives
        // an empty list.
        static const QRegularExpression handle(QStringLiteral("# handle ([0-9]+)\\s*$"));
        for (const QString &line : ShowOutput)
            if (line.contains(QStringLiteral("comment ") + nftComment(RuleName(name_))))
                if (const auto m = handle.match(line); m.hasMatch())
                    r.append({p, QStringLiteral("delete"), QStringLiteral("rule"), QStringLiteral("inet"),
                              QStringLiteral("filter"), QStringLiteral("input"), QStringLiteral("handle"),
                              m.captured(1)});
        return r;
    }
    case TBackendKind::None: break;
    }
    return {};
}

// Logs the full command with its elevation prefix, then the output, then the exit code, also when
// that is 0. The optional output list gets only what the command printed, without the log's own
// lines, since ruleIn and DeleteCommands search it. A negative code from the runner is logged as a
// program that did not start.
int TFirewallRule::run(QStringList &lines, const QStringList &argv, QStringList *output)
{
    QStringList full = argv;
    if (!backend_.Elevate.isEmpty())
        full.prepend(backend_.Elevate);
    lines.append(QStringLiteral("> ") + shown(full));
    QStringList out;
    const int code = runner_(out, full);
    lines.append(out);
    if (output)
        *output = out;
    lines.append(code < 0 ? QStringLiteral("(Programm nicht gestartet)") : QStringLiteral("(Exitcode %1)").arg(code));
    return code;
}

// The proof differs by firewall: ufw needs exit code 0 and the name in the listing, firewalld only
// exit code 0 of the service query, nftables at least one line from which a delete command can be
// made.
bool TFirewallRule::ruleIn(const QStringList &showOutput, int exitCode) const
{
    switch (backend_.Kind) {
    case TBackendKind::Ufw:
        return exitCode == 0 && std::any_of(showOutput.begin(), showOutput.end(), [this](const QString &l) {
                   return l.contains(RuleName(name_));
               });
    case TBackendKind::Firewalld: return exitCode == 0;
    case TBackendKind::Nftables: return !DeleteCommands(showOutput).isEmpty();
    case TBackendKind::None: break;
    }
    return false;
}

bool TFirewallRule::Show(QStringList &Lines)
{
    // None must be caught before run(), because ShowCommand returns an empty vector for it and
    // there would be no program to start.
    if (backend_.Kind == TBackendKind::None) {
        Lines.append(QStringLiteral("Keine Firewall gefunden (ufw, firewalld oder nftables)."));
        return false;
    }
    QStringList out;
    const int code = run(Lines, ShowCommand(), &out);
    const bool found = ruleIn(out, code);
    Lines.append(found ? QStringLiteral("Regel \"%1\" ist eingerichtet.").arg(RuleName(name_))
                       : QStringLiteral("Regel \"%1\" ist nicht eingerichtet.").arg(RuleName(name_)));
    return found;
}

void TFirewallRule::Add(QStringList &Lines)
{
    if (backend_.Kind == TBackendKind::None) {
        Lines.append(QStringLiteral("Keine Firewall gefunden (ufw, firewalld oder nftables)."));
        return;
    }
    // The check is logged into a list that is dropped, so the user sees only the steps of adding.
    // It matters most for nftables, where "add rule" would append a second identical rule.
    QStringList quiet, out;
    const int code = run(quiet, ShowCommand(), &out);
    if (ruleIn(out, code)) {
        Lines.append(QStringLiteral("Regel \"%1\" besteht bereits; sie wird nicht noch einmal angelegt.")
                         .arg(RuleName(name_)));
        return;
    }
    for (const QStringList &cmd : AddCommands())
        if (run(Lines, cmd) != 0)
            break; // the steps build on each other
}

void TFirewallRule::Delete(QStringList &Lines)
{
    if (backend_.Kind == TBackendKind::None) {
        Lines.append(QStringLiteral("Keine Firewall gefunden (ufw, firewalld oder nftables)."));
        return;
    }
    QStringList out;
    // Only nftables needs a listing first, since it deletes by handle. The other two build their
    // commands from name and port and ignore the empty list.
    if (backend_.Kind == TBackendKind::Nftables) {
        QStringList quiet;
        run(quiet, ShowCommand(), &out);
    }
    const QList<QStringList> cmds = DeleteCommands(out);
    // Only nftables can get here with no commands, namely when no listed line carries the rule's
    // comment.
    if (cmds.isEmpty())
        Lines.append(QStringLiteral("Regel \"%1\" ist nicht eingerichtet.").arg(RuleName(name_)));
    for (const QStringList &cmd : cmds)
        if (run(Lines, cmd) != 0)
            break;
}

} // namespace brv_firewallRule
