#pragma once
// Work on an attachment stopped from another thread.
namespace kv::fb {

class Database;

// The statement running on db (or waiting for a lock) fails with a cancel error; nothing when
// none runs or db is not connected.
void cancelOperation(Database &db);
// The client's side of db's connection closed (fb_cancel_abort): the call running on it fails at
// once, also one a cancel does not reach; the server rolls back its work. Nothing more works on
// db but closing it.
void abortOperation(Database &db);

} // namespace kv::fb
