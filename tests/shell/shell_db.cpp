#include "shell_db.h"

#include "shell/ui/kvProgram.h"

namespace shelltest {

ShellDb::ShellDb()
{
    kvProgram::EnsureConnectionFile(config, dir.path());
    reopen();
    kvShellDB::Install(db.get());
}

ShellDb::~ShellDb()
{
    kvShellDB::Install(nullptr);
}

void ShellDb::reopen()
{
    kvShellDB::Install(nullptr);
    db.reset();
    db = std::make_unique<TkvShellDBFirebird>(config);
    opened = db->OpenDatabase(kv::TDateTime::encode(2026, 6, 1));
    kvShellDB::Install(db.get());
}

void ShellDb::exec(const QString &sql)
{
    kv::fb::Transaction t(db->Database());
    kv::fb::Statement st(db->Database(), t, sql);
    st.execute();
    t.commit();
}

QVariant ShellDb::scalar(const QString &sql)
{
    kv::fb::Transaction t(db->Database());
    kv::fb::Statement st(db->Database(), t, sql);
    return st.scalar();
}

} // namespace shelltest
