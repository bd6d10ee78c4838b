#pragma once
// The archive routines under the name the backup and the ADIS import call them by; they are the
// ones of hvs_Zip without password and comment.
#include <QString>

namespace hvs_Zip_Abbrevia {

void ZipFile(const QString &FileName, const QString &ArchiveName);
// The full name of the extracted file; empty when the archive holds none.
QString UnzipFile(const QString &ArchiveName, const QString &Folder);

} // namespace hvs_Zip_Abbrevia
