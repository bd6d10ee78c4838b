#pragma once
// The pages each statement text fetched while a PlanRecorder lived: while it executed and
// delivered its rows, with the procedures and triggers it ran. Benchmarks see which statement
// grows with the database.
#include <QString>
#include <vector>

namespace kv::fb {

struct StatementFetches {
    QString sql;
    qint64 fetches = 0;
    int executions = 0;
};

// Of the recorder that lives, in the order first executed; empty without one.
std::vector<StatementFetches> recordedFetches();

} // namespace kv::fb
