#pragma once
// The delivery-block dialog enters a block through the rating's routine: the rating sits beside
// the address editors, not below them, so it registers its routine here at start.
#include <QDate>
#include <functional>
#include <optional>

namespace kv::fb {
class Transaction;
}

namespace kvLieferSperre {

// Enters or removes the block of the rating month for the two notification levels.
using TUpdate = std::function<void(kv::fb::Transaction &tr, int membership, const QDate &month, const QDate &sperre,
                                   std::optional<int> nzz, std::optional<int> nkz, int job)>;

inline TUpdate &Routine()
{
    static TUpdate routine;
    return routine;
}
inline void Register(TUpdate routine) { Routine() = std::move(routine); }

} // namespace kvLieferSperre
