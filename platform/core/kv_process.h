#pragma once
// Running other programs. Always an argument vector (program first), never a shell, so that no
// text from a file, a setting or a user can turn into a different command.
#include <QString>
#include <QStringList>
#include <functional>

namespace kv {

// Starts argv[0] with the remaining arguments and waits without time limit for its end. Its
// output goes where ours goes. Returns the exit code; -1 when it could not be started or did not
// end normally (killed by a signal).
int runAndWait(const QStringList &argv);

// Like runAndWait, with standard output and standard error merged and handed over line by line as
// they arrive. Lines end at LF, CR or CR LF; a last line without line break is handed over too.
// The bytes are read as UTF-8, the encoding of Linux programs.
int runCollect(const QStringList &argv, const std::function<void(const QString &line)> &onLine);

} // namespace kv
