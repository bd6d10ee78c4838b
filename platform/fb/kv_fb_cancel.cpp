/*
 * Forwards a cancel or an abort to the attachment of a Database; without a handle nothing happens,
 * and the status is left unchecked, so a refused request goes unreported.
 */
#include "platform/fb/kv_fb_cancel.h"

#include "platform/fb/kv_fb_database.h"
#include "platform/fb/kv_fb_internal.h"

#include <firebird/Interface.h>
#include <ibase.h>

namespace kv::fb {

void cancelOperation(Database &db)
{
    if (!db.handle())
        return;
    detail::Status s;
    // fails when nothing runs, which is as good
    db.handle()->cancelOperation(s.get(), fb_cancel_raise);
}

void abortOperation(Database &db)
{
    if (!db.handle())
        return;
    detail::Status s;
    db.handle()->cancelOperation(s.get(), fb_cancel_abort);
}

} // namespace kv::fb
