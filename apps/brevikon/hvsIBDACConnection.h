#pragma once
// The setup program's test connection: a Firebird attachment that takes its values from a
// connection-file object at load and before every connect.
#include "connection/hvsIBConfigFile.h"
#include "platform/fb/kv_fb_database.h"

#include <functional>
#include <memory>

class ThvsIBCConnection;

// May change the database name before it is applied (in and out).
using ThvsChangeDatabaseNameEvent = std::function<void(ThvsIBCConnection *Sender, QString &DatabaseName)>;

class ThvsIBCConnection : public kv::fb::Database {
public:
    ThvsIBCConnection();
    ~ThvsIBCConnection() override;

    ThvsIBConfigFile *ConfigFile() const { return FConfigFile.get(); }
    ThvsChangeDatabaseNameEvent OnChangeDatabaseName;

    // The values the next connect uses; the connection file sets them in ApplyConfigFile.
    QString Server;
    QString Database;
    QString Port;
    QString ClientLibrary;
    QString Username;
    QString Password;
    bool LoginPrompt = false;

    // After the component's settings are in place: the "-ibConf" switch, then the file.
    void Loaded(const QStringList &Arguments);
    void ApplyConfigFile();
    void Connect() { open(); }
    void Disconnect() { close(); }

    // "server[/port]:path", or the path alone without server.
    QString ConnectName() const;

protected:
    void beforeConnect() override;

private:
    std::unique_ptr<ThvsIBConfigFile> FConfigFile;
};
