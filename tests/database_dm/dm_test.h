#pragma once
// A central data module on a test database: its connection configured directly (no connection
// file), the whole product schema, a fixed program date, a settings file of its own and the
// message boxes recorded.
#include "database/data/kvMessages.h"
#include "database/dm/dm_DB.h"
#include "database/product/kvSchema.h"
#include "database/product/kvTools.h"
#include "foundation/Hvs_ini.h"
#include "database/product_db.h"
#include "platform/fb/kv_fb_statement.h"

#include <memory>

namespace kvtest {

// Records every box; questions and inputs take the prepared answers.
struct RecordedBoxes {
    QStringList shown;          // "I: text", "E: text", "Q: text"
    bool answer = true;
    QString input;
    RecordedBoxes()
    {
        auto &p = kvMessages::Presenter();
        p.Info = [this](const QString &t) { shown << QStringLiteral("I: ") + t; };
        p.Error = [this](const QString &t) { shown << QStringLiteral("E: ") + t; };
        p.YesNo = [this](const QString &t) {
            shown << QStringLiteral("Q: ") + t;
            return answer;
        };
        p.Input = [this](const QString &caption, const QString &prompt, QString &v) {
            shown << QStringLiteral("N: ") + caption + QLatin1Char('/') + prompt;
            v = input;
            return !input.isEmpty();
        };
    }
    ~RecordedBoxes() { kvMessages::Presenter() = {}; }
};

struct DmDB {
    std::unique_ptr<TdmDB> dm = std::make_unique<TdmDB>();
    DmDB(const FbDatabase &f, const QString &path, kv::TDateTime date = kProductDate)
    {
        dm->db.ConfigFile().SetOptions(cfoNotConfigFile);
        f.configure(dm->db, path);
        dm->SetSchemaFiller(kvSchema::Fill);
        dm->ProgramDate = date;
    }
    TdmDB *operator->() { return dm.get(); }
};

// A statement on the program's database in a transaction of its own, committed; DmScalar gives
// the first value of a select.
inline void DmExec(const QString &sql, const QVariantList &params = {})
{
    kv::fb::Transaction t(dmDB->db, "test", "t");
    kv::fb::Statement st(dmDB->db, t, sql);
    for (int i = 0; i < params.size(); ++i)
        st.param(i).setValue(params[i]);
    st.execute();
    t.commit();
}

inline QVariant DmScalar(const QString &sql)
{
    kv::fb::Transaction t(dmDB->db, "test", "t");
    kv::fb::Statement st(dmDB->db, t, sql);
    return st.scalar();
}

// A settings file in a folder of its own for the session and folder routines.
struct OwnSettings {
    TempDir dir;
    ThvsIniFile ini{dir.file(QStringLiteral("Korvanel.ini"))};
    OwnSettings() { kvTools::SetSettings(&ini); }
    ~OwnSettings() { kvTools::SetSettings(nullptr); }
};

} // namespace kvtest
