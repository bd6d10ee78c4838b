#pragma once
// A fresh product database per test (embedded, or on the server), a folder for the files, and
// builders of dairies, suppliers and the lines of tanker and analyser files.
#include "database/product/kvConstPWert.h"
#include "database/product_db.h"
#include "support/kv_test.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

namespace kvtest {

class FilesDb : public ::testing::TestWithParam<FbMode> {
protected:
    void SetUp() override
    {
        if (GetParam() == FbMode::Server) {
            KV_REQUIRE_SERVER_OR_SKIP();
        }
        fb_ = std::make_unique<FbDatabase>(GetParam());
        p_ = std::make_unique<ProductDb>(*fb_, freshProductDatabase(*fb_, QStringLiteral("files")));
        ASSERT_EQ(p_->open(), iboNone);
        ASSERT_TRUE(QDir().mkpath(in()));
    }
    void TearDown() override
    {
        p_.reset();
        fb_.reset();
    }

    kv::fb::Database &db() { return p_->db; }
    void exec(const QString &sql) { p_->exec(sql); }
    int count(const QString &sql) { return p_->count(sql); }
    QVariant scalar(const QString &sql) { return p_->scalar(sql); }
    int gen(const char *g) { return scalar(QStringLiteral("select gen_id(%1,1) from RDB$DATABASE").arg(QLatin1String(g))).toInt(); }

    // A dairy with number nr; its ID.
    int dairy(int nr)
    {
        const int id = gen("KV_ID");
        exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,JOB) values(%1,'M%2',0)").arg(id).arg(nr));
        exec(QStringLiteral("insert into KV_MOLKEREI(ID,NUMMER,AKTIV,ANMELDUNG,JOB) values(%1,%2,1,'2020-01-01',0)").arg(id).arg(nr));
        return id;
    }
    // The membership of a new supplier lnr in a dairy; its ID.
    int supplier(int dairyId, int lnr)
    {
        const int id = gen("KV_ID");
        exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,JOB) values(%1,'L%2',0)").arg(id).arg(lnr));
        exec(QStringLiteral("insert into KV_LIEFERANT(ID,ANMELDUNG,MOLKEREI,JOB) values(%1,'2020-01-01',%2,0)").arg(id).arg(dairyId));
        const int lm = gen("KV_LIEF_MOLK");
        exec(QStringLiteral("insert into KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,ANMELDUNG,AKTIV,JOB) values(%1,%2,%3,%4,'2020-01-01',1,0)")
                 .arg(lm).arg(dairyId).arg(id).arg(lnr));
        return lm;
    }

    // A stored barcode row of eight digits; its ID.
    int barcode(const QString &eight)
    {
        exec(QStringLiteral("insert into KV_BARCODE(ID,NUMMER,STATUS,JOB) values(gen_id(KV_BARCODE,1),'%1',1,0)").arg(eight));
        return scalar(QStringLiteral("select ID from KV_BARCODE where NUMMER='%1'").arg(eight)).toInt();
    }

    QString in() const { return tmp_.file(QStringLiteral("in")); }
    QString archive() const { return tmp_.file(QStringLiteral("archiv")); }
    QString write(const QString &name, const QByteArray &bytes)
    {
        QFile f(QDir(in()).filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    bool inFolder(const QString &name) const { return QFile::exists(QDir(in()).filePath(name)); }

    TempDir tmp_;
    std::unique_ptr<FbDatabase> fb_;
    std::unique_ptr<ProductDb> p_;
};

// The analyser codes of the sample-value kinds, and a laboratory that takes over fat, protein
// and cell count, as the laboratory sets them up.
inline QStringList analyserSetupSql()
{
    QStringList sql;
    for (int k = 1; k <= kvConstPWert::KindCount; ++k)
        if (kvConstPWert::Kinds[k - 1].Scan > 0 && kvConstPWert::DefaultScanCode(k) > 0)
            sql << QStringLiteral("update or insert into KV_SCHL_PWERT(ID,NAME,SCAN,SCANCODE,AKTIV,JOB) values(%1,'K%1',1,%2,1,0) matching(ID)")
                       .arg(k)
                       .arg(kvConstPWert::DefaultScanCode(k));
    sql << QStringLiteral("update or insert into KV_PUEBERN(ID,ADRESSE,JOB) values(8001,1,0) matching(ID)");
    for (int k : {1, 2, 5})
        sql << QStringLiteral("update or insert into KV_PUEBERN_ART(ID,PUEBERN,ART,AKTIV,JOB) values(%1,8001,%2,1,0) matching(ID)")
                   .arg(8100 + k)
                   .arg(k);
    return sql;
}

inline QString num(int v, int width)
{
    return QString::number(v).rightJustified(width, QLatin1Char('0'));
}

// MAK: header "1" and sample "8", 50 characters.
inline QString makHeader(int tour, int fahrer, int fz, int molk, const QDate &d, const QString &hhmm)
{
    QString l = QStringLiteral("1") + num(tour, 4) + num(fahrer, 4) + num(fz, 4) + QString(6, u' ') + num(molk, 4) +
                num(d.month(), 2) + num(d.day(), 2) + hhmm + QString(5, u' ') + num(d.year() % 100, 2);
    return l.leftJustified(50, u' ');
}
inline QString makSample(int lnr, const QString &hhmm, const QString &barcode, int temp, int qty)
{
    QString l = QStringLiteral("8") + num(lnr, 6) + hhmm + barcode.rightJustified(8, u' ') + QString(3, u' ') +
                num(temp, 3) + num(qty, 6);
    return l.leftJustified(50, u' ');
}
// DICO: header "A" and sample "C", 46 characters.
inline QString dicoHeader(int tour, int fahrer, int fz, int molk, const QDate &d, const QString &hhmm)
{
    QString l = QStringLiteral("A") + num(tour, 4) + num(fahrer, 4) + num(fz, 4) + num(molk, 4) + QString(4, u' ') +
                num(d.day(), 2) + num(d.month(), 2) + hhmm + QString(13, u' ') + num(d.year() % 100, 2);
    return l.leftJustified(46, u' ');
}
inline QString dicoSample(const QString &hhmm, int lnr, const QString &qty, const QString &barcode)
{
    QString l = QStringLiteral("C") + hhmm + QString(7, u' ') + num(lnr, 6) + u' ' + qty.rightJustified(6, u' ') +
                QString(7, u' ') + barcode.rightJustified(8, u' ');
    return l.leftJustified(46, u' ');
}

// Analyser files: a 14-byte record, the header of either style, value records.
inline QByteArray labRec(const char *code, const QByteArray &value)
{
    QByteArray r = QByteArray(code) + ' ' + value.rightJustified(10, ' ');
    return r.left(14);
}
// First style: the fat code in the first block, 18 header records, 4 filler bytes.
inline QByteArray labHeader1(const QByteArray &pdatum, const QByteArray &udatum, const char *typeCode = "#01")
{
    QByteArray h = QByteArray("MSC Lauf ") + typeCode;
    h = h.leftJustified(128, ' ');
    QByteArray recs;
    if (!pdatum.isEmpty())
        recs += labRec("#64", pdatum);
    if (!udatum.isEmpty())
        recs += labRec("#66", udatum);
    recs = recs.leftJustified(252, ' ');
    return h + recs + QByteArray(4, ' ');
}
// Second style: header-record length h, record length r and sample count n in the first block.
inline QByteArray labHeader2(int h, int r, int n, const QByteArray &udatum)
{
    QByteArray b = QByteArray("ANALYSER LAUF ") + QByteArray::number(h).rightJustified(4, '0') + "  " +
                   QByteArray::number(r).rightJustified(4, '0') + "  " + QByteArray::number(n).rightJustified(6, '0');
    b = b.leftJustified(128, ' ');
    QByteArray recs = labRec("#66", udatum);
    recs = recs.leftJustified(std::max(h, 0), ' ');
    return b + recs + QByteArray(std::max(256 - h, 0), ' ');
}

} // namespace kvtest
