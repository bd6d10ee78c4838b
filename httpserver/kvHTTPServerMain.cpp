/*
 * Turns the command line into a systemd unit on disk and takes it away again. ParseCommandLine
 * fills the TCommandLine that Install and Uninstall read, and both derive the file name from its
 * Instance, so removing a unit needs the same instance and folder that created it. Accounts, file
 * ownership and systemctl are touched only when the unit folder is the system one; elsewhere just
 * the unit file is written or deleted. HiddenFromService works apart from these and compares paths
 * with the sandbox that UnitText sets up. Failures leave as kv::Exception, while returned strings
 * are texts for the user.
 */
#include "httpserver/kvHTTPServerMain.h"

#include "httpserver/kvHTTPServerTools.h"
#include "platform/core/kv_error.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvHTTPServerMain {

namespace {

QString switchName(QString arg)
{
    // Strips every leading slash or dash, so "/install", "--Install" and "install" all end as
    // "INSTALL".
    while (arg.startsWith(QLatin1Char('/')) || arg.startsWith(QLatin1Char('-')))
        arg.remove(0, 1);
    return arg.toUpper();
}

void systemctl(const QStringList &arguments)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("systemctl"));
    if (program.isEmpty())
        throw kv::Exception(QStringLiteral("systemctl wurde nicht gefunden"));
    QProcess p;
    p.start(program, arguments);
    // waitForFinished also returns false when the program could not be started or ran over 60
    // seconds. The exit status is tested before the exit code because the code means nothing after
    // a crash.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw kv::Exception(QStringLiteral("systemctl %1 ist fehlgeschlagen: %2")
                                .arg(arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(p.readAllStandardError()).trimmed()));
}

// Compared as folders, not as text, so "/etc/systemd/system/" with a trailing slash still counts.
bool systemFolder(const TCommandLine &line) { return QDir(line.UnitDir) == QDir(SystemUnitDir); }

// systemd's own quoting for one word of ExecStart.
QString quoted(const QString &word)
{
    QString w = word;
    // Backslashes go first: after the quotes, the backslash just put before each quote would be
    // doubled too. In the next line, % and $ are doubled because systemd expands both, so
    // "/srv/50%.ini" is written as "/srv/50%%.ini".
    w.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    w.replace(QLatin1Char('%'), QLatin1String("%%")).replace(QLatin1Char('$'), QLatin1String("$$"));
    return QLatin1Char('"') + w + QLatin1Char('"');
}

} // namespace

TCommandLine ParseCommandLine(const QStringList &Arguments)
{
    TCommandLine line;
    for (int i = 1; i < Arguments.size(); ++i) {
        const QString arg = Arguments.at(i);
        // Takes the following argument as the option's value and moves the loop's index past it,
        // so the value is not parsed as a switch itself. An option at the very end has no value
        // and is reported in Error.
        auto next = [&](QString &into) {
            if (i + 1 < Arguments.size())
                into = Arguments.at(++i);
            else
                line.Error = arg;
        };
        if (arg == QLatin1String("--config") || arg == QLatin1String("-c"))
            next(line.ConfigFile);
        else if (arg == QLatin1String("--instance"))
            next(line.Instance);
        else if (arg == QLatin1String("--unit-dir"))
            next(line.UnitDir);
        else if (switchName(arg) == QLatin1String("INSTALL"))
            line.Install = true;
        else if (switchName(arg) == QLatin1String("UNINSTALL"))
            line.Uninstall = true;
        else if (switchName(arg) == QLatin1String("SILENT"))
            line.Silent = true;
        else if (switchName(arg) == QLatin1String("GRANTS"))
            next(line.GrantsUser);
        else
            line.Error = arg;
    }
    // The instance becomes part of a file name and, unquoted, of StateDirectory and Environment in
    // the unit, so slashes, dots and spaces are refused: "../x" ends up in Error. Empty is allowed
    // and means the unit without a suffix.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]{0,40}$"));
    if (!plain.match(line.Instance).hasMatch())
        line.Error = line.Instance;
    return line;
}

QString UnitName(const QString &Instance)
{
    // Empty gives "kvhttpserver.service", "test" gives "kvhttpserver-test.service".
    return Instance.isEmpty() ? ServiceName + QStringLiteral(".service")
                              : ServiceName + QLatin1Char('-') + Instance + QStringLiteral(".service");
}

QString UnitText(const QString &Executable, const QString &ConfigFile, const QString &Instance)
{
    const QString config = ConfigFile.isEmpty() ? kvHTTPServerTools::DefaultSetupFile : ConfigFile;
    // Each instance gets a state folder of its own, "test" using /var/lib/kvhttpserver-test,
    // though all run as the same user. HOME and XDG_DATA_HOME point there because
    // ProtectSystem=strict leaves the rest of the system read-only.
    const QString state = Instance.isEmpty() ? ServiceName : ServiceName + QLatin1Char('-') + Instance;
    // The values must go in through one arg() call, which replaces all placeholders in a single
    // pass. With chained calls, a path containing "%1" could itself be taken for a placeholder.
    // CAP_NET_BIND_SERVICE lets the unprivileged user open ports below 1024, such as 443.
    return QStringLiteral("[Unit]\n"
                          "Description=%1\n"
                          "After=network-online.target firebird3.0.service\n"
                          "Wants=network-online.target\n"
                          "\n"
                          "[Service]\n"
                          "Type=simple\n"
                          "ExecStart=%2 --config %3\n"
                          "User=%5\n"
                          "Group=%5\n"
                          "StateDirectory=%4\n"
                          "Environment=HOME=/var/lib/%4 XDG_DATA_HOME=/var/lib/%4\n"
                          "Restart=on-failure\n"
                          "RestartSec=5\n"
                          "KillSignal=SIGTERM\n"
                          "AmbientCapabilities=CAP_NET_BIND_SERVICE\n"
                          "CapabilityBoundingSet=CAP_NET_BIND_SERVICE\n"
                          "NoNewPrivileges=yes\n"
                          "ProtectSystem=strict\n"
                          "ProtectHome=yes\n"
                          "PrivateTmp=yes\n"
                          "PrivateDevices=yes\n"
                          "ProtectKernelTunables=yes\n"
                          "ProtectKernelModules=yes\n"
                          "ProtectControlGroups=yes\n"
                          "RestrictAddressFamilies=AF_INET AF_INET6 AF_UNIX\n"
                          "RestrictNamespaces=yes\n"
                          "RestrictRealtime=yes\n"
                          "LockPersonality=yes\n"
                          "MemoryDenyWriteExecute=yes\n"
                          "SystemCallArchitectures=native\n"
                          "UMask=0077\n"
                          "\n"
                          "[Install]\n"
                          "WantedBy=multi-user.target\n")
        .arg(DisplayName, quoted(Executable), quoted(config), state, ServiceUser);
}

QStringList HiddenFromService(const QString &Executable, const QString &ConfigFile)
{
    const QString config = ConfigFile.isEmpty() ? kvHTTPServerTools::DefaultSetupFile : ConfigFile;
    QList<QPair<QString, QString>> paths{{QStringLiteral("Das Programm"), Executable}, {QStringLiteral("Die Einstellungen"), config}};
    try {
        // Required is true so that a missing file throws instead of yielding defaults. After any
        // exception the list still holds the program and the settings file, which are checked
        // regardless.
        const TSetupRec setup = kvHTTPServerTools::ReadSetup(config, true);
        paths << qMakePair(QStringLiteral("Der Schlüssel (SSL-KEY)"), setup.SSLKey)
              << qMakePair(QStringLiteral("Das Zertifikat (SSL-CERT)"), setup.SSLCert)
              << qMakePair(QStringLiteral("Der Ordner StartDir"), setup.StartDir);
    } catch (const std::exception &) {
        // a file the installer cannot read says nothing of the paths in it
    }
    auto hidden = [](const QString &path) {
        for (const QString &root : {QStringLiteral("/home"), QStringLiteral("/root"), QStringLiteral("/tmp")})
            if (path == root || path.startsWith(root + QLatin1Char('/')))
                return true;
        return false;
    };
    QStringList warnings;
    for (const auto &[what, path] : paths) {
        if (path.trimmed().isEmpty())
            continue;
        const QFileInfo info(path);
        // Both spellings are tested: the cleaned one catches "/opt/../home/x", the resolved one a
        // link in /opt that leads into /home. canonicalFilePath is empty for a path that does not
        // exist, which then rests on the first test alone.
        const QString absolute = QDir::cleanPath(info.absoluteFilePath());
        const QString real = info.canonicalFilePath();
        if (hidden(absolute) || (!real.isEmpty() && hidden(real)))
            warnings << QStringLiteral("Warnung: %1 %2 liegt unter /home, /root oder /tmp, die der Dienst wegen ProtectHome und "
                                       "PrivateTmp nicht sieht; legen Sie es etwa unter /opt, /etc oder /srv ab.")
                            .arg(what, path);
    }
    return warnings;
}

QString Install(const TCommandLine &Line, const QString &Executable)
{
    const QString name = UnitName(Line.Instance);
    QDir().mkpath(Line.UnitDir);
    // QSaveFile writes to a temporary file and replaces the unit only in commit(), so a failure
    // before that leaves an existing unit as it was. commit() also reports earlier write errors,
    // which is why write() is not checked.
    QSaveFile file(QDir(Line.UnitDir).filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        throw kv::Exception(QStringLiteral("Die Unit %1 kann nicht geschrieben werden").arg(file.fileName()));
    file.write(UnitText(Executable, Line.ConfigFile, Line.Instance).toUtf8());
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    if (!file.commit())
        throw kv::Exception(QStringLiteral("Die Unit %1 kann nicht geschrieben werden").arg(file.fileName()));
    QString note;
    if (systemFolder(Line)) {
        // Runs before the unit is enabled, since User= and Group= name an account that has to
        // exist when the service starts. "enable" without "--now" does not start it.
        note = GiveSettingsToServiceUser(Line.ConfigFile.isEmpty() ? kvHTTPServerTools::DefaultSetupFile : Line.ConfigFile);
        systemctl({QStringLiteral("daemon-reload")});
        systemctl({QStringLiteral("enable"), name});
    }
    return QStringLiteral("Der Dienst %1 wurde eingerichtet.%2").arg(name, note);
}

QString GiveSettingsToServiceUser(const QString &ConfigFile)
{
    if (!getpwnam(ServiceUser.toLocal8Bit().constData())) {
        QProcess p;
        // --user-group creates the group of the same name that the unit's Group= needs.
        p.start(QStringLiteral("useradd"), {QStringLiteral("--system"), QStringLiteral("--user-group"), QStringLiteral("--no-create-home"),
                                            QStringLiteral("--home-dir"), QStringLiteral("/nonexistent"), QStringLiteral("--shell"),
                                            QStringLiteral("/usr/sbin/nologin"), ServiceUser});
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            throw kv::Exception(QStringLiteral("Der Benutzer %1 kann nicht angelegt werden: %2")
                                    .arg(ServiceUser, QString::fromLocal8Bit(p.readAllStandardError()).trimmed()));
    }
    // Looked up again because the account may have been created just above. The result lies in
    // static storage that another getpwnam call may overwrite.
    const passwd *user = getpwnam(ServiceUser.toLocal8Bit().constData());
    // Without a settings file there is nothing to hand over, and the empty string leaves Install's
    // message unchanged.
    if (!user || !QFile::exists(ConfigFile))
        return QString();
    const QByteArray path = QFile::encodeName(ConfigFile);
    // The file may hold dbPassword, so group and others lose access. Changing the owner normally
    // needs root.
    if (::chown(path.constData(), user->pw_uid, user->pw_gid) != 0 || ::chmod(path.constData(), 0600) != 0)
        throw kv::Exception(QStringLiteral("Die Einstellungen %1 können nicht dem Benutzer %2 gegeben werden").arg(ConfigFile, ServiceUser));
    return QStringLiteral("\nDie Einstellungen %1 gehören jetzt %2 (nur von ihm lesbar).").arg(ConfigFile, ServiceUser);
}

QString Uninstall(const TCommandLine &Line)
{
    const QString name = UnitName(Line.Instance);
    const QString path = QDir(Line.UnitDir).filePath(name);
    // Has to come before the file is removed, as systemctl reads the unit to stop and disable it.
    // If the unit is absent, this and the removal are skipped and the call still succeeds.
    if (systemFolder(Line) && QFile::exists(path))
        systemctl({QStringLiteral("disable"), QStringLiteral("--now"), name});
    if (QFile::exists(path) && !QFile::remove(path))
        throw kv::Exception(QStringLiteral("Die Unit %1 kann nicht entfernt werden").arg(path));
    // Makes systemd forget the deleted unit. The service user and the settings file stay.
    if (systemFolder(Line))
        systemctl({QStringLiteral("daemon-reload")});
    return QStringLiteral("Der Dienst %1 wurde entfernt.").arg(name);
}

} // namespace kvHTTPServerMain
