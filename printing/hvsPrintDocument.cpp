#include "printing/hvsPrintDocument.h"

#include "foundation/hvs_Zip.h"
#include "printing/hvsPrint.h"

#include <QtEndian>

namespace hvsPrintDocument {

QByteArray StoreDocument(const kv::report::Document &doc) { return hvs_Zip::CompressBytes(doc.toBytes()); }

kv::report::Document ReadDocument(const QByteArray &stored)
{
    // zlib packs at most about 1:1032, so a stated length beyond that is damage, and reading it
    // would only allocate a useless buffer first
    if (stored.startsWith("KVZB") && stored.size() >= 13) {
        const quint64 length = qFromLittleEndian<quint64>(stored.constData() + 5);
        if (length > quint64(stored.size() - 13) * 1100 + 64)
            throw EhvsPrintError(QStringLiteral("Das gespeicherte Druckdokument kann nicht gelesen werden: die Daten sind beschädigt"));
    }
    QByteArray bytes;
    try {
        bytes = hvs_Zip::DecompressBytes(stored);
    } catch (const kv::Exception &e) {
        throw EhvsPrintError(QStringLiteral("Das gespeicherte Druckdokument kann nicht gelesen werden: %1").arg(e.message()));
    }
    try {
        return kv::report::Document::fromBytes(bytes);
    } catch (const kv::Exception &e) {
        throw EhvsPrintError(e.message());
    }
}

} // namespace hvsPrintDocument
