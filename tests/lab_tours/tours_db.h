/*
 * Gives each test its own database and fills it row by row with plain SQL. SetUp creates and opens
 * the database in the mode given by the test parameter, and the helpers then work through that one
 * connection. The builders return the new row's ID, which the next builder takes as its parent:
 * tanker file, tour, sample on one side, laboratory file and batch sample on the other. value()
 * joins the two sides, and a barcode can be shared by both. Parents therefore have to be built
 * first.
 */
#pragma once
// A fresh product database per test (embedded, or on the server) and builders of tanker files,
// tours, samples, laboratory files, batch samples and values as the imports leave them.
#include "database/product_db.h"
#include "platform/fb/kv_fb_transaction.h"
#include "support/kv_test.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <memory>

namespace kvtest {

class ToursDb : public ::testing::TestWithParam<FbMode> {
protected:
    // The order matters: the path comes from fb_, and ProductDb needs both. A failed open ends the
    // test before its body runs.
    void SetUp() override
    {
        if (GetParam() == FbMode::Server) {
            KV_REQUIRE_SERVER_OR_SKIP();
        }
        fb_ = std::make_unique<FbDatabase>(GetParam());
        path_ = freshProductDatabase(*fb_, QStringLiteral("tours"));
        p_ = std::make_unique<ProductDb>(*fb_, path_);
        ASSERT_EQ(p_->open(), iboNone);
    }
    // The connection goes before the object it was built on. After an early end of SetUp the
    // pointers are empty, and resetting them does nothing.
    void TearDown() override
    {
        p_.reset();
        fb_.reset();
    }

    // Valid only between SetUp and TearDown, as it reaches into p_.
    kv::fb::Database &db() { return p_->db; }
    void exec(const QString &sql) { p_->exec(sql); }
    int count(const QString &sql) { return p_->count(sql); }
    QVariant scalar(const QString &sql) { return p_->scalar(sql); }
    // Each call moves the generator on by one, so no ID is handed out twice. RDB$DATABASE has
    // exactly one row, which makes the select return one number.
    int gen(const char *g) { return scalar(QStringLiteral("select gen_id(%1,1) from RDB$DATABASE").arg(QLatin1String(g))).toInt(); }

    int twagen(const QString &name)
    {
        const int id = gen("KV_ID");
        exec(QStringLiteral("insert into KV_TWAGEN(ID,BATCH_TW,JOB) values(%1,'%2',0)").arg(id).arg(name));
        return id;
    }
    // SPERRE is not set here. Tests that need a lock write it afterwards.
    int tour(int tw, int nr, int status = 0, int molkerei = 3)
    {
        const int id = gen("KV_ID");
        exec(QStringLiteral("insert into KV_TOUR(ID,TWAGEN,TOUR,STATUS,MOLKEREI,JOB) values(%1,%2,%3,%4,%5,0)")
                 .arg(id).arg(tw).arg(nr).arg(status).arg(molkerei));
        return id;
    }
    // A sample of the unknown supplier; with a result when `processed`.
    int probe(int tourId, const QDateTime &pdatum, bool processed = false, int barcodeId = 0)
    {
        const int id = gen("KV_ID");
        QString uerg = QStringLiteral("null");
        // The result row comes first, because the sample stores its ID. Without a result the word
        // null goes into the statement unquoted.
        if (processed) {
            const int u = gen("KV_ID");
            exec(QStringLiteral("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,JOB) values(%1,0,'%2',0)")
                     .arg(u).arg(pdatum.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))));
            uerg = QString::number(u);
        }
        exec(QStringLiteral("insert into KV_PROBE(ID,LIEF_MOLK,PDATUM,TOUR,UERGEBNIS,BARCODE,JOB) values(%1,0,'%2',%3,%4,%5,0)")
                 .arg(id).arg(pdatum.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))).arg(tourId).arg(uerg)
                 .arg(barcodeId > 0 ? QString::number(barcodeId) : QStringLiteral("null")));
        return id;
    }
    // A haupt of 0 is stored as null: the file then belongs to no main file.
    int labfile(const QString &name, const QDate &udatum, int status = 0, int haupt = 0)
    {
        const int id = gen("KV_ID");
        exec(QStringLiteral("insert into KV_BATCHLAB(ID,ID_HAUPT,BATCH_LABOR,UDATUM,STATUS,JOB) values(%1,%2,'%3','%4',%5,0)")
                 .arg(id).arg(haupt > 0 ? QString::number(haupt) : QStringLiteral("null")).arg(name)
                 .arg(udatum.toString(Qt::ISODate)).arg(status));
        return id;
    }
    int batchprobe(int lab, int barcodeId = 0)
    {
        const int id = gen("KV_ID");
        exec(QStringLiteral("insert into KV_BATCHPROBE(ID,BATCHLAB,BARCODE,JOB) values(%1,%2,%3,0)")
                 .arg(id).arg(lab).arg(barcodeId > 0 ? QString::number(barcodeId) : QStringLiteral("null")));
        return id;
    }
    // A fat value of a sample (0: none) delivered by a batch sample (0: none).
    void value(int probeId, int batchprobeId, int art = 1)
    {
        // The amount is always 4.1, only the kind varies. With one side left null the value waits
        // to be joined.
        exec(QStringLiteral("insert into KV_PROBE_AWERTE(ID,PROBE,ART,WERT,BATCHPROBE,JOB) values(gen_id(KV_ID,1),%1,%2,4.1,%3,0)")
                 .arg(probeId > 0 ? QString::number(probeId) : QStringLiteral("null")).arg(art)
                 .arg(batchprobeId > 0 ? QString::number(batchprobeId) : QStringLiteral("null")));
    }
    int barcode(const QString &eight)
    {
        exec(QStringLiteral("insert into KV_BARCODE(ID,NUMMER,STATUS,JOB) values(gen_id(KV_BARCODE,1),'%1',1,0)").arg(eight));
        // The ID is drawn inside the insert, so it is read back by number. Each number may be used
        // once per test.
        return scalar(QStringLiteral("select ID from KV_BARCODE where NUMMER='%1'").arg(eight)).toInt();
    }
    bool exists(const char *table, int id)
    {
        return count(QStringLiteral("select count(*) from %1 where ID=%2").arg(QLatin1String(table)).arg(id)) == 1;
    }
    int status(const char *table, int id)
    {
        // A null status also reads as 0, so a check for 0 does not prove that one was written.
        return scalar(QStringLiteral("select STATUS from %1 where ID=%2").arg(QLatin1String(table)).arg(id)).toInt();
    }

    // A second attachment to the same database (another program's).
    std::unique_ptr<kv::fb::Database> otherAttachment()
    {
        // Has its own transactions, so its changes reach the fixture's connection only after a
        // commit. The caller owns it and must let it go before TearDown, which a local variable in
        // the test does.
        auto other = std::make_unique<kv::fb::Database>();
        fb_->configure(*other, path_);
        other->open();
        return other;
    }

    // Declared before p_, so that it is also destroyed after it.
    std::unique_ptr<FbDatabase> fb_;
    std::unique_ptr<ProductDb> p_;
    QString path_;
};

} // namespace kvtest
