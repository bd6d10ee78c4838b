#include "database/data/hvsFIBDatabase.h"

#include "platform/core/kv_error.h"

#include <QFileInfo>

ThvsFIBDatabase::ThvsFIBDatabase(QObject *AOwner) : QObject(AOwner), FConfigFile(this)
{
    setSqlDialect(3);
}

ThvsFIBDatabase::~ThvsFIBDatabase() = default;

void ThvsFIBDatabase::SetConfigFile(const ThvsIBConfigFile &Value)
{
    // all values, the cached connection values included
    FConfigFile = Value;
}

void ThvsFIBDatabase::Loaded()
{
    if (FConfigFile.CommandParameter())
        OnChangeDatabaseName = nullptr;
    ApplyConfigFile();
}

bool ThvsFIBDatabase::Open(bool RaiseExcept)
{
    try {
        open();
    } catch (const kv::Exception &) {
        if (RaiseExcept)
            throw;
        return false;
    }
    return true;
}

QString ThvsFIBDatabase::nameSource() const
{
    return FConfigFile.Options().testFlag(cfoNotConfigFile) || FConfigFile.ConfigFile().trimmed().isEmpty()
               ? QString()
               : FConfigFile.FilePath();
}

void ThvsFIBDatabase::beforeConnect()
{
    ApplyConfigFile();
}

void ThvsFIBDatabase::ApplyConfigFile()
{
    if (FConfigFile.Options().testFlag(cfoNotConfigFile))
        return;
    if (!FConfigFile.LoadFromFile()) {
        // a file there that names nothing must not leave the engine an empty name to open
        if (!FConfigFile.ConfigFile().trimmed().isEmpty() && QFileInfo::exists(FConfigFile.FilePath()))
            throw kv::Exception(QStringLiteral("Die Verbindungsdatei \"%1\" ist leer: sie nennt keine Datenbank. "
                                               "Brevikon schreibt sie, oder löschen Sie sie, damit Korvanel eine neue anlegt.")
                                    .arg(FConfigFile.FilePath()));
        return;
    }
    setLibraryName(FConfigFile.LibraryName());
    if (OnChangeDatabaseName) {
        QString name = FConfigFile.DBName();
        OnChangeDatabaseName(this, name);
        FConfigFile.SetDBName(name);
    }
    // the engine's own word for an empty name ("I/O error ... open") would not lead to the file
    if (FConfigFile.DBName().trimmed().isEmpty())
        throw kv::Exception(QStringLiteral("Die Verbindungsdatei \"%1\" nennt keine Datenbank (die Zeile \"DATABASE=\" "
                                           "ist leer oder fehlt).")
                                .arg(FConfigFile.FilePath()));
    setDBName(FConfigFile.DB_URL());
    // UNICODE_FSS and UTF8 share their encoding; connections speak UTF8, which also carries
    // characters beyond the first plane.
    const QString charSet = FConfigFile.CharSet();
    setCharSet(charSet == QLatin1String("UNICODE_FSS") ? QStringLiteral("UTF8") : charSet);
    if (!FConfigFile.UserName().isEmpty()) {
        setUserName(FConfigFile.UserName());
        if (!FConfigFile.Password().isEmpty())
            setPassword(FConfigFile.Password());
    }
}
