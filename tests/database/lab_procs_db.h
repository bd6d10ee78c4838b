#pragma once
// One product database per suite and engine for the laboratory procedures (a copy of the seeded
// template), with a transaction
// per test that is rolled back afterwards, and small builders of dairies, suppliers, tours,
// batches, samples, values, results and ratings.
#include "product_db.h"

#include <gtest/gtest.h>
#include <QVariantMap>
#include <map>
#include <memory>
#include <vector>

namespace kvtest {

using Row = QVariantMap;

class LabProcTest : public ::testing::TestWithParam<FbMode> {
protected:
    struct Shared {
        std::unique_ptr<FbDatabase> fb;
        std::unique_ptr<ProductDb> p;
        QString path;
    };
    static std::map<FbMode, Shared> &shared()
    {
        static std::map<FbMode, Shared> s;
        return s;
    }
    static void TearDownTestSuite() { shared().clear(); }

    void SetUp() override
    {
        if (GetParam() == FbMode::Server) {
            KV_REQUIRE_SERVER_OR_SKIP();
        }
        Shared &s = shared()[GetParam()];
        if (!s.p) {
            s.fb = std::make_unique<FbDatabase>(GetParam());
            s.path = freshProductDatabase(*s.fb, QStringLiteral("lab"));
            s.p = std::make_unique<ProductDb>(*s.fb, s.path);
            ASSERT_EQ(s.p->open(), iboNone);
        }
        p_ = s.p.get();
        tr_ = std::make_unique<kv::fb::Transaction>(p_->db, "test", "tr");
        tr_->start();
    }
    void TearDown() override
    {
        if (tr_ && tr_->active())
            tr_->rollback();
        tr_.reset();
        // what a test committed would be in every later test's database
        if (committed_)
            shared().erase(GetParam());
    }
    // For a test that needs its rows committed; the suite's next test gets a fresh database.
    void commitAndGoOn()
    {
        tr_->commit();
        committed_ = true;
        tr_->start();
    }

    void run(const QString &sql)
    {
        kv::fb::Statement st(p_->db, *tr_, sql);
        st.setParamCheck(false);
        st.execute();
    }
    QVariant val(const QString &sql)
    {
        kv::fb::Statement st(p_->db, *tr_, sql);
        st.setParamCheck(false);
        return st.scalar();
    }
    std::vector<Row> rows(const QString &sql)
    {
        kv::fb::Statement st(p_->db, *tr_, sql);
        st.setParamCheck(false);
        st.execute();
        std::vector<Row> out;
        while (st.next()) {
            Row r;
            for (int i = 0; i < st.columnCount(); ++i)
                r.insert(st.column(i).name, st.field(i).value());
            out.push_back(r);
        }
        return out;
    }
    Row one(const QString &sql)
    {
        auto r = rows(sql);
        EXPECT_EQ(r.size(), 1u) << sql.toStdString();
        return r.empty() ? Row{} : r.front();
    }
    // Executes a procedure with its arguments named (without the leading "A" of the parameters:
    // {"LIEF_MOLK", lm} for ALIEF_MOLK, or the full name): what the procedure takes and the call
    // does not name is passed as NULL, so that a parameter added to a generated procedure (a new
    // letter column) leaves the calls as they were. A name the procedure does not take fails.
    void call(const char *procedure, const Row &args)
    {
        QStringList params;
        {
            kv::fb::Statement st(p_->db, *tr_,
                                 QStringLiteral("select trim(RDB$PARAMETER_NAME) from RDB$PROCEDURE_PARAMETERS "
                                                "where RDB$PROCEDURE_NAME = :P and RDB$PARAMETER_TYPE = 0 order by RDB$PARAMETER_NUMBER"));
            st.param(QStringLiteral("P")).setString(QLatin1String(procedure));
            st.execute();
            while (st.next())
                params << st.field(0).value().toString();
        }
        auto parameterOf = [&](const QString &name) {
            return params.contains(name) ? name : QStringLiteral("A") + name;
        };
        for (auto it = args.cbegin(); it != args.cend(); ++it)
            if (!params.contains(parameterOf(it.key())))
                ADD_FAILURE() << procedure << " takes no parameter " << it.key().toStdString();
        QStringList placeholders;
        for (const QString &p : params)
            placeholders << QLatin1Char(':') + p;
        kv::fb::Statement st(p_->db, *tr_,
                             QStringLiteral("execute procedure %1(%2)").arg(QLatin1String(procedure), placeholders.join(QLatin1Char(','))));
        for (auto it = args.cbegin(); it != args.cend(); ++it)
            if (params.contains(parameterOf(it.key())))
                st.param(parameterOf(it.key())).setValue(it.value());
        st.execute();
    }
    // The error text of a statement that must fail, empty when it ran.
    QString fails(const QString &sql)
    {
        try {
            run(sql);
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }
    int gen(const char *g) { return val(QStringLiteral("select gen_id(%1,1) from RDB$DATABASE").arg(QLatin1String(g))).toInt(); }

    // dairy with number nr; returns its ID
    int dairy(int nr)
    {
        const int id = gen("KV_ID");
        run(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,JOB) values(%1,'M%2',0)").arg(id).arg(nr));
        run(QStringLiteral("insert into KV_MOLKEREI(ID,NUMMER,AKTIV,ANMELDUNG,JOB) values(%1,%2,1,'2020-01-01',0)").arg(id).arg(nr));
        return id;
    }
    // membership of a new supplier in a dairy
    int supplier(int dairyId, int lnr, const QString &mlp = {})
    {
        const int id = gen("KV_ID");
        run(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,JOB) values(%1,'L%2',0)").arg(id).arg(lnr));
        run(QStringLiteral("insert into KV_LIEFERANT(ID,ANMELDUNG,MOLKEREI,MLPNR,JOB) values(%1,'2020-01-01',%2,%3,0)")
                .arg(id).arg(dairyId).arg(mlp.isEmpty() ? QStringLiteral("null") : QStringLiteral("'%1'").arg(mlp)));
        const int lm = gen("KV_LIEF_MOLK");
        run(QStringLiteral("insert into KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,ANMELDUNG,AKTIV,JOB) values(%1,%2,%3,%4,'2020-01-01',1,0)")
                .arg(lm).arg(dairyId).arg(id).arg(lnr));
        return lm;
    }
    int barcode(const QString &nummer)
    {
        const int id = gen("KV_BARCODE");
        run(QStringLiteral("insert into KV_BARCODE(ID,NUMMER,JOB) values(%1,'%2',0)").arg(id).arg(nummer));
        return id;
    }
    int tour(int dairyId, int status = 0, int nr = 1)
    {
        const int tw = gen("KV_TWAGEN");
        run(QStringLiteral("insert into KV_TWAGEN(ID,BATCH_TW,JOB) values(%1,'TW%1',0)").arg(tw));
        const int id = gen("KV_TOUR");
        run(QStringLiteral("insert into KV_TOUR(ID,TWAGEN,TOUR,STATUS,MOLKEREI,JOB) values(%1,%2,%3,%4,%5,0)")
                .arg(id).arg(tw).arg(nr).arg(status).arg(dairyId));
        return id;
    }
    // tour sample; pdatum as 'yyyy-mm-dd hh:mm'
    int sample(int tourId, int lm, const QString &pdatum, int bc = 0, int pnr = 0, int lnr = 0, int status = 1)
    {
        const int id = gen("KV_PROBE");
        run(QStringLiteral("insert into KV_PROBE(ID,LIEF_MOLK,ORG_LNR,PDATUM,STATUS,BARCODE,TOUR,PNR_TW,MMENGE,JOB) "
                           "values(%1,%2,%3,'%4',%5,%6,%7,%8,1000,0)")
                .arg(id).arg(lm).arg(lnr).arg(pdatum).arg(status)
                .arg(bc ? QString::number(bc) : QStringLiteral("null")).arg(tourId).arg(pnr));
        return id;
    }
    int batch(const QString &udatum, int status = 0, const QString &name = QStringLiteral("B"))
    {
        const int id = gen("KV_BATCHLAB");
        run(QStringLiteral("insert into KV_BATCHLAB(ID,BATCH_LABOR,UDATUM,STATUS,JOB) values(%1,'%2','%3',%4,0)")
                .arg(id).arg(name).arg(udatum).arg(status));
        return id;
    }
    int batchSample(int batchId, int bc, int pnr = 1, int status = 0)
    {
        const int id = gen("KV_BATCHPROBE");
        run(QStringLiteral("insert into KV_BATCHPROBE(ID,BATCHLAB,STATUS,BARCODE,PNR_LAB,JOB) values(%1,%2,%3,%4,%5,0)")
                .arg(id).arg(batchId).arg(status).arg(bc ? QString::number(bc) : QStringLiteral("null")).arg(pnr));
        return id;
    }
    // value row of a tour and/or batch sample (0 = none)
    int value(int probe, int bp, int art, double wert)
    {
        const int id = gen("KV_PROBE_AWERTE");
        run(QStringLiteral("insert into KV_PROBE_AWERTE(ID,PROBE,ART,WERT,BATCHPROBE,JOB) values(%1,%2,%3,%4,%5,0)")
                .arg(id).arg(probe ? QString::number(probe) : QStringLiteral("null")).arg(art).arg(wert)
                .arg(bp ? QString::number(bp) : QStringLiteral("null")));
        return id;
    }
    int result(int lm, const QString &pdatum, double mmenge, int pbkz = 1, int bc = 0, const QString &korr = {})
    {
        const int id = gen("KV_UERGEBNIS");
        run(QStringLiteral("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,BARCODE,P_BKZ,P_BGR,MMENGE,KORR,JOB) "
                           "values(%1,%2,'%3',%4,%5,0,%6,%7,1)")
                .arg(id).arg(lm).arg(pdatum).arg(bc ? QString::number(bc) : QStringLiteral("null")).arg(pbkz).arg(mmenge)
                .arg(korr.isEmpty() ? QStringLiteral("null") : QStringLiteral("'%1'").arg(korr)));
        return id;
    }
    int rvalue(int uerg, int art, double wert, int bkz = 1, const QString &udatum = QStringLiteral("2026-03-05"))
    {
        const int id = gen("KV_UERG_AWERTE");
        run(QStringLiteral("insert into KV_UERG_AWERTE(ID,UERGEBNIS,UDATUM,ART,WERT,BKZ,BGR,JOB) values(%1,%2,'%3',%4,%5,%6,0,1)")
                .arg(id).arg(uerg).arg(udatum).arg(art).arg(wert).arg(bkz));
        return id;
    }
    // rating of a month (first day) with the given extra columns "COL=VALUE,..."
    int rating(int lm, const QString &bdatum, int status, const QString &cols = {}, const QString &vals = {})
    {
        const int id = gen("KV_BEWERTUNG");
        run(QStringLiteral("insert into KV_BEWERTUNG(ID,BDATUM,LIEF_MOLK,BEW_STATUS,JOB%1) values(%2,'%3',%4,%5,1%6)")
                .arg(cols.isEmpty() ? QString() : QStringLiteral(",") + cols).arg(id).arg(bdatum).arg(lm).arg(status)
                .arg(vals.isEmpty() ? QString() : QStringLiteral(",") + vals));
        return id;
    }
    void ratingSample(int bew, int uerg, qint64 aart)
    {
        run(QStringLiteral("insert into KV_BEW_PROBE(ID,BEWERTUNG,UERGEBNIS,AART,JOB) values(gen_id(KV_BEW_PROBE,1),%1,%2,%3,1)")
                .arg(bew).arg(uerg).arg(aart));
    }

    ProductDb *p_ = nullptr;
    std::unique_ptr<kv::fb::Transaction> tr_;
    bool committed_ = false;
};

} // namespace kvtest
