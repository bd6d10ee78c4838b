#include "printing/hvsPrintDocument.h"

#include "foundation/hvs_Zip.h"
#include "printing/hvsPrint.h"

namespace hvsPrintDocument {

QByteArray StoreDocument(const kv::report::Document &doc) { return hvs_Zip::CompressBytes(doc.toBytes()); }

kv::report::Document ReadDocument(const QByteArray &stored)
{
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
