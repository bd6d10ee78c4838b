#pragma once
// Row loops over a grid without flicker, the field behind an editor, enabling an editor by its
// field and radio buttons by a bit mask, the required fields of a panel's editors.
#include <QColor>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <functional>

class QButtonGroup;
class QWidget;
class TField;
class ThvsCustomListenContainer;
namespace kvui {
class TkvGrid;
}

namespace kvCxTools {
// False when NULL (v cleared) or the column is unbound.
bool GetGridValue(QVariant &v, kvui::TkvGrid *grid, const QString &column, int row);
// Calls proc for every row (dataset rows, the grid's order) or the selected ones, with the
// dataset's controls off; afterwards the focus is on the first selected row (row 0 without one).
bool ForEachRow(bool selectedOnly, kvui::TkvGrid *grid, const std::function<void(int row)> &proc);
// A data-aware editor's field (also of an editor inside a composite control); null otherwise.
TField *FieldOfControl(QWidget *control);
// The first child of the panel bound to the field is enabled or disabled with its labels.
bool EnableFieldControl(QWidget *panel, TField *field, bool enable);
// Button i of the group is enabled when the bit of its "Tag" property (mod 32) is in the mask;
// a mask of 0 with an index above 0 means the bit of the index.
void EnableRadioButtons(QButtonGroup *group, int mask, int index);
// RequiredFields of the container: the fields of the panel's direct editors named in fields.
void CollectRequiredFields(QWidget *panel, ThvsCustomListenContainer &container, const QStringList &fields);
void ColorRequiredEdits(QWidget *panel, ThvsCustomListenContainer &container, const QColor &color);
} // namespace kvCxTools

// Widens a grid's columns at run time so that header and contents fit; with rsAuto after each
// paint that found a column too narrow, and a column cannot be dragged narrower than that (band
// captions the grid keeps whole itself).
enum class TcxhvsRuntimeSize { rsNone, rsManuell, rsAuto };

class TcxGridDesignHelper : public QObject {
public:
    explicit TcxGridDesignHelper(QObject *owner = nullptr);
    kvui::TkvGrid *View() const { return view_; }
    void SetView(kvui::TkvGrid *grid);
    TcxhvsRuntimeSize RuntimeSizing() const { return sizing_; }
    void SetRuntimeSizing(TcxhvsRuntimeSize s);
    std::function<void(QObject *)> OnRuntimeSizing;
    // The widths found so far: column → needed width.
    int NeededWidth(int column) const;
    // Measures every shown column now (the sizing a paint triggers).
    void Measure();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void apply();
    kvui::TkvGrid *view_ = nullptr;
    TcxhvsRuntimeSize sizing_ = TcxhvsRuntimeSize::rsNone;
    QMap<int, int> needed_, minimum_;
    bool posted_ = false;
};
