#pragma once
// Writing a user's file so that a full disk is told as such. Qt takes a write that the disk cuts
// short for a success, and loses the cause of a buffered one on its flush: a full disk came out
// as "Unknown error".
#include <QString>

class QFileDevice;

namespace kv {

// Writes all of data into file, opened Unbuffered: the rest is written again until it is all
// written or the system tells why not (kv::FileErrorText then says it).
bool WriteAll(QFileDevice &file, const char *data, qint64 size);
// Whether a failure's text says that the disk is full: the system's words, in English or German,
// also inside another's message (the database engine passes them on).
bool SaysDiskFull(const QString &text);

} // namespace kv
