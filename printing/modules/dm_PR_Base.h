#pragma once
// The road every print module takes: the entry routine creates the module, prepares one layout
// (list, layout from the list, variables, empty check), opens the layout's data sets in entry
// order with each detail following its master, and hands the layout to the output router.
// The module lives for this one print.
#include "database/data/hvsFIBQuery.h"
#include "platform/data/kv_datasource.h"
#include "platform/fb/kv_fb_transaction.h"
#include "printing/hvsPrint.h"
#include "printing/lists/dm_Liste.h"

#include <functional>
#include <memory>
#include <vector>

class TkvSearchBox;

class TdmPR_Base {
public:
    TdmPR_Base();
    virtual ~TdmPR_Base();
    TdmPR_Base(const TdmPR_Base &) = delete;
    TdmPR_Base &operator=(const TdmPR_Base &) = delete;

    kv::fb::Transaction tr;

    // Generic part of the preparation: layout, empty check, design switch, output and dispatch.
    void PrepareCommon(const TPrParameter &param, ThvsPrint &layout, TDataSet *emptyCheck);
    // Only when the list changes: key, kind, sender line, list variables, the list's layout.
    void SetListe(int listeID);
    // Opens the entries' data sets in order and routes the layout.
    bool DoPrint();
    // Every query of the module runs in tr (default) or in the caller's transaction.
    void SetDataModuleTransaction(kv::fb::Transaction *transaction);
    // Removes the first entry of the data set.
    void RemoveDataSet(TDataSet *dataSet);
    // Forgets the prepared layout, list and output, as a new module has them; the queries and
    // their transaction stay.
    void ResetState();

    int Liste() const { return liste_; }
    int ListKey() const { return listKey_; }
    int ListKind() const { return listKind_; }
    ThvsPrint *Layout() const { return layout_; }
    kv::fb::Transaction &Trans() { return *active_; }
    int QueryInt(const QString &sql, const hvs_FIBTools::TParamValues &params = {});

protected:
    ThvsFIBQuery &NewQuery(const QString &name, const QString &sql = {});
    // A calculated field of a query made by NewQuery: added after the select's own fields at
    // every open; the query's OnCalcFields fills it.
    void AddCalculatedField(ThvsFIBQuery &query, const QString &name, TFieldType type, int size = 0);
    TDataSource &SourceOf(TDataSet &dataSet);
    static ThvsPrintDataSetItem *AddEntry(ThvsPrint &layout, const QString &description, TDataSet &dataSet,
                                          TDataSet *master = nullptr, bool single = false, const QStringList &hidden = {});
    // Grid titles, layout stored after the editor.
    void BindLayoutEvents(ThvsPrint &layout);
    // Key fields printed as their texts: after every open each field of the names given ("*_BKZ":
    // any name ending so) gets the search the key table (kvFieldKeys) declares for its name.
    void BindKeyTexts(TDataSet &dataSet, const QStringList &fields);
    // Binds them now (a data set whose after-open handler is set later calls this itself).
    void AssignKeyTexts(TDataSet &dataSet);

    ThvsPrint *layout_ = nullptr;
    TDataSet *emptyCheck_ = nullptr;
    quint8 ausgabe_ = 0;
    TDavidParameter david_;
    int liste_ = 0;
    int listKey_ = 0;
    int listKind_ = 0;

private:
    std::vector<std::unique_ptr<ThvsFIBQuery>> queries_;
    std::vector<std::unique_ptr<TDataSource>> sources_;
    struct KeyTextBox;
    std::vector<std::unique_ptr<KeyTextBox>> keyTexts_;
    kv::fb::Transaction *active_;
};

namespace dm_PR_Base {
// Display formats by field name and type (dates, times, quantities, contents, freezing point).
void ApplyStandardFormats(TDataSet &dataSet);
// The rating positions' texts: the kind of row ("Monatswerte", ...) and the means in place of the date.
void RatingPositionTexts(TDataSet &dataSet);
// The mean of an integer column as a rounded whole number (halves to even).
void IntegerMeanSum(TField *field, ThvsPrintColResult kind, const QVariant &sum, int count, QString &text);
// The key fields of the values: their marks and reasons, the inhibitor and the previous sample's.
const QStringList &ValueKeyFields();
} // namespace dm_PR_Base
