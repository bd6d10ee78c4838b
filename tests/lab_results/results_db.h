#pragma once
// A product database with the rating settings of the rating tests, for the result windows' work:
// each test builds its own dairy and suppliers (numbers unique per program) in the suite's shared
// database.
#include "lab_rating/rating_db.h"

namespace kvtest {

class ResultsTest : public RatingTest {
protected:
    static int next() { return ++counter_; }
    int newDairy() { return dairy(7000 + next()); }
    int newSupplier(int dairyId, bool autoanalyzer = false)
    {
        const int lm = supplier(dairyId, 200000 + next());
        if (autoanalyzer)
            run(QStringLiteral("update KV_LIEFERANT set AUTOANALYZER=1 where ID=(select LIEFERANT from KV_LIEF_MOLK where ID=%1)").arg(lm));
        return lm;
    }
    int lieferant(int lm) { return val(QStringLiteral("select LIEFERANT from KV_LIEF_MOLK where ID=%1").arg(lm)).toInt(); }
    QString lnr(int lm) { return val(QStringLiteral("select NUMMER from KV_LIEF_MOLK where ID=%1").arg(lm)).toString(); }
    QString uniqueBarcode() { return QStringLiteral("%1").arg(30000000 + next() * 7, 8, 10, QLatin1Char('0')); }
    static inline int counter_ = 0;
};

} // namespace kvtest
