#pragma once
// A prepared statement as the attachment keeps it, and the per-attachment cache of them.
#include "platform/fb/kv_fb_internal.h"
#include "platform/fb/kv_fb_statement.h"

#include <list>
#include <memory>
#include <vector>

namespace kv::fb {

struct Prepared {
    QString key;
    Firebird::IStatement *stmt = nullptr;
    Firebird::IMessageMetadata *inMeta = nullptr;
    Firebird::IMessageMetadata *outMeta = nullptr;
    unsigned type = 0;
    std::vector<QString> positionNames; // upper-cased name, or empty for "?"
    std::vector<ColumnInfo> columns;
    std::vector<unsigned> outOffsets, outNullOffsets;
    std::vector<unsigned> outTypes;
    unsigned outLength = 0;
    ~Prepared();
};

class StatementCache {
public:
    std::shared_ptr<Prepared> take(const QString &key);
    void give(std::shared_ptr<Prepared> p);
    void clear() { idle_.clear(); }
    int size() const { return static_cast<int>(idle_.size()); }
    void setLimit(int limit);

private:
    std::list<std::shared_ptr<Prepared>> idle_; // most recently used first
    int limit_ = 100;
};

// The statement text with named parameters replaced by "?", and the name of each position.
struct ParsedSql {
    QString sql;
    std::vector<QString> names;
    std::vector<qsizetype> marks; // where each "?" of sql stands
};
ParsedSql parseParams(const QString &sql, bool paramCheck);

} // namespace kv::fb
