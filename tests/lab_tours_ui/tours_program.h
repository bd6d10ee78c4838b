#pragma once
// The running program over a tour test database: the program's data module on it, a settings
// file of its own with user "ADM"; with lists, the shipped list layouts stored by the
// reorganisation. The windows' entry routines are registered by the fixture itself.
#include "database/dm/dm_DB.h"
#include "database/product/dm_Reorganisation.h"
#include "database/product/kvInitialData.h"
#include "database/product/kvSchema.h"
#include "database/product/kvTools.h"
#include "foundation/Hvs_ini.h"
#include "foundation/kvWindowMessages.h"
#include "printing/lists/dm_Liste.h"
#include "printing/modules/dm_PR_Layouts.h"

#include <QDir>
#include <gtest/gtest.h>
#include <memory>

namespace kvtest {

template <class Base>
class ProgramOn : public Base {
protected:
    explicit ProgramOn(bool withLists = false) : withLists_(withLists) {}
    void SetUp() override
    {
        KV_SET_UP_BASE(Base);
        kvTools::SetSettings(&ini_);
        ini_.WriteString(QStringLiteral("Nutzer"), QStringLiteral("Signum"), QStringLiteral("ADM"));
        Hvs_ini::IniFile().WriteString(QStringLiteral("Nutzer"), QStringLiteral("Signum"), QStringLiteral("ADM"));
        if (withLists_) {
            dm_Liste::ProgramFolder() = QDir::cleanPath(dataFile(QStringLiteral("../..")));
            dm_PR_Layouts::Install();
        }
        dm_ = std::make_unique<TdmDB>();
        dm_->db.ConfigFile().SetOptions(cfoNotConfigFile);
        this->fb_->configure(dm_->db, this->path_);
        dm_->SetSchemaFiller(kvSchema::Fill);
        dm_->ProgramDate = kProductDate;
        ASSERT_TRUE(dm_->DataModuleCreate()) << dm_->Messages.join('\n').toStdString();
        if (withLists_) {
            const auto run = kvInitialData::RunReorganisation(dm_->db, 0);
            ASSERT_TRUE(run.ok()) << run.failures.join('\n').toStdString();
        }
    }
    void TearDown() override
    {
        kvWindowMessages::UnregisterAll();
        if (withLists_) {
            dm_Liste::FreeListeModule();
            dm_Liste::Hooks() = {};
            dm_Liste::ProgramFolder().clear();
            dm_Reorganisation::Layouts() = {};
        }
        dm_.reset();
        kvTools::SetSettings(nullptr);
        Base::TearDown();
    }

    TempDir home_;
    ThvsIniFile ini_{home_.file(QStringLiteral("Korvanel.ini"))};
    std::unique_ptr<TdmDB> dm_;

private:
    bool withLists_;
};

} // namespace kvtest
