// Expanding stored documents, whose buffer grows with what the stream yields, beside zlib's
// one-shot expansion into a buffer of the length the header claims (what a trusted header allows).
#include "bench_best.h"
#include "foundation/hvs_Zip.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QtEndian>
#include <zlib.h>

namespace {

// Rendered letters of a few sizes: repetitive drawing steps with some varying numbers.
const QList<QByteArray> &blobs()
{
    static const QList<QByteArray> all = [] {
        QList<QByteArray> out;
        QRandomGenerator gen(1);
        for (int size : {20 << 10, 200 << 10, 1 << 20, 8 << 20}) {
            QByteArray data;
            while (data.size() < size)
                data += "TEXT 25.4 " + QByteArray::number(gen.bounded(300)) + " Arial 10 Molkerei Nord eG\n";
            out << hvs_Zip::CompressBytes(data);
        }
        return out;
    }();
    return all;
}

const int kRounds = kvbench::Size(20, 1);

qint64 ours()
{
    qint64 bytes = 0;
    for (int r = 0; r < kRounds; ++r)
        for (const QByteArray &blob : blobs())
            bytes += hvs_Zip::DecompressBytes(blob).size();
    return bytes;
}

qint64 oneShot()
{
    qint64 bytes = 0;
    for (int r = 0; r < kRounds; ++r)
        for (const QByteArray &blob : blobs()) {
            const quint64 length = qFromLittleEndian<quint64>(blob.constData() + 5);
            QByteArray out(qsizetype(length), Qt::Uninitialized);
            uLongf outSize = uLongf(length);
            uLong inSize = uLong(blob.size() - 13);
            if (uncompress2(reinterpret_cast<Bytef *>(out.data()), &outSize,
                            reinterpret_cast<const Bytef *>(blob.constData() + 13), &inSize) != Z_OK)
                return -1;
            bytes += qint64(outSize);
        }
    return bytes;
}

} // namespace

int main()
{
    blobs();
    kvbench::PrintBeside("documents of 20 KB to 8 MB expanded, growing buffer (bytes)", ours,
                         "one-shot into the claimed length (bytes)", oneShot, 1.2);
    return 0;
}
