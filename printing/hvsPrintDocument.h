#pragma once
// Rendered documents kept in the database or a file: the document's byte form compressed like
// every blob of the system. Reading refuses damaged data and unknown versions with a message.
#include "platform/report/kv_document.h"

#include <QByteArray>

namespace hvsPrintDocument {

QByteArray StoreDocument(const kv::report::Document &doc);
// Raises EhvsPrintError naming what is wrong.
kv::report::Document ReadDocument(const QByteArray &stored);

} // namespace hvsPrintDocument
