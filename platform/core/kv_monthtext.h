#pragma once
// The completion of a typed month: the month edits and the product's routine read months alike.
#include <QDate>
#include <QString>

namespace kv {

// Typed month text completed to "ddmmyy" from its digits alone: one or two digits are a month
// (the latest one not after `today`), three or four "mmyy", five are padded with a leading zero;
// other lengths (and a lone number that is no month) come back as the bare digits.
QString completeMonthText(const QString &text, const QDate &today);

} // namespace kv
