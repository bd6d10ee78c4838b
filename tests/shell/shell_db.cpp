/*
 * Opens the product database in a temporary folder and runs single SQL statements on it. The
 * constructor writes the connection file and then calls reopen(), which also starts later
 * sessions. exec() and scalar() each work in a transaction of their own on the module opened last.
 */
#include "shell_db.h"

#include "database/data/kvMessages.h"
#include "database/dm/ui/dm_DB_ui.h"
#include "database/product/kvSchema.h"
#include "shell/ui/kvProgram.h"

namespace shelltest {

ShellDb::ShellDb()
{
    kvProgram::EnsureConnectionFile(config, dir.path());
    reopen();
}

ShellDb::~ShellDb()
{
    db.reset();
    kvMessages::Presenter() = {};
}

void ShellDb::reopen()
{
    // The old module goes first, so the two sessions never overlap.
    db.reset();
    // the open's own boxes are not the test's business: they are kept in messages
    kvMessages::Presenter() = {};
    // File, schema filler and program date must be set before DataModuleCreate(), which does the
    // opening.
    db = std::make_unique<TdmDB>();
    db->SetConfigFile(config);
    db->SetSchemaFiller(kvSchema::Fill);
    db->ProgramDate = kv::TDateTime::encode(2026, 6, 1);
    if (!db->DataModuleCreate())
        throw kv::Exception(db->Messages.join(QLatin1Char('\n')));
    opened = db->OpenResult;
    messages = db->Messages;
    dm_DB_ui::InstallMessageBoxes();
}

void ShellDb::exec(const QString &sql)
{
    kv::fb::Transaction t(db->db, "test", "t");
    kv::fb::Statement st(db->db, t, sql);
    st.execute();
    t.commit();
}

QVariant ShellDb::scalar(const QString &sql)
{
    kv::fb::Transaction t(db->db, "test", "t");
    kv::fb::Statement st(db->db, t, sql);
    return st.scalar();
}

} // namespace shelltest
