#include "platform/ui/kv_pendingedits.h"

#include "platform/ui/kv_dbedits.h"
#include "platform/ui/kv_grid.h"

#include <QHash>
#include <QObject>
#include <QWidget>
#include <algorithm>

namespace kvui {

namespace {

// The window's declarations, kept in a child object so that they live and die with it.
class TDeclarations : public QObject {
public:
    using QObject::QObject;
    QList<QPair<TDataSet *, TDataSet *>> Details; // detail, master
    QList<TDataSet *> Unposted;
    std::function<void()> Typed;
};

TDeclarations *declarations(QWidget *window, bool create)
{
    static const QString name = QStringLiteral("kvPendingEditDeclarations");
    auto *d = window->findChild<TDeclarations *>(name, Qt::FindDirectChildrenOnly);
    if (!d && create) {
        d = new TDeclarations(window);
        d->setObjectName(name);
    }
    return d;
}

} // namespace

void CommitOpenEditors(QWidget *window)
{
    for (TkvGrid *grid : window->findChildren<TkvGrid *>())
        grid->CommitEditor();
}

void DeclareDetail(QWidget *window, TDataSet &detail, TDataSet &master)
{
    declarations(window, true)->Details.append(qMakePair(&detail, &master));
}

void LeaveUnposted(QWidget *window, TDataSet &dataSet)
{
    declarations(window, true)->Unposted.append(&dataSet);
}

QList<TDataSet *> BoundDataSets(QWidget *window)
{
    const TDeclarations *decl = declarations(window, false);
    QList<TDataSet *> out;
    auto add = [&](TDataSource *source) {
        TDataSet *ds = source ? source->DataSet() : nullptr;
        if (ds && !out.contains(ds) && !(decl && decl->Unposted.contains(ds)))
            out << ds;
    };
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (auto *grid = qobject_cast<TkvGrid *>(w))
            add(grid->DataSource());
        else if (auto *editor = dynamic_cast<TkvDataAware *>(w))
            add(editor->DataSource());
    }
    QHash<TDataSet *, TDataSet *> masterOf;
    if (decl)
        for (const auto &[detail, master] : decl->Details) {
            masterOf.insert(detail, master);
            for (TDataSet *ds : {master, detail})
                if (!out.contains(ds) && !decl->Unposted.contains(ds))
                    out << ds;
        }
    // the depth below the outermost master; a cycle ends at the guard
    auto depth = [&](TDataSet *ds) {
        int d = 0;
        for (int guard = 0; guard < 16; ++guard) {
            TDataSet *master = masterOf.value(ds);
            if (!master && ds->MasterSource())
                master = ds->MasterSource()->DataSet();
            if (!master)
                break;
            ds = master;
            ++d;
        }
        return d;
    };
    std::stable_sort(out.begin(), out.end(), [&](TDataSet *a, TDataSet *b) { return depth(a) < depth(b); });
    return out;
}

void PostPendingEdits(QWidget *window)
{
    CommitOpenEditors(window);
    const QList<TDataSet *> sets = BoundDataSets(window);
    // A grid row nothing was typed into (the one Enter opens after the last, a "Neu" left empty)
    // goes as it goes when the cursor leaves it: dropped, not posted and refused. A record that
    // field editors show is posted as ever.
    QList<TDataSet *> inGrids, inEditors;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        TDataSource *source = nullptr;
        if (auto *grid = qobject_cast<TkvGrid *>(w))
            source = grid->DataSource();
        else if (auto *editor = dynamic_cast<TkvDataAware *>(w))
            source = editor->DataSource();
        if (TDataSet *ds = source ? source->DataSet() : nullptr)
            (qobject_cast<TkvGrid *>(w) ? inGrids : inEditors) << ds;
    }
    for (TDataSet *ds : sets)
        if (ds->Active() && ds->State() == dsInsert && !ds->Modified() && inGrids.contains(ds) && !inEditors.contains(ds))
            ds->Cancel();
    // a post may put another dataset into edit (a master's after-post edits its detail): a few
    // rounds until nothing is pending
    for (int round = 0; round < 4; ++round) {
        bool posted = false;
        for (TDataSet *ds : sets)
            if (ds->Active() && IsEditState(ds->State())) {
                ds->Post();
                posted = true;
            }
        if (!posted)
            break;
    }
}

void OnTyped(QWidget *window, std::function<void()> handler)
{
    declarations(window, true)->Typed = std::move(handler);
}

void NotifyTyped(QWidget *editor)
{
    // the nearest window up the parents that listens
    for (QWidget *w = editor; w; w = w->parentWidget())
        if (const TDeclarations *d = declarations(w, false); d && d->Typed) {
            d->Typed();
            return;
        }
}

} // namespace kvui
