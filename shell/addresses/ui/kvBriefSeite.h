#pragma once
// The letter pages of the dairy and supplier editors ("&Warnbriefe", "&Notif.-/Infobriefe"): the
// grid of letter settings with kind, comparison, threshold, dispatch and layout shown as texts,
// the "Bearbeiten" link to the layout (WM_LST_EINZELDRUCK), and the " Versandart " group whose
// check boxes keep a bit set. Also the key texts of the S-class and takeover grids.
#include "database/dm/ui/kvLetterColumns.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QWidget;
class TDataSet;
class TDataSource;
class TkvSearchBox;
namespace kv::fb {
class Database;
class Transaction;
}
namespace kvui {
class TkvGrid;
struct TkvColumn;
}

namespace kvBriefSeite {

// Texts of the letter fields (after each open): ART as the sample-value kind (warning letters),
// EW_VWERT and VERSAND by the letter table; the key fields (the event, the comparison), the layout
// and typed text of the key cells through the choices (AddLetterChoices).
void SetupLetterFields(TDataSet &ds, bool warnLetters, kvLetterColumns::TGrid editor, TkvSearchBox *choices = nullptr);
// Stores the current row through the editor's procedure ("KVP_UPD_WBRIEF_EINST"): the leading
// parameters `head` ("1, :M, :A", their values in params), then the fields the editor's grid lets
// the user change, in the table's order and named by their fields, then :J.
void StoreLetter(kv::fb::Transaction &tr, const TDataSet &ds, bool warnLetters, kvLetterColumns::TGrid editor,
                 const QString &procedure, const QString &head, QVariantMap params);

// Texts of S-class parameter fields (kinds, values shown and typed in the kind's format; the
// comparisons and links through the choices) and of takeover kinds (kind, scan code).
void SetupSKlasseFields(TDataSet &ds, TkvSearchBox *choices = nullptr);
void SetupTakeoverFields(TDataSet &ds);

// The choices offered in the key cells (typed text is looked up as the search boxes do): the
// S-class parameters' kinds usable for S-classes and the key fields of `fields` (comparisons of
// key group 3 by their signs, links of group 4 by their words); the letters' editors by the letter
// table (kvLetterColumns::AddChoices).
// The box's items become the editors of the grid's columns (after SetColumns); the Setup
// functions bind the box to the dataset after each open.
void AddSKlasseChoices(TkvSearchBox &box, const kvui::TkvFieldTable &fields, kv::fb::Database &db, kv::fb::Transaction &tr,
                       kvui::TkvGrid *grid);
void AddLetterChoices(TkvSearchBox &box, bool warnLetters, kvLetterColumns::TGrid editor, kv::fb::Database &db,
                      kv::fb::Transaction &tr, kvui::TkvGrid *grid);

// A check box of one bit of an integer field; reload() reads the field again.
void BindBit(QCheckBox *box, TDataSet &ds, const QString &field, int bit, std::vector<std::function<void()>> &reloads);

// Whose letters a page shows (Lieferant or Molkerei): the dairy sets the comparison and value its
// suppliers get, and pushes its settings to all of them.
using TEditor = kvLetterColumns::TGrid;

struct TPage {
    kvui::TkvGrid *Grid = nullptr;
    QPushButton *Bearbeiten = nullptr;
    QPushButton *Standard = nullptr;     // "Molkereistandard" / "Laborstandard" of the letters
    QPushButton *Push = nullptr;         // the dairy's "push to all suppliers" of the letters
    QGroupBox *Versand = nullptr;
    QPushButton *VersandStandard = nullptr;
    QPushButton *VersandPush = nullptr;  // the dairy's "push to all suppliers" of the dispatch
};
// A letter page of either editor: the grid (its columns from the one table of letter columns),
// "Bearbeiten", the standard button and for a dairy its push button below the grid, and the
// " Versandart " group with a check box per bit of the settings' field dispatchField, its
// standard button and for a dairy its push button. The caller connects the standard and push
// buttons.
TPage Build(QWidget *page, TDataSource *source, bool warnLetters, TEditor editor, TDataSet &settings,
            const QString &dispatchField, std::vector<std::function<void()>> &reloads);
// Enables "Bearbeiten" by the current row.
void UpdateLink(const TPage &page, const TDataSet &ds);

} // namespace kvBriefSeite
