#pragma once
// The database connection of the programs: a Firebird attachment that owns a connection file and
// applies it when it is set up and before every connect, so that a changed file takes effect at
// the next connect.
#include "connection/hvsIBConfigFile.h"
#include "platform/fb/kv_fb_database.h"

#include <QObject>
#include <functional>

// The handler may rewrite the database name taken from the connection file.
using ThvsChangeDatabaseNameEvent = std::function<void(QObject *Sender, QString &DatabaseName)>;

class ThvsFIBDatabase : public QObject, public kv::fb::Database {
public:
    explicit ThvsFIBDatabase(QObject *AOwner = nullptr);
    ~ThvsFIBDatabase() override;

    ThvsIBConfigFile &ConfigFile() { return FConfigFile; }
    QString nameSource() const override;
    const ThvsIBConfigFile &ConfigFile() const { return FConfigFile; }
    // Copies the values into the owned connection file object.
    void SetConfigFile(const ThvsIBConfigFile &Value);

    ThvsChangeDatabaseNameEvent OnChangeDatabaseName;
    QString AliasName;

    // Call once the component is configured (options, file name, handler): a "-ibConf" switch
    // that chose another file removes the name handler; then the file is applied.
    void Loaded();
    // Connects when not connected (the file is applied first). Without RaiseExcept a failed
    // connect leaves the component unconnected and returns false.
    bool Open(bool RaiseExcept = true);
    void Close() { close(); }
    bool Connected() const { return connected(); }

protected:
    void beforeConnect() override;

private:
    void ApplyConfigFile();
    ThvsIBConfigFile FConfigFile;
};
