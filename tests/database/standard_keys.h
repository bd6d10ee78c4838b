#pragma once
// The key groups and standard keys a real database holds: written by the reorganisation that
// runs after every creation and upgrade.
#include "database/product/dm_Reorganisation.h"
#include "platform/fb/kv_fb_database.h"

namespace kvtest {

inline void writeStandardKeys(kv::fb::Database &db)
{
    TdmReorganisation reorganisation(db, 0);
    reorganisation.tr.start();
    reorganisation.WriteStandardKeys();
    reorganisation.tr.commit();
}

} // namespace kvtest
