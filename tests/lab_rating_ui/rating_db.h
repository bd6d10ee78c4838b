#pragma once
// A fresh product database per test behind the central data module, embedded and on the server,
// with the rating's settings (cell and germ means of three months) and the rating windows' entry
// routines registered; memberships of dairy 77, with a stop when asked for.
#include "database/dm/dm_DB.h"
#include "database/standard_keys.h"
#include "database_dm/dm_test.h"
#include "foundation/Hvs_ini.h"
#include "foundation/kvWindowMessages.h"
#include "lab/rating/ui/kvRatingEntries.h"

#include <QDate>
#include <gtest/gtest.h>
#include <memory>

namespace ratingtest {

using kvtest::FbMode;

class RatingDb : public ::testing::TestWithParam<FbMode> {
protected:
    void SetUp() override
    {
        if (GetParam() == FbMode::Server) {
            KV_REQUIRE_SERVER_OR_SKIP();
        }
        fb_ = std::make_unique<kvtest::FbDatabase>(GetParam());
        path_ = kvtest::freshProductDatabase(*fb_, QStringLiteral("fproben"));
        settings_.ini.WriteString(QStringLiteral("Nutzer"), QStringLiteral("Signum"), QStringLiteral("ADM"));
        Hvs_ini::IniFile().WriteString(QStringLiteral("Nutzer"), QStringLiteral("Signum"), QStringLiteral("ADM"));
        dm_ = std::make_unique<kvtest::DmDB>(*fb_, path_);
        ASSERT_TRUE((*dm_)->DataModuleCreate()) << recorded_.shown.join('\n').toStdString();
        // the key texts the windows show come from the database, as in every real one
        kvtest::writeStandardKeys((*dm_)->db);
        kvRatingEntries::RegisterEntries();
        // the rating's settings: cell and germ means of three months
        exec(QStringLiteral("update KV_ADRESSE set LAND=9 where ID=1"));
        exec(QStringLiteral("insert into KV_BLAND(ID,LAND,MW_NACH_SPERRE,JOB) values(900,9,0,0)"));
        exec(QStringLiteral("insert into KV_BLAND_MW(ID,BLAND,ART,MW,ANZ_PROBEN,ANZ_MON,BESSERSTELLUNG,JOB) values(901,900,5,2,0,3,0,0)"));
        exec(QStringLiteral("insert into KV_BLAND_MW(ID,BLAND,ART,MW,ANZ_PROBEN,ANZ_MON,BESSERSTELLUNG,JOB) values(902,900,6,2,0,3,0,0)"));
        exec(QStringLiteral("update KV_LABOR set ZZ_NOTI=400, KZ_NOTI=100 where ID=1"));
    }
    void TearDown() override
    {
        kvWindowMessages::UnregisterAll();
        dm_.reset();
        fb_.reset();
    }
    void exec(const QString &sql) { kvtest::DmExec(sql); }
    QVariant scalar(const QString &sql) { return kvtest::DmScalar(sql); }
    // A membership of dairy 77; with a stop of the rating month February 2017 from `sperre` when
    // valid, its levels nzz/nkz, kinds (bits 1 << 5 cells, 1 << 6 germs).
    int member(int nr, const QDate &sperre = {}, int nzz = 12, int nkz = 1, int part = 32)
    {
        if (scalar(QStringLiteral("select count(*) from KV_MOLKEREI where ID=3077")).toInt() == 0) {
            exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,NAME1,ORT,JOB) values(3077,'Molkerei 77','Meierei Nord','Husum',0)"));
            exec(QStringLiteral("insert into KV_MOLKEREI(ID,NUMMER,AKTIV,ANMELDUNG,JOB) values(3077,77,1,'2010-01-01',0)"));
        }
        const int l = 4000 + nr, lm = 5000 + nr;
        exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,NAME1,STRASSE,PLZ,ORT,JOB) values(%1,'Hof %2','Hof Ahrens %2','Dorfstr. 4','25821','Bredstedt',0)").arg(l).arg(nr));
        exec(QStringLiteral("insert into KV_LIEFERANT(ID,ANMELDUNG,MOLKEREI,JOB) values(%1,'2010-01-01',3077,0)").arg(l));
        exec(QStringLiteral("insert into KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,ANMELDUNG,AKTIV,JOB) values(%1,3077,%2,%3,'2010-01-01',1,0)")
                 .arg(lm).arg(l).arg(100 + nr));
        if (sperre.isValid()) {
            exec(QStringLiteral("insert into KV_BEWERTUNG(ID,BDATUM,LIEF_MOLK,N_ZZ,N_KZ,BEW_STATUS,JOB) values(%1,'2017-02-01',%2,%3,%4,2,0)")
                     .arg(7000 + nr).arg(lm).arg(nzz).arg(nkz));
            exec(QStringLiteral("insert into KV_LIEF_SPERRE(ID,LIEF_MOLK,BEW_MONAT,PART,SPERRE,JOB) values(%1,%2,'2017-02-01',%3,'%4',0)")
                     .arg(6000 + nr).arg(lm).arg(part).arg(sperre.toString(Qt::ISODate)));
        }
        return lm;
    }

    std::unique_ptr<kvtest::FbDatabase> fb_;
    QString path_;
    kvtest::OwnSettings settings_;
    kvtest::RecordedBoxes recorded_;
    std::unique_ptr<kvtest::DmDB> dm_;
};

} // namespace ratingtest
