// Compressed blobs and zip archives from anywhere: any bytes end in data or in the zip unit's
// error, never in a crash; an archive's entry never lands outside the target folder.
#include "foundation/hvs_Zip.h"
#include "foundation/hvs_tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    if (data[0] & 1) {
        try {
            const QByteArray plain = hvs_Zip::DecompressBytes(bytes);
            if (hvs_Zip::DecompressBytes(hvs_Zip::CompressBytes(plain)) != plain)
                std::abort();
        } catch (const EhvsZipError &) {
        }
        return 0;
    }
    static QTemporaryDir work;
    const QString archive = work.filePath(QStringLiteral("a.zip"));
    const QString target = work.filePath(QStringLiteral("ziel"));
    {
        QFile f(archive);
        if (!f.open(QIODevice::WriteOnly))
            std::abort();
        f.write(bytes);
    }
    QDir(target).removeRecursively();
    QString fileName;
    try {
        hvs_Zip::UnzipFirstNoPassword(archive, target, fileName);
    } catch (const EhvsZipError &) {
    } catch (const EInOutError &) {
    }
    // Nothing but the archive and the target folder may exist in the work folder.
    const QStringList entries = QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &e : entries)
        if (e != QLatin1String("a.zip") && e != QLatin1String("ziel"))
            std::abort();
    if (!fileName.isEmpty() && QFileInfo(fileName).absolutePath() != QFileInfo(target).absoluteFilePath())
        std::abort();
    return 0;
}
