/*
 * Describes a table as a tree of owned collections and keeps the state of one print run. Columns,
 * bands and sum rows share one base for text, width and justification, but each row of cells is
 * laid out from the left edge by its own widths, so nothing here forces their edges to line up.
 * Nested tables are not part of these collections; they are the container's child items.
 */
#pragma once
// The table print item: band and column titles, one block per record with alternating shading,
// group and total sum rows, nested tables for detail data sets, titles repeated on every page.
#include "printing/hvsPrint.h"

class ThvsPrintGridCustomColumn : public ThvsPersistent {
public:
    // In titles a "|" starts a new line.
    QString Titel;
    double Width = 2.0;
    TPrintJustify Justify = pjLeft;
    const TPropList &Props() const override;
    QString ClassName() const override { return QStringLiteral("ThvsPrintGridCustomColumn"); }
};

class ThvsPrintGridField : public ThvsPersistent {
public:
    // Resolved as a print variable; the part after "|" names the field in the table's data set.
    QString FieldName;
    TTabJustify Justify = tjNone;
    const TPropList &Props() const override;
    QString ClassName() const override { return QStringLiteral("ThvsPrintGridField"); }
};

class ThvsPrintGridFields : public TOwnedCollection<ThvsPrintGridField> {
public:
    // Keeps the fields in the order of the names: existing ones found by name (case-insensitive)
    // and moved, missing ones added, surplus ones at the end deleted.
    void AssignStrings(const QStringList &names);
    QStringList ToStrings() const;
};

class ThvsPrintGridColumn : public ThvsPrintGridCustomColumn {
public:
    // When false, empty values are left out and the fields below them move up.
    bool AlwaysPrint = true;
    ThvsPrintGridFields Fields;
    const TPropList &Props() const override;
    QString ClassName() const override { return QStringLiteral("ThvsPrintGridColumn"); }
};

class ThvsPrintGridBandColumn : public ThvsPrintGridCustomColumn {
public:
    QString ClassName() const override { return QStringLiteral("ThvsPrintGridBandColumn"); }
};

// Titel has two roles here: with crText it is the printed text, with the other types it is the
// format for the computed value.
class ThvsPrintGridSumCell : public ThvsPrintGridCustomColumn {
public:
    // Needs the form data set, "|", field; without the bar no sum is collected or found.
    QString FieldName;
    ThvsPrintColResult Typ = crText;
    const TPropList &Props() const override;
    QString ClassName() const override { return QStringLiteral("ThvsPrintGridSumCell"); }
};

class ThvsPrintGridBand : public ThvsPersistent {
public:
    TOwnedCollection<ThvsPrintGridBandColumn> Columns;
    const TPropList &Props() const override;
    QString ClassName() const override { return QStringLiteral("ThvsPrintGridBand"); }
};

class ThvsPrintGridSumRow : public ThvsPersistent {
public:
    TOwnedCollection<ThvsPrintGridSumCell> Columns;
    const TPropList &Props() const override;
    QString ClassName() const override { return QStringLiteral("ThvsPrintGridSumRow"); }
};

using ThvsPrintGridColumns = TOwnedCollection<ThvsPrintGridColumn>;
using ThvsPrintGridBands = TOwnedCollection<ThvsPrintGridBand>;
using ThvsPrintGridSumRows = TOwnedCollection<ThvsPrintGridSumRow>;

class ThvsPrintGrid : public ThvsPrintItemContainer {
public:
    explicit ThvsPrintGrid(ThvsPrintItem *owner) : ThvsPrintItemContainer(owner) {}
    QString AlternativeText;
    // Starts a new page before each further record and leaves out the rules above sum rows and at
    // the end of the table.
    bool EinSatzProSeite = false;
    ThvsPrintGridBands Bands;
    ThvsPrintGridColumns Columns;
    ThvsPrintGridSumRows DetailSum;
    ThvsPrintGridSumRows Sum;
    QString GroupBy, OrderBy;
    bool PrintTitel = true;
    int Shadow = 10;
    bool Ascending = true;
    bool OrderByAscending = true;

    const TPropList &Props() const override;
    QString ClassName() const override { return QStringLiteral("ThvsPrintGrid"); }
    const QString &Table() const { return table_; }
    // Another name clears columns, bands and the group field; loading sets the name only.
    void SetTable(const QString &name, bool loading = false);
    // Values outside 0 to 79 are ignored, not clamped: 80 leaves the default 10 in place.
    void SetShadow(int value) { if (value >= 0 && value <= 79) Shadow = value; }

    TDataSet *GetDataSet() const override;
    void CalcRight() override;
    bool IsPrintable(Writer &w) override;
    bool Print(Writer &w, double x, double y, double available) override;
    int ItemKind() const override { return 3; }
    int AcceptedKinds() const override { return 8; }

private:
    int MaxFields() const;
    double ColumnsWidth() const;
    void Rule(Writer &w, int value);
    void PrintTitles(Writer &w, bool continuation);
    void SetColumnTabs(Writer &w);
    void PrintRecord(Writer &w);
    void PrintNested(Writer &w);
    bool CheckPageBreak(Writer &w, bool mayForce);
    void PrintSumRows(Writer &w, bool detail);
    void EndTable(Writer &w);

    QString table_;
    // Not owned. Looked up again in IsPrintable, and null when the table name has no entry.
    ThvsPrintDataSetItem *entry_ = nullptr;
    bool altText_ = false;
    // Shading of the next record, either 0 or Shadow.
    int shade_ = 0;
};
