/*
 * Declares a tree of print items and the layout object on top of it. Containers own the items
 * below them through unique_ptr, while an item reaches upwards by a plain owner pointer, and the
 * page and papers point straight back to their ThvsPrint. Rendering passes one Writer down the
 * tree; what items must share meanwhile, such as page and content bounds, the last font and pen
 * and the page total, lives in ThvsPrint. Data set entries are walked with First and then Next,
 * and hold the sums for the current group, the previous group and the whole run.
 */
#pragma once
// The report layout: a page with head, content and foot lists of print items, two paper
// templates, the data sets and variables it prints from; its stream (binary and text form) and
// its rendering onto the document writer.
#include "printing/hvsPrintProps.h"
#include "platform/core/kv_error.h"
#include "platform/data/kv_dataset.h"
#include "platform/report/kv_writer.h"

#include <QByteArray>
#include <QStringList>
#include <memory>
#include <vector>

using kv::report::Writer;

class ThvsPrint;
class ThvsPrintItem;
class ThvsPrintItemContainer;
class ThvsPrintDataSetItem;

// A layout that cannot be read or rendered.
class EhvsPrintError : public kv::Exception {
public:
    using kv::Exception::Exception;
};

// The meaning depends on the list an item stands in. The property editor words pvFirstLast as
// "first page only" in a list of kind 1 and "last page only" in kind 3, and pvSequence as "from
// page 2" and "not the last page".
enum ThvsPrintVisible { pvAlways, pvFirstLast, pvSequence, pvNever };
// The numeric order matters: the editor offers these as a plain choice list in which the index is
// the value, so 0 must stay centred, 1 left, 2 right and 3 block.
enum TPrintJustify { pjCenter, pjLeft, pjRight, pjBlock };
// The first four values match TPrintJustify number for number; tjNone (4) has no counterpart
// there.
enum TTabJustify { tjCenter, tjLeft, tjRight, tjBlock, tjNone };
// The editor's choice list uses the index as the value here too, so pfA4 has to remain 2 unless
// the list is reordered with it.
enum TPaperFormat { pfCustom, pfA5, pfA4, pfA3 };
enum TPrinterOrientation { poPortrait, poLandscape };
enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
// Single bits that are combined in ThvsPrintFont::Style, which is an int for that reason: bold and
// underlined is 1 | 4 = 5.
enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
enum ThvsPrintColResult { crText, ctValueGroupBy, crCount, crCountNotNull, crSum, crAverage, crMin, crMax, crUser1 };

namespace hvsPrint {
const QStringList &VisibleNames();
const QStringList &JustifyNames();
const QStringList &TabJustifyNames();
const QStringList &ColResultNames();
// Colour identifiers (clBlack ... clWhite, clMoneyGreen, clSkyBlue, clCream, clMedGray, clNone,
// clDefault and the system colours).
bool ColorToIdent(int color, QString &ident);
bool IdentToColor(const QString &ident, int &color);
QString ColorText(int color); // the German name, else "#" and the number
}

// Font values belonging to one item. The back pointer to the item is not part of the value, so
// copying and comparing go through Assign and SameAs, which leave it out.
class ThvsPrintFont : public ThvsPersistent {
public:
    explicit ThvsPrintFont(ThvsPrintItem *owner);
    int Color = 0;
    QString Name = QStringLiteral("Arial");
    int Size = 10;
    int Style = 0;
    const TPropList &Props() const override;
    QString ClassName() const override { return QStringLiteral("ThvsPrintFont"); }
    const ThvsPrintFont *ParentFont() const;
    // Copies the four values and keeps owner_. The built-in assignment operator would also take
    // over the other font's owner pointer.
    void Assign(const ThvsPrintFont &f) { Color = f.Color; Name = f.Name; Size = f.Size; Style = f.Style; }
    // The name is compared exactly, so "Arial" and "arial" count as different fonts. A new font
    // property has to be added here and in Assign, or a change to it goes unnoticed.
    bool SameAs(const ThvsPrintFont &f) const { return Color == f.Color && Name == f.Name && Size == f.Size && Style == f.Style; }
    void Apply(Writer &w) const;
    QString ToString() const;
private:
    // Not owned; it is the item that contains this font.
    ThvsPrintItem *owner_;
};

class ThvsPrintPen : public ThvsPersistent {
public:
    explicit ThvsPrintPen(ThvsPrintItem *owner) : owner_(owner) {}
    int Color = 0;
    int Size = 1;
    TPenStyle Style = psSolid;
    const TPropList &Props() const override;
    QString ClassName() const override { return QStringLiteral("ThvsPrintPen"); }
    // Like the font's Assign, this keeps owner_ and takes only the drawing values.
    void Assign(const ThvsPrintPen &p) { Color = p.Color; Size = p.Size; Style = p.Style; }
    void Apply(Writer &w) const;
    QString ToString() const;
private:
    ThvsPrintItem *owner_;
};

// ---- items ----------------------------------------------------------------------------------------

class ThvsPrintItem : public ThvsPersistent {
public:
    explicit ThvsPrintItem(ThvsPrintItem *owner) : owner_(owner) {}
    ThvsPrintVisible Visible = pvAlways;
    QString Description;
    // The designed position and size, as opposed to the Pr values below. A Width of 0 can mean
    // "not fixed": AvailableWidth in the editor tools then works out the room left on the page.
    double Left = 0, Top = 0, Height = 0, Width = 0;
    // computed while printing
    double PrLeft = 0, PrTop = 0, PrRight = 0, PrBottom = 0;
    bool Printed = false;

    const TPropList &Props() const override;
    ThvsPrintItem *Owner() const { return owner_; }
    // Changes only the upward pointer. The container's unique_ptr is what keeps the item alive, so
    // when an item moves, both sides have to change together.
    void SetOwner(ThvsPrintItem *owner) { owner_ = owner; }
    ThvsPrintItemContainer *Container() const;

    virtual TDataSet *GetDataSet() const;
    virtual void CalcRight();
    void CalcBottom();
    // Virtual because the top of the tree has no owner to ask: the page and the papers override it
    // and answer from their own pointer.
    virtual ThvsPrint *GetPrint() const;
    virtual bool InContent() const;
    void ApplyFontPen(Writer &w);
    virtual bool Print(Writer &w, double x, double y, double available);
    virtual bool IsPrintable(Writer &w);
    bool PrintVisible(Writer &w);
    virtual int ItemKind() const { return 1; }
    virtual int AcceptedKinds() const { return 0; }
    int ListKind() const;
    void DrawDesignFrame(Writer &w, int color);
    void NewPageAndApply(Writer &w);
    // Null for an item without a font; callers can ask any item without casting. The same goes for
    // PenObj, and the subclasses that have a font or pen return the address of their member.
    virtual ThvsPrintFont *FontObj() { return nullptr; }
    virtual ThvsPrintPen *PenObj() { return nullptr; }
    // Copies Visible only, as between items of different classes.
    virtual void Assign(const ThvsPrintItem &src) { Visible = src.Visible; }
    void ClearPrinted();
private:
    ThvsPrintItem *owner_;
};

// An item with a pen. The pen points back at the item holding it, so a memberwise copy of the item
// would carry a pen that still names the source as its owner.
class ThvsPrintItemPen : public ThvsPrintItem {
public:
    // Passing "this" is fine at this point because the pen only stores the pointer and calls
    // nothing on the unfinished item.
    explicit ThvsPrintItemPen(ThvsPrintItem *owner) : ThvsPrintItem(owner), Pen(this) {}
    ThvsPrintPen Pen;
    ThvsPrintPen *PenObj() override { return &Pen; }
};

// Derives from the pen item, so whatever has a font also has a pen, and PenObj is never null where
// FontObj is set.
class ThvsPrintItemFont : public ThvsPrintItemPen {
public:
    explicit ThvsPrintItemFont(ThvsPrintItem *owner);
    ThvsPrintFont Font;
    ThvsPrintFont *FontObj() override { return &Font; }
};

// Sole owner of its children. Since the children are held by unique_ptr, a container cannot be
// copied.
class ThvsPrintItemContainer : public ThvsPrintItemFont {
public:
    explicit ThvsPrintItemContainer(ThvsPrintItem *owner) : ThvsPrintItemFont(owner) {}
    const TPropList &Props() const override;
    int Count() const { return int(children_.size()); }
    // Raises std::out_of_range for a bad index; a negative one becomes a huge size_t and is caught
    // as well. The pointer remains the container's property and must not be deleted.
    ThvsPrintItem *Items(int index) const { return children_.at(size_t(index)).get(); }
    // Destroys the children, so pointers obtained earlier from Items or kept as the layout's
    // selected item must not be used afterwards.
    void Clear() { children_.clear(); }
    void Remove(ThvsPrintItem *item);
    ThvsPrintItem *Add(std::unique_ptr<ThvsPrintItem> item, int index = -1);
    // Hands the item over to the caller through the returned unique_ptr, which is what allows it
    // to be put into another container instead of being destroyed. Dropping the result deletes the
    // item.
    std::unique_ptr<ThvsPrintItem> Take(ThvsPrintItem *item);
    int IndexOf(const ThvsPrintItem *item) const;
    void PrintChildren(Writer &w);
    int AcceptedKinds() const override { return 2; }
    void ClearPrintedAll();
private:
    std::vector<std::unique_ptr<ThvsPrintItem>> children_;
};

// A list whose kind is fixed at construction. The content passes 2; the editor treats kind 1 as
// the head and kind 3 as the foot when it words the choices for an item.
class ThvsPrintList : public ThvsPrintItemContainer {
public:
    ThvsPrintList(ThvsPrintItem *owner, int kind) : ThvsPrintItemContainer(owner), kind_(kind) {}
    int Kind() const { return kind_; }
    int ItemKind() const override { return 0; }
private:
    int kind_;
};

class ThvsPrintHeadFoot : public ThvsPrintList {
public:
    // Height is a member of a base class and cannot stand in the initializer list, so it is set in
    // the body, replacing the base default of 0.
    ThvsPrintHeadFoot(ThvsPrintItem *owner, int kind) : ThvsPrintList(owner, kind) { Height = 1.0; Height2 = 1.0; }
    // A second height for the special page: the editor labels it as the height on the first page
    // for kind 1 and on the last page for the other kind.
    double Height2 = 1.0;
    const TPropList &Props() const override;
    QString ClassName() const override { return QStringLiteral("ThvsPrintHeadFoot"); }
    void PrintSection(Writer &w);
};

class ThvsPrintContent : public ThvsPrintList {
public:
    explicit ThvsPrintContent(ThvsPrintItem *owner) : ThvsPrintList(owner, 2) {}
    const TPropList &Props() const override;
    QString ClassName() const override { return QStringLiteral("ThvsPrintContent"); }
    bool InContent() const override { return true; }
    int AcceptedKinds() const override { return 14; }
    void PrintContentList(Writer &w);
};

// The root of the printed tree. Head, Foot and Content are plain members, so they live exactly as
// long as the page and are never put into a child vector.
class ThvsPrintPage : public ThvsPrintItemFont {
public:
    explicit ThvsPrintPage(ThvsPrint *print);
    ThvsPrintHeadFoot Head;
    ThvsPrintHeadFoot Foot;
    ThvsPrintContent Content;
    double MarginLeft = 0, MarginRight = 0, MarginTop = 0, MarginBottom = 0;
    TPrinterOrientation Orientation = poPortrait;
    const TPropList &Props() const override;
    QString ClassName() const override { return QStringLiteral("ThvsPrintPage"); }
    ThvsPrint *GetPrint() const override { return print_; }
    bool InContent() const override { return false; }
    int ItemKind() const override { return 0; }
    // The page keeps no format field, only its size, margins and orientation. A size that fits
    // none of the named formats has pfCustom to stand for it.
    TPaperFormat PaperFormat() const;
    void SetPaperFormat(TPaperFormat f);
    // Sets the flag alone; Width and Height are not swapped. Code that needs the extent across a
    // landscape page must read Height, as AvailableWidth in the editor tools does.
    void SetOrientation(TPrinterOrientation o) { Orientation = o; }
    // What a stream without page properties stands for.
    void ResetToUnwritten();
private:
    ThvsPrint *print_;
};

class ThvsPrintPaper : public ThvsPrintItemContainer {
public:
    // A paper has no owner item, hence the nullptr; GetPrint therefore relies on print_ and not on
    // the chain of owners.
    explicit ThvsPrintPaper(ThvsPrint *print) : ThvsPrintItemContainer(nullptr), print_(print) { Height = 2.0; }
    const TPropList &Props() const override;
    QString ClassName() const override { return QStringLiteral("ThvsPrintPaper"); }
    ThvsPrint *GetPrint() const override { return print_; }
    bool InContent() const override { return false; }
    bool IsPrintable(Writer &w) override;
    void PrintTemplate(Writer &w);
private:
    ThvsPrint *print_;
};

// ---- data sets, sums, variables -------------------------------------------------------------------

struct ThvsPrintDatasetRec {
    int Count = 0;
    QString Text;
    QVariant Value;
};

// Running figures for one field. Field and Print are borrowed pointers, so the data set must
// outlive the entry.
class ThvsPrintFieldSumm {
public:
    ThvsPrintFieldSumm(ThvsPrint *print, bool detailSum, TField *field) : Print(print), DetailSum(detailSum), Field(field) {}
    ThvsPrint *Print;
    bool DetailSum;
    TField *Field;
    // These start as invalid variants, which keeps "nothing added yet" apart from a real value of
    // zero.
    QVariant Min, Max, Sum;
    QString MinText, MaxText;
    int Count = 0;        // summed values
    int CountNotNull = 0;
    QString DisplayFormat;
    bool HasFormat = false;
    bool dateSum_ = false;   // the values were dates
    void Add();
    QString SumText() const;
    QString AverageText() const;
};

// One row of a sorted walk: the bookmark leads back to the record, and the two values are its
// keys. The directions are stored with each row, so two rows can be compared without further
// context.
struct TDBSortItem {
    int Id = 0;
    TBookmark Bookmark = 0;
    QVariant GroupValue;
    bool GroupAscending = true;
    QVariant OrderValue;
    bool OrderAscending = true;
};

class ThvsPrintDataSetItem {
public:
    explicit ThvsPrintDataSetItem(ThvsPrint *print) : print_(print) {}
    QString Description;
    // Borrowed, as is the master: this class has no destructor that frees them. It is null until a
    // data set has been assigned, so callers test it first.
    TDataSet *DataSet() const { return dataSet_; }
    TDataSet *MasterDataSet() const { return master_; }
    void SetDataSet(TDataSet *ds);
    void SetMasterDataSet(TDataSet *ds);
    bool OnlyOneRecord = false;
    QStringList DisableFields;
    bool DisableControls = true;

    // iteration
    int RecordCounter = 0;
    TBookmark SavedBookmark = 0;
    bool GroupChanged = false;
    // The end of a group shows only when a record of the next group is already current, so the
    // values of the finished group are kept separately from those of the new one.
    ThvsPrintDatasetRec CurrentGroup, PreviousGroup;
    // sumFields: the "data set|field" names whose sums are read; null: every field is summed.
    bool First(const QString &groupBy = {}, bool groupAscending = true, bool orderAscending = true, const QString &orderBy = {},
               const QStringList *sumFields = nullptr);
    bool Next();
    QString FieldValueText(const QString &fieldName) const;
    const ThvsPrintFieldSumm *GroupSum(TDataSet *ds, const QString &fieldName) const;
    const ThvsPrintFieldSumm *TotalSum(TDataSet *ds, const QString &fieldName) const;
    void ListFields(QStringList &list) const;
    QString DisplayName() const { return Description; }
private:
    using SumList = std::vector<ThvsPrintFieldSumm>;
    void ResetSums(SumList &list, bool detail);
    static void AddRecord(SumList &list);
    int Limit() const;
    ThvsPrint *print_;
    TDataSet *dataSet_ = nullptr;
    TDataSet *master_ = nullptr;
    std::vector<TDBSortItem> sortList_;
    bool sorted_ = false;
    TField *groupField_ = nullptr;
    SumList current_, previous_, total_;
    // Needed next to sumFields_ because an empty list alone could not tell "sum every field" from
    // "sum none".
    bool sumAll_ = true;
    QStringList sumFields_;
};

class ThvsPrintDataSetCollection {
public:
    explicit ThvsPrintDataSetCollection(ThvsPrint *print) : print_(print) {}
    // The collection owns the entry and the returned pointer is borrowed. It stays valid while
    // others are added, as the vector holds pointers and not the entries themselves.
    ThvsPrintDataSetItem *Add();
    int Count() const { return int(items_.size()); }
    ThvsPrintDataSetItem *GetItem(int index) const { return items_.at(size_t(index)).get(); }
    ThvsPrintDataSetItem *FindByDataSet(const TDataSet *ds) const;
    ThvsPrintDataSetItem *FindByDataSetName(const QString &name) const;
    TDataSet *FindDataSetByName(const QString &name) const;
    TField *FindField(const QString &name) const;
    void Clear() { items_.clear(); }
    // Unlike GetItem this does not check the index, which must lie between 0 and Count() - 1. The
    // entry is destroyed, so pointers to it end here.
    void Delete(int index) { items_.erase(items_.begin() + index); }
private:
    ThvsPrint *print_;
    std::vector<std::unique_ptr<ThvsPrintDataSetItem>> items_;
};

// The setters trim name, description and group, but the fields are public and a direct assignment
// skips that. Value has no setter, so spaces in it are kept.
class ThvsPrintVariableItem {
public:
    QString Name, Description, Group, Value;
    void SetName(const QString &s) { Name = s.trimmed(); }
    void SetDescription(const QString &s) { Description = s.trimmed(); }
    void SetGroup(const QString &s) { Group = s.trimmed(); }
    QString DisplayName() const;
};

class ThvsPrintVariablenCollection {
public:
    ThvsPrintVariableItem *Add();
    int Count() const { return int(items_.size()); }
    ThvsPrintVariableItem *GetItem(int index) const { return items_.at(size_t(index)).get(); }
    ThvsPrintVariableItem *Find(const QString &name) const;
    void Clear() { items_.clear(); }
    // Find or add the variable and set its value.
    void SetValue(const QString &name, const QString &value, const QString &description = {});
private:
    std::vector<std::unique_ptr<ThvsPrintVariableItem>> items_;
};

// ---- the layout component ---------------------------------------------------------------------

using ThvsPrintItemFactory = std::function<std::unique_ptr<ThvsPrintItem>(ThvsPrintItem *owner)>;

// Ties a class name to a factory, so that an item can be created from its name alone. The factory
// receives the future owner and returns the item to the caller.
struct ThvsPrintRegisterObject {
    QString Caption, Hint, ClassName;
    ThvsPrintItemFactory Create;
};

class ThvsPrint {
public:
    ThvsPrint();
    ~ThvsPrint();
    // Page, papers and collections hold a pointer to this object; in a copy they would still refer
    // to the source.
    ThvsPrint(const ThvsPrint &) = delete;
    ThvsPrint &operator=(const ThvsPrint &) = delete;

    QString Name;
    // Members are destroyed in reverse order, so the papers and the page go before the variables
    // and data sets they print from.
    ThvsPrintDataSetCollection DataSets;
    ThvsPrintVariablenCollection Variables;
    ThvsPrintPage Page;
    ThvsPrintPaper HeadPaper, FootPaper;
    bool PrintPaper = false;
    bool AllowDesign = true;

    std::function<void(ThvsPrint &)> OnBeforePrint;
    // In the grid handlers the text and the flag are references through which the handler answers.
    // Calling an empty std::function throws, so each event has to be tested before use.
    std::function<void(ThvsPrint &, TDataSet *, QString &, bool &)> OnPrintGridTitel;
    std::function<void(ThvsPrint &, TField *, QString &, bool &)> OnPrintGridCell;
    std::function<void(TField *, bool, ThvsPrintColResult, const QVariant &, int, QString &)> OnRowSumEvent;
    std::function<void(ThvsPrint &)> OnAfterEditor;
    std::function<void(ThvsPrint &)> OnCreateNewReport;

    const std::vector<ThvsPrintRegisterObject> &Registry() const { return registry_; }
    void RegisterItem(const QString &captionHint, const QString &className, ThvsPrintItemFactory create);
    ThvsPrintItem *FindItemClass(const QString &className, ThvsPrintItem *container);
    QString ItemCaption(const ThvsPrintItem *item) const;
    void MoveItem(ThvsPrintItemContainer *target, ThvsPrintItem *reference, bool before, ThvsPrintItem *moved);

    void ClearItems();
    void ClearPaper();
    void NewReport();
    QString GetGUID() const;
    void SetGUID(const QString &guid);
    void SetAllowDesign(bool on) { AllowDesign = on; }
    void SetPaperEditMode(bool on) { paperEdit_ = on; }
    bool PaperEditMode() const { return paperEdit_; }
    // Design state follows from the selection alone, not from AllowDesign or the paper edit mode.
    // Resetting the selection to null therefore also lifts the DesignLimit.
    bool IsDesigning() const { return selected_ != nullptr; }
    void SetSelectedItem(ThvsPrintItem *item) { selected_ = item; }
    QString GetVariableText(const QString &name) const;

    // Streams: binary form; a text form is accepted too. The model is read into a fresh layout
    // and taken over only when complete. True when the stream carried this layout's GUID.
    bool LoadFromStream(const QByteArray &stream);
    bool LoadFromFile(const QString &fileName);
    QByteArray SaveToStream();
    void SaveToFile(const QString &fileName);
    void LoadPaperFromStream(const QByteArray *stream);
    void LoadPaperFromFile(const QString &fileName);
    QByteArray SavePaperToStream();
    void SavePaperToFile(const QString &fileName);
    static QByteArray TextToBinaryStream(const QString &fileName);

    // Rendering
    void Render(Writer &w);
    kv::report::Document RenderDocument();   // "[Pages]" completed after the last page
    QString RenderToFile();                  // the document's byte form in a temporary file
    // The folder the preview's "als PDF speichern" starts in, for the program run (the user's
    // documents folder until set); a folder that does not exist is not taken.
    static void SetPDFDirectory(const QString &folder);
    static QString PDFDirectory();
    QString ReplacePlaceholders(const QString &text, Writer &w);
    QString GetVariableValue(const QString &name, Writer &w);
    void FillFieldList(ThvsPrintItem *item, QStringList &list, bool fieldsOnly) const;

    // Rendering state used by the items
    bool ContentFinished() const { return contentFinished_; }
    double PageLeft = 0, PageTop = 0, PageRight = 0, PageBottom = 0;
    double ContentLeft = 0, ContentTop = 0, ContentRight = 0, ContentBottom = 0;
    int PageTotal() const { return pageTotal_; }
    // Stands for the page total until the last page is known: a figure space measures like a digit,
    // so that a text wrapped with it breaks as with the total.
    static constexpr QChar pageTotalMark = QChar(0x2007);
    // Makes the remembered font and pen count as unknown. It is needed whenever the writer's state
    // may have changed without ApplyFont or ApplyPen.
    void InvalidateFontPen() { fontValid_ = false; penValid_ = false; }
    void ApplyFont(const ThvsPrintFont &f, Writer &w);
    void ApplyPen(const ThvsPrintPen &p, Writer &w);
    // Keeps the designer quick with few records: 10 for detail data and 60 otherwise. Without a
    // selected item the result is 0.
    int DesignLimit(bool detail) const { return IsDesigning() ? (detail ? 10 : 60) : 0; }
    bool Rendering() const { return rendering_; }
    // The writer of the rendering under way (null otherwise): cell events change its font.
    Writer *ActiveWriter() const { return activeWriter_; }

private:
    friend class ThvsPrintLoader;
    void NewPage(Writer &w);
    void PrintHeader(Writer &w);
    void PrintContent(Writer &w);
    void PrintFooter(Writer &w);
    void RegisterStandardItems();
    void TakeOver(ThvsPrint &fresh);

    std::vector<ThvsPrintRegisterObject> registry_;
    // The 16 raw bytes of a GUID; GetGUID and SetGUID deal in its text form.
    QByteArray guid_ = QByteArray(16, '\0');
    bool paperEdit_ = false;
    // Not owned. It has to be reset before the item it points to is destroyed.
    ThvsPrintItem *selected_ = nullptr;
    bool saving_ = false;
    bool rendering_ = false;
    Writer *activeWriter_ = nullptr;
    bool contentFinished_ = false;
    // The last applied values, meaningful only while the matching flag fontValid_ or penValid_ is
    // set.
    ThvsPrintFont lastFont_;
    ThvsPrintPen lastPen_;
    bool fontValid_ = false, penValid_ = false;
    int pageTotal_ = 0;
    bool pageTotalUsed_ = false;
};
