#pragma once
// Grid helpers of the lab-value grids: the pre-sample ("V") columns, the remark column or line,
// read-only columns and the deviation indicator painted into value cells.
#include <QStringList>
#include <functional>

class QObject;
class QTabBar;
class TcxListenContainer;
class TDataSet;
class TdmProbe;
namespace kvui {
class TkvGrid;
}

namespace dm_Probe {
// Shows or hides the pre-sample columns of every value column (a V column shows only while its
// value column does); footer items tagged 1 move below the V columns and back.
void ShowVorprobeColumns(bool show, kvui::TkvGrid &grid);
// The V columns of one value column ("V<name>", for KEIME_O also "V<name>1" and "V<name>2").
void SetVorprobeColumnsVisible(kvui::TkvGrid &grid, int valueColumn, bool several, bool show);
// Columns bound to a read-only field of the table are not edited.
void DisableReadOnlyColumns(const TDataSet &table, kvui::TkvGrid &grid);
// The remark column as the line under each row (preview and not column), as a column of its
// band (column), or hidden.
void SetRemarkColumn(kvui::TkvGrid &grid, int column, bool preview, bool asColumn);
// The kind of a value column (level 2 and up); 0 for other columns.
int PWertOfColumn(const kvui::TkvGrid &grid, int column);
bool IsPWertColumn(const kvui::TkvGrid &grid, int column);
// Deviation state of a cell against its V column in the same row: -1, 0 or 1 (TdmProbe).
int DeviationCellState(const TdmProbe &probe, bool laktose, const kvui::TkvGrid &grid, int row, int column);
// Value cells of the grid get the deviation indicator (0 value below the pre-sample, 1 above);
// laktose tells what the LAKT_FFT columns show at the time of painting.
void DrawDeviationCell(kvui::TkvGrid &grid, const TdmProbe &probe, std::function<bool()> laktose);
// The editors' standard layouts of a grid: "Alle", "Inh." and "Keime" with the given fields as
// program lists of the kinds from firstKind on, then the user's stored layouts of layoutKind. No
// layout shows or offers neverOffered; every one shows alwaysShown, which is not offered either.
TcxListenContainer *StandardLayouts(QObject *owner, kvui::TkvGrid *grid, const QString &iniGroup, int firstKind,
                                    const QStringList &alle, const QStringList &inh, const QStringList &keime, int layoutKind,
                                    const QStringList &neverOffered = {}, const QStringList &alwaysShown = {});
// The multiple-sample grid's layout: one list "Alle" of every column, then the user's stored
// layouts of layoutKind.
TcxListenContainer *AllColumnsLayout(QObject *owner, kvui::TkvGrid *grid, const QString &iniGroup, int layoutKind);
// The editors' layout commands on a container of layoutKind: 0 and 3 edit the list at index and
// store it, 1 adds a stored layout, 2 deletes one (the layout tabs follow).
void EditLayout(TcxListenContainer &lc, int layoutKind, int what, int index, QTabBar *tabs);
} // namespace dm_Probe
