#pragma once
// The values a numeric column can hold, and the refusal of a value beyond them in German words
// (field, value, range, unit), so that no value ever reaches the database only to come back as
// its raw overflow error.
#include "platform/core/kv_error.h"

#include <QString>

namespace kv {

struct TValueRange {
    double Min = 0;
    double Max = 0;
    int Decimals = 0;   // the column's scale: the limits are shown with it
    bool IsSet() const { return Max > Min; }
    // A value rounded to the column's scale, as the database would store it.
    bool Contains(double v) const;
    // "-214748,3647 bis 214748,3647"
    QString Text() const;
};

// The limits of a stored integer of that many bytes (2, 4, 8) with that many decimals, as
// NUMERIC/DECIMAL and the integer types keep them.
TValueRange StorageRange(int bytes, int decimals);

// A value beyond its column: "Der Wert 400000 für "Wert" liegt außerhalb des zulässigen Bereichs
// von -214748,3647 bis 214748,3647 Tsd./ml."
class ERangeError : public EConvertError {
public:
    ERangeError(const QString &field, const QString &value, const TValueRange &range, const QString &unit = {},
                const QString &where = {});
    static QString Text(const QString &field, const QString &value, const TValueRange &range, const QString &unit = {},
                        const QString &where = {});
    // The same refusal with the unit (and a place) added.
    ERangeError With(const QString &unit, const QString &where = {}) const
    {
        return ERangeError(Field, Value, Range, unit.isEmpty() ? Unit : unit, where.isEmpty() ? Where : where);
    }
    QString Field, Value, Unit, Where;
    TValueRange Range;
};

// Raises ERangeError when the value is beyond the range (an unset range takes every value).
void CheckRange(const QString &field, double value, const TValueRange &range, const QString &unit = {},
                const QString &where = {});

} // namespace kv
