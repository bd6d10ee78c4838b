/*
 * Copies the connection file's values into the public fields, which beforeConnect builds into the
 * attachment's settings. ApplyConfigFile runs from Loaded and again before a connect, so file
 * values replace fields set by hand in between.
 */
#include "apps/brevikon/hvsIBDACConnection.h"

ThvsIBCConnection::ThvsIBCConnection() : FConfigFile(std::make_unique<ThvsIBConfigFile>()) {}

ThvsIBCConnection::~ThvsIBCConnection() = default;

void ThvsIBCConnection::Loaded(const QStringList &Arguments)
{
    if (FConfigFile->CommandParameter(Arguments))
        OnChangeDatabaseName = nullptr;
    ApplyConfigFile();
}

void ThvsIBCConnection::ApplyConfigFile()
{
    if (FConfigFile->Options().testFlag(cfoNotConfigFile))
        return;
    // With neither cache nor readable file, the fields keep their earlier values.
    if (!FConfigFile->UseCache() && !FConfigFile->LoadFromFile())
        return;
    ClientLibrary = FConfigFile->LibraryName();
    if (OnChangeDatabaseName) {
        QString name = FConfigFile->DBName();
        OnChangeDatabaseName(this, name);
        // Written back because Database is read from the file object below.
        FConfigFile->SetDBName(name);
    }
    Server = FConfigFile->DBServer();
    Database = FConfigFile->DBName();
    Port = FConfigFile->DBPort();
    setCharSet(FConfigFile->CharSet());
    // A password is taken only together with a user name.
    if (!FConfigFile->UserName().isEmpty()) {
        Username = FConfigFile->UserName();
        if (!FConfigFile->Password().isEmpty())
            Password = FConfigFile->Password();
    }
}

QString ThvsIBCConnection::ConnectName() const
{
    if (Server.isEmpty())
        return Database;
    // "srv", "3051" and "/d/k.fdb" give "srv/3051:/d/k.fdb".
    return Server + (Port.isEmpty() ? QString() : QLatin1Char('/') + Port) + QLatin1Char(':') + Database;
}

void ThvsIBCConnection::beforeConnect()
{
    ApplyConfigFile();
    setDBName(ConnectName());
    setUserName(Username);
    setPassword(Password);
    setLibraryName(ClientLibrary);
}
