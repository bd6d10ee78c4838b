#pragma once
// What the database-server page shows: the server's version through the services API (the
// embedded engine when the connection names no server) and the client library in use.
#include "platform/fb/kv_fb_services.h"

namespace kv::fb {
class Database;
}

namespace kvServerInfo {

struct TVersion {
    QString Server;          // the server's version text ("LI-V3.0.11.33703 Firebird 3.0")
    QString Implementation;  // the server's implementation ("Firebird/Linux/AMD/Intel/x64")
    QString Service;         // the services API's version number ("2")
};
struct TClient {
    QString Path;     // the client library's file
    QString Version;  // "3.0.11.33703"
};

// The services target of the connection: its server ("host" or "host/port", empty when embedded)
// and its user and password.
kv::fb::ServiceTarget TargetOf(const kv::fb::Database &db);
// Raises the client library's error when the service cannot be reached.
TVersion ServerVersion(const kv::fb::ServiceTarget &target);
TClient ClientLibrary();

} // namespace kvServerInfo
