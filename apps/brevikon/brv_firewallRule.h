#pragma once
// The inbound rule that opens the database server's port, on the firewall this machine has: ufw,
// firewalld or nftables (looked for in this order). Every command is an argument vector; the
// rule's name and port are checked before any command is built.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace brv_firewallRule {

enum class TBackendKind { None, Ufw, Firewalld, Nftables };

struct TBackend {
    TBackendKind Kind = TBackendKind::None;
    QString Program; // full path of ufw, firewall-cmd or nft
    // Put in front of every command when this process is not root.
    QString Elevate;
};

// The first firewall found on PATH (then /usr/sbin, /sbin).
TBackend FindBackend();
QString BackendName(TBackendKind Kind);

// Raises kv::Exception unless the port is a number 1..65535 and the name plain text (letters,
// digits, blank, ".", "_", "-"; at most 60 characters).
int CheckedPort(const QString &Port);
QString CheckedName(const QString &Name);

// The rule of a base name: "<name> Firebird", described "Datenbankserver für <name>".
QString RuleName(const QString &Name);
QString RuleDescription(const QString &Name);

// Runs one command (argument vector) and appends its output lines; returns the exit code.
using TRunner = std::function<int(QStringList &Lines, const QStringList &Argv)>;

class TFirewallRule {
public:
    // Checks name and port (kv::Exception).
    TFirewallRule(TBackend Backend, const QString &Name, const QString &Port, TRunner Runner);

    // Each appends the commands it runs ("> ..."), their output and a line with a failed exit code.
    // Add does nothing when the rule is already there.
    void Add(QStringList &Lines);
    void Delete(QStringList &Lines);
    // True when the rule exists.
    bool Show(QStringList &Lines);

    // The commands, without the elevation prefix.
    QList<QStringList> AddCommands() const;
    QList<QStringList> DeleteCommands(const QStringList &ShowOutput) const;
    QStringList ShowCommand() const;

private:
    int run(QStringList &lines, const QStringList &argv, QStringList *output = nullptr);
    bool ruleIn(const QStringList &showOutput, int exitCode) const;
    QString serviceName() const;

    TBackend backend_;
    QString name_;
    int port_;
    TRunner runner_;
};

} // namespace brv_firewallRule
