#pragma once
// The fastest of a few runs of a piece of work, in milliseconds, for the figures a benchmark prints
// beside its baseline; the fastest run is the one least disturbed by the rest of the machine.
#include <QElapsedTimer>
#include <QtGlobal>
#include <algorithm>

namespace kvbench {

// `rows` keeps what the last run counted, so that both sides can be shown to do the same work.
inline double BestMs(qint64 (*work)(), qint64 &rows, int runs = 5)
{
    double best = 1e18;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer t;
        t.start();
        rows = work();
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
    }
    return best;
}

} // namespace kvbench
