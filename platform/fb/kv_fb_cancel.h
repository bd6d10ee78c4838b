#pragma once
// Work on an attachment stopped from another thread.
namespace kv::fb {

class Database;

// The statement running on db (or waiting for a lock) fails with a cancel error; nothing when
// none runs or db is not connected.
void cancelOperation(Database &db);

} // namespace kv::fb
