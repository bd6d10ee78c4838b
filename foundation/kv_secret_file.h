#pragma once
// Files that hold a secret (a remembered login, the connection file's password) are replaced in
// one step by a file that only its owner may read, also when the old one allowed more. The new
// content is written into a file created owner-only, so that nobody else can open it even for a
// moment, whatever the umask and the rights of the file it replaces.
#include <QByteArray>
#include <QString>

namespace kv {

// Raises kv::Exception whose message is the system's reason when the file cannot be written; the
// old file then stays as it was and no temporary file is left behind.
void writeOwnerOnlyFile(const QString &fileName, const QByteArray &bytes);

} // namespace kv
