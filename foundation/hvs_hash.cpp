#include "foundation/hvs_hash.h"

#include "platform/core/kv_ansi.h"

namespace hvs_hash {

namespace {

// Start values of the state; changing any of them invalidates every stored password.
constexpr THashState kStart = {0x4B6F7276u, 0x616E656Cu, 0x8D2A4C1Fu, 0x37E05B93u};

quint32 readLe32(const unsigned char *p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

} // namespace

void MixState(THashState &State)
{
    quint32 &w0 = State[0];
    quint32 &w1 = State[1];
    quint32 &w2 = State[2];
    quint32 &w3 = State[3];
    w0 += w3; w3 += w0; w0 ^= w0 >> 7;
    w1 += w0; w0 += w1; w1 ^= w1 << 13;
    w2 += w1; w1 += w2; w2 ^= w2 >> 17;
    w3 += w2; w2 += w3; w3 ^= w3 << 9;
    w0 += w3; w3 += w0; w0 ^= w0 >> 3;
    w1 += w0; w0 += w1; w1 ^= w1 << 7;
    // Mixes in W3, not W2: stored hashes depend on it.
    w2 += w1; w1 += w2; w2 ^= w3 >> 15;
    w3 += w2; w2 += w3; w3 ^= w3 << 11;
}

void HashBuffer(quint32 &Result, const void *Data, qsizetype Len)
{
    THashState state = kStart;
    const auto *p = static_cast<const unsigned char *>(Data);
    qsizetype left = Len > 0 ? Len : 0;
    for (; left >= 16; left -= 16, p += 16) {
        for (int w = 0; w < 4; ++w)
            state[w] += readLe32(p + 4 * w);
        MixState(state);
    }
    if (left > 0) {
        // Byte-wise addition without carry over the state laid out little-endian.
        for (qsizetype j = 0; j < left; ++j) {
            quint32 &word = state[j / 4];
            const int shift = int(j % 4) * 8;
            const quint32 sum = ((word >> shift) + p[j]) & 0xFFu;
            word = (word & ~(0xFFu << shift)) | sum << shift;
        }
        MixState(state);
    }
    Result = state[3];
}

qint32 HashString(const QString &S)
{
    const QByteArray bytes = kv::toAnsi(S);
    quint32 h = 0;
    HashBuffer(h, bytes.constData(), bytes.size());
    return qint32(h);
}

} // namespace hvs_hash
