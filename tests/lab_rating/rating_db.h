#pragma once
// A product database with the laboratory's rating settings (federal state 9): fat robust over one
// month with three samples at least, cells and germs geometric over three months, freezing point
// arithmetic over three months, inhibitor over one month; germ class 1 up to 100, class 2 without
// limit (stored 0), cell limit 400, germ limit 100; a stop date in the plan for every month of
// 2024 except March. Each test builds its own dairy and commits before it rates.
#include "database/lab_procs_db.h"
#include "lab/rating/dm_Bew.h"

namespace kvtest {

class RatingTest : public LabProcTest {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(LabProcTest);
        if (val(QStringLiteral("select count(*) from KV_BLAND where LAND=9")).toInt() == 0) {
            run(QStringLiteral("update KV_ADRESSE set LAND=9 where ID=1"));
            run(QStringLiteral("update KV_LABOR set GK1_KZ=100, GK2_KZ=0, ZZ_NOTI=400, KZ_NOTI=100 where ID=1"));
            run(QStringLiteral("insert into KV_BLAND(ID,LAND,MW_NACH_SPERRE,JOB) values(900,9,1,0)"));
            const int kinds[][4] = {// kind, MW, ANZ_PROBEN, ANZ_MON
                                    {1, 1, 3, 1}, {2, 2, 0, 1}, {3, 2, 0, 1}, {4, 2, 0, 1}, {5, 3, 0, 3},
                                    {6, 3, 0, 3}, {8, 2, 0, 3}, {9, 0, 0, 1}, {10, 2, 0, 1}};
            int id = 900;
            for (const auto &k : kinds)
                run(QStringLiteral("insert into KV_BLAND_MW(ID,BLAND,ART,MW,ANZ_PROBEN,ANZ_MON,BESSERSTELLUNG,JOB) "
                                   "values(%1,900,%2,%3,%4,%5,0,0)")
                        .arg(++id).arg(k[0]).arg(k[1]).arg(k[2]).arg(k[3]));
            for (int m = 1; m <= 12; ++m)
                if (m != 3)
                    run(QStringLiteral("insert into KV_BLAND_LSPERRE(ID,BLAND,BEW_MONAT,LIEFERSPERRE,JOB) "
                                       "values(%1,900,'2024-%2-01','2024-%2-21',0)")
                            .arg(900 + m).arg(m, 2, 10, QLatin1Char('0')));
            commit();
        }
    }
    void commit()
    {
        tr_->commit();
        tr_->start();
    }
    int nextNumber() { return ++numbers_; }
    int newDairy() { return dairy(5000 + nextNumber()); }
    int newSupplier(int dairyId) { return supplier(dairyId, 100000 + nextNumber()); }
    // a result on the day with values (kind, value)
    int sampleResult(int lm, const QString &day, std::initializer_list<std::pair<int, double>> values, int pbkz = 1)
    {
        const int r = result(lm, day, 1000, pbkz);
        for (auto [k, v] : values)
            rvalue(r, k, v);
        return r;
    }
    // commits the test's data, rates and opens a fresh transaction for the checks
    int rate(int dairyId, int lm, int status, const QDate &month, bool force = false,
             const QDate &today = QDate(2025, 1, 1))
    {
        tr_->commit();
        const int n = dm_Bew::RunBewertung(p_->db, 1, dairyId, lm, status, month, nullptr, force, today);
        tr_->start();
        return n;
    }
    QString rateError(int dairyId, int lm, int status, const QDate &month, bool force = false,
                      const QDate &today = QDate(2025, 1, 1))
    {
        tr_->commit();
        QString error;
        try {
            dm_Bew::RunBewertung(p_->db, 1, dairyId, lm, status, month, nullptr, force, today);
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        tr_->start();
        return error;
    }
    Row bew(int lm, const QString &month)
    {
        auto r = rows(QStringLiteral("select * from KV_BEWERTUNG where LIEF_MOLK=%1 and BDATUM='%2'").arg(lm).arg(month));
        return r.empty() ? Row{} : r.front();
    }
    static inline int numbers_ = 0;
};

} // namespace kvtest
