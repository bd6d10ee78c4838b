#pragma once
// The 32-bit hash under which every password of the system is stored. The desktop program writes
// these values and the web service compares against them, so the result must never change.
#include <QString>
#include <array>

namespace hvs_hash {

using THashState = std::array<quint32, 4>;

// Hash of the text's Windows-1252 bytes; no salt, no trimming, no case folding. Stored in the
// database as a signed 32-bit integer with the same bits.
qint32 HashString(const QString &S);
// Hash of Len bytes.
void HashBuffer(quint32 &Result, const void *Data, qsizetype Len);
// One mixing round of the four words, in place.
void MixState(THashState &State);

} // namespace hvs_hash
