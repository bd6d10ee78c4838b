/*
 * Forwards to hvs_Zip with empty password and comment, so archives made here are unencrypted;
 * UnzipFile returns the path as its result.
 */
#include "foundation/hvs_Zip_Abbrevia.h"

#include "foundation/hvs_Zip.h"

namespace hvs_Zip_Abbrevia {

void ZipFile(const QString &FileName, const QString &ArchiveName)
{
    hvs_Zip::ZipFile(FileName, ArchiveName, QString(), QString());
}

QString UnzipFile(const QString &ArchiveName, const QString &Folder)
{
    QString fileName;
    hvs_Zip::UnzipFirstNoPassword(ArchiveName, Folder, fileName);
    return fileName;
}

} // namespace hvs_Zip_Abbrevia
