#pragma once
// The verdict of Firebird's validation from the engine itself.
#include "platform/fb/kv_fb_services.h"

namespace kv::fb {

// The validation of an attachment that asks for it, with the engine's own error counters (what
// gfix reads its summary from): they come whole with the answer, or the attachment fails (it
// needs the database to itself). The verdict on an empty report of the service.
Services::Validation validateOnAttach(const ServiceTarget &target, const QString &database);

} // namespace kv::fb
