#pragma once
// The import windows' tests: a fresh embedded product database whose laboratory scans every kind
// with a default code and takes over fat, protein and cells, a settings file of its own, and the
// folders the files come from and are archived to.
#include "database/data/kvMessages.h"
#include "database/product/kvConstPWert.h"
#include "database/product/kvTools.h"
#include "database/product_db.h"
#include "foundation/Hvs_ini.h"
#include "support/kv_test.h"

#include <QDate>
#include <QDir>
#include <gtest/gtest.h>
#include <memory>

namespace kvtest {

class ImportFrames : public ::testing::Test {
protected:
    void SetUp() override
    {
        fb_ = std::make_unique<FbDatabase>(FbMode::Embedded);
        p_ = std::make_unique<ProductDb>(*fb_, freshProductDatabase(*fb_, QStringLiteral("frames")));
        ASSERT_EQ(p_->open(), iboNone);
        ini_ = std::make_unique<ThvsIniFile>(tmp_.file(QStringLiteral("settings.ini")));
        kvTools::SetSettings(ini_.get());
        QDir().mkpath(folder());
        for (int k = 1; k <= kvConstPWert::KindCount; ++k)
            if (kvConstPWert::Kinds[k - 1].Scan > 0 && kvConstPWert::DefaultScanCode(k) > 0)
                p_->exec(QStringLiteral("update or insert into KV_SCHL_PWERT(ID,NAME,SCAN,SCANCODE,AKTIV,JOB) values(%1,'K%1',1,%2,1,0) matching(ID)")
                             .arg(k).arg(kvConstPWert::DefaultScanCode(k)));
        // the laboratory takes over fat, protein and cells: without kinds an analyser file is refused
        p_->exec(QStringLiteral("insert into KV_PUEBERN(ID,ADRESSE,JOB) values(9001,1,0)"));
        for (int k : {1, 2, 5})
            p_->exec(QStringLiteral("insert into KV_PUEBERN_ART(ID,PUEBERN,ART,AKTIV,JOB) values(%1,9001,%2,1,0)").arg(9100 + k).arg(k));
        saved_ = kvMessages::Presenter();
    }
    void TearDown() override
    {
        kvMessages::Presenter() = saved_;
        kvTools::SetSettings(nullptr);
        p_.reset();
        fb_.reset();
    }
    QString folder() const { return tmp_.file(QStringLiteral("daten")); }
    QString archive() const { return tmp_.file(QStringLiteral("archiv")); }
    // today's folder of the kind below the archive, as a person reads it
    QString archiveDay(const QString &kind) const
    {
        return QDir::toNativeSeparators(QDir(archive()).filePath(kind + QLatin1Char('/') + QDate::currentDate().toString(QStringLiteral("yyyy_MM_dd"))));
    }

    TempDir tmp_;
    std::unique_ptr<FbDatabase> fb_;
    std::unique_ptr<ProductDb> p_;
    std::unique_ptr<ThvsIniFile> ini_;
    kvMessages::TPresenter saved_;
};

} // namespace kvtest
