#pragma once
// What a window posts before it commits (OK, "Ü&bernehmen", "Speichern", a page change that
// saves): the text still open in a grid cell, then every dataset bound to the window that is in
// edit or insert state, masters before their details. A failing post raises and so stops the
// commit; the dataset keeps what was typed.
//
// The datasets bound to a window are those of its grids and field editors, and those it declares
// here: a detail that follows its master through handlers (not through MasterSource) is declared
// with its master, a scratch record that must never be stored (a "new row" form) is left out.
#include "platform/data/kv_datasource.h"

#include <functional>

class QWidget;

namespace kvui {

// Every grid under the window writes the text of its open cell editor into its field.
void CommitOpenEditors(QWidget *window);
// The detail dataset is posted after its master.
void DeclareDetail(QWidget *window, TDataSet &detail, TDataSet &master);
// The dataset is never posted by the window's commit.
void LeaveUnposted(QWidget *window, TDataSet &dataSet);
// The datasets the window's commit posts, in their order (masters first).
QList<TDataSet *> BoundDataSets(QWidget *window);
// Open cell editors first, then every bound dataset in edit or insert state is posted; a new row
// of a grid that nothing was typed into is dropped instead.
void PostPendingEdits(QWidget *window);

// Text typed into an editor is a change before it reaches its field: the window hears of it at
// the first key, so that its commit buttons are ready and "Abbrechen" asks.
void OnTyped(QWidget *window, std::function<void()> handler);
// An editor of the window (a field editor, a grid's cell editor) took a typed change.
void NotifyTyped(QWidget *editor);

} // namespace kvui
