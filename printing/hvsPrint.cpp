/*
 * Stores, loads and prints page layouts made of a tree of print items. Each object lists its
 * properties in a registry, and copying, writing and reading walk that list instead of knowing the
 * classes. Loading fills a separate layout and moves its parts over once reading succeeded. Render
 * sets the page geometry and lets the writer call back for page start, header, content and footer,
 * where items are placed from their owner's printed rectangle. Data set entries step through the
 * records and keep group and total sums. The font and pen last applied are cached and must be
 * invalidated when the writer's state changes elsewhere.
 */
#include "printing/hvsPrint.h"
#include "platform/core/kv_syserror.h"

#include "foundation/hvs_SHFolder.h"
#include "platform/core/kv_format.h"
#include "platform/report/kv_stream.h"
#include "printing/hvsPrintExt.h"
#include "printing/hvsPrintGrid.h"
#include "printing/hvsPrintStd.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QScopedValueRollback>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QUuid>
#include <cmath>
#include <optional>

using kv::report::SCollectionItem;
using kv::report::SObject;
using kv::report::SProperty;
using kv::report::SValue;
using kv::report::StreamError;
using kv::report::vaBinary;
using kv::report::vaCollection;
using kv::report::vaFalse;
using kv::report::vaIdent;
using kv::report::vaList;
using kv::report::vaSet;
using kv::report::vaTrue;
using kv::report::binaryToText;
using kv::report::hasBinarySignature;
using kv::report::readBinary;
using kv::report::readText;
using kv::report::textToBinary;
using kv::report::writeBinary;

// ---- property registry ------------------------------------------------------------------------

const TPropInfo *ThvsPersistent::FindProp(const QString &name) const
{
    for (const TPropInfo &p : Props())
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

// Decides whether the stream gets the property. Its own test comes first, then the always flag.
// Objects and collections pass because their parts are tested one by one. Another value is left
// out when it equals its default; without a default, a zero number, an empty text, list or picture
// is left out, while integers, booleans, enums, sets and colours are written. What is left out
// must be restored by construction or by ResetToUnwritten when the layout is read.
bool ThvsPersistent::IsStored(const TPropInfo &p) const
{
    if (p.Stored)
        return p.Stored(*this);
    if (p.AlwaysStored || p.Kind == pkObject || p.Kind == pkCollection)
        return true;
    const QVariant v = p.Get(*this);
    if (p.Default.isValid())
        return p.Kind == pkDouble ? v.toDouble() != p.Default.toDouble() : v != p.Default;
    switch (p.Kind) {
    case pkDouble: return v.toDouble() != 0;
    case pkString: return !v.toString().isEmpty();
    case pkStrings: return !v.toStringList().isEmpty();
    case pkPicture: return !v.toByteArray().isEmpty();
    default: return true;
    }
}

// Copies by name and kind, so two different classes exchange what they have in common and the rest
// of the target stays as it was. Nested objects are copied part by part, not replaced, so pointers
// to them stay valid.
void ThvsPersistent::AssignProps(const ThvsPersistent &source)
{
    for (const TPropInfo &p : Props()) {
        const TPropInfo *sp = source.FindProp(p.Name);
        if (!sp || sp->Kind != p.Kind)
            continue;
        if (p.Kind == pkObject) {
            p.Object(*this)->AssignProps(*sp->Object(source));
        } else if (p.Kind == pkCollection) {
            TCollectionBase *dst = p.Collection(*this);
            const TCollectionBase *src = sp->Collection(source);
            // The target's items are destroyed before the source is read, so the source must be a
            // different object.
            dst->Clear();
            for (int k = 0; k < src->Count(); ++k)
                dst->AddItem()->AssignProps(*src->ItemAt(k));
        } else if (p.Set) {
            // Properties without a setter can be read only and are skipped.
            p.Set(*this, sp->Get(source));
        }
    }
}

// Builds a derived class's list from its base list. ThvsPrintPaper, for example, adds Height to
// the container's Visible, Description and Font and gets four entries. The order matters beyond
// looks: it is the order in which writeProps puts them into the stream.
TPropList PropsOf(const TPropList &base, std::initializer_list<TPropInfo> own)
{
    TPropList r = base;
    for (const TPropInfo &p : own) {
        auto same = std::find_if(r.begin(), r.end(), [&](const TPropInfo &q) { return q.Name == p.Name; });
        if (same != r.end())
            *same = p; // a redeclared property keeps its place
        else
            r.push_back(p);
    }
    return r;
}

// ---- names ------------------------------------------------------------------------------------

namespace hvsPrint {

// For a property registered with such a list, the position of a name is its enum value: writeProps
// takes the name at the value's index, and applyProp turns the index found back into the value. A
// name inserted in the middle shifts the values of those behind it, and a changed spelling makes
// stored layouts unreadable.
const QStringList &VisibleNames()
{
    static const QStringList n = {QStringLiteral("pvAlways"), QStringLiteral("pvFirstLast"), QStringLiteral("pvSequence"), QStringLiteral("pvNever")};
    return n;
}
const QStringList &JustifyNames()
{
    static const QStringList n = {QStringLiteral("pjCenter"), QStringLiteral("pjLeft"), QStringLiteral("pjRight"), QStringLiteral("pjBlock")};
    return n;
}
const QStringList &TabJustifyNames()
{
    static const QStringList n = {QStringLiteral("tjCenter"), QStringLiteral("tjLeft"), QStringLiteral("tjRight"), QStringLiteral("tjBlock"), QStringLiteral("tjNone")};
    return n;
}
const QStringList &ColResultNames()
{
    static const QStringList n = {QStringLiteral("crText"), QStringLiteral("ctValueGroupBy"), QStringLiteral("crCount"),
                                  QStringLiteral("crCountNotNull"), QStringLiteral("crSum"), QStringLiteral("crAverage"),
                                  QStringLiteral("crMin"), QStringLiteral("crMax"), QStringLiteral("crUser1")};
    return n;
}
static const QStringList &PaperNames()
{
    static const QStringList n = {QStringLiteral("pfCustom"), QStringLiteral("pfA5"), QStringLiteral("pfA4"), QStringLiteral("pfA3")};
    return n;
}
static const QStringList &OrientationNames()
{
    static const QStringList n = {QStringLiteral("poPortrait"), QStringLiteral("poLandscape")};
    return n;
}
static const QStringList &PenStyleNames()
{
    static const QStringList n = {QStringLiteral("psSolid"), QStringLiteral("psDash"), QStringLiteral("psDot"), QStringLiteral("psDashDot"),
                                  QStringLiteral("psDashDotDot"), QStringLiteral("psClear"), QStringLiteral("psInsideFrame")};
    return n;
}
static const QStringList &FontStyleNames()
{
    // As a set, position k stands for bit k: bold is 1, italic 2, underline 4 and strike-out 8.
    // These are the four bits ApplyFont lets through.
    static const QStringList n = {QStringLiteral("fsBold"), QStringLiteral("fsItalic"), QStringLiteral("fsUnderline"), QStringLiteral("fsStrikeOut")};
    return n;
}

namespace {
// Colour numbers carry red in the lowest byte, so 0x0000FF is clRed and 0xFF0000 clBlue. Entries
// with FF in the top byte are negative as an int, the form applyProp also produces, so a plain
// comparison of ints finds them.
struct ColorIdent { int value; const char *name; };
const ColorIdent colorIdents[] = {
    {0x000000, "clBlack"}, {0x000080, "clMaroon"}, {0x008000, "clGreen"}, {0x008080, "clOlive"},
    {0x800000, "clNavy"}, {0x800080, "clPurple"}, {0x808000, "clTeal"}, {0x808080, "clGray"},
    {0xC0C0C0, "clSilver"}, {0x0000FF, "clRed"}, {0x00FF00, "clLime"}, {0x00FFFF, "clYellow"},
    {0xFF0000, "clBlue"}, {0xFF00FF, "clFuchsia"}, {0xFFFF00, "clAqua"}, {0xFFFFFF, "clWhite"},
    {0xC0DCC0, "clMoneyGreen"}, {0xF0CAA6, "clSkyBlue"}, {0xF0FBFF, "clCream"}, {0xA4A0A0, "clMedGray"},
    {0x1FFFFFFF, "clNone"}, {0x20000000, "clDefault"},
    {int(0xFF000000), "clScrollBar"}, {int(0xFF000001), "clBackground"}, {int(0xFF000002), "clActiveCaption"},
    {int(0xFF000003), "clInactiveCaption"}, {int(0xFF000004), "clMenu"}, {int(0xFF000005), "clWindow"},
    {int(0xFF000006), "clWindowFrame"}, {int(0xFF000007), "clMenuText"}, {int(0xFF000008), "clWindowText"},
    {int(0xFF000009), "clCaptionText"}, {int(0xFF00000A), "clActiveBorder"}, {int(0xFF00000B), "clInactiveBorder"},
    {int(0xFF00000C), "clAppWorkSpace"}, {int(0xFF00000D), "clHighlight"}, {int(0xFF00000E), "clHighlightText"},
    {int(0xFF00000F), "clBtnFace"}, {int(0xFF000010), "clBtnShadow"}, {int(0xFF000011), "clGrayText"},
    {int(0xFF000012), "clBtnText"}, {int(0xFF000013), "clInactiveCaptionText"}, {int(0xFF000014), "clBtnHighlight"},
    {int(0xFF000015), "cl3DDkShadow"}, {int(0xFF000016), "cl3DLight"}, {int(0xFF000017), "clInfoText"},
    {int(0xFF000018), "clInfoBk"}, {int(0xFF00001A), "clHotLight"}, {int(0xFF00001B), "clGradientActiveCaption"},
    {int(0xFF00001C), "clGradientInactiveCaption"}, {int(0xFF00001D), "clMenuHighlight"}, {int(0xFF00001E), "clMenuBar"},
};
} // namespace

// On a miss the output is left untouched and the caller decides what to do; writeProps then stores
// the bare number.
bool ColorToIdent(int color, QString &ident)
{
    for (const ColorIdent &c : colorIdents)
        if (c.value == color) { ident = QString::fromLatin1(c.name); return true; }
    return false;
}

bool IdentToColor(const QString &ident, int &color)
{
    for (const ColorIdent &c : colorIdents)
        if (ident.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) { color = c.value; return true; }
    return false;
}

// Text for the user, not for the stream. A colour outside the table is shown by its decimal
// number, so 1234 gives "#1234".
QString ColorText(int color)
{
    static const struct { int v; const char *n; } names[] = {
        {0, "Schwarz"}, {128, "Braun"}, {255, "Rot"}, {32768, "Grün"}, {32896, "Olivgrün"}, {65280, "Limone"},
        {65535, "Gelb"}, {8388608, "Dunkelblau"}, {8388736, "Purpur"}, {8421376, "Grünblau"}, {8421504, "Grau"},
        {10789024, "Mittelgrau"}, {12632256, "Silber"}, {12639424, "Dollargrün"}, {15780518, "Himmelblau"},
        {15793151, "Creme"}, {16711680, "Blau"}, {16711935, "Fuchsie"}, {16776960, "Aquamarin"}, {16777215, "Weiß"},
        {536870911, "Ohne"}};
    for (const auto &n : names)
        if (n.v == color)
            return QString::fromUtf8(n.n);
    return QStringLiteral("#%1").arg(color);
}

} // namespace hvsPrint

// ---- fonts and pens ---------------------------------------------------------------------------

ThvsPrintFont::ThvsPrintFont(ThvsPrintItem *owner) : owner_(owner)
{
    // A new font starts as a copy of the surrounding container's font. The stored form relies on
    // this: parts equal to the parent's are not written and come back through this copy when the
    // item is created again.
    if (const ThvsPrintFont *p = ParentFont())
        Assign(*p);
}

// The parent is the font of the container around the item that owns this font. The page has no
// owner, so its font has no parent and all four of its parts are stored.
const ThvsPrintFont *ThvsPrintFont::ParentFont() const
{
    if (!owner_ || !owner_->Owner())
        return nullptr;
    return owner_->Owner()->FontObj();
}

const TPropList &ThvsPrintFont::Props() const
{
    static const TPropList props = [] {
        // Makes the stored test for one part of the font: written when there is no parent or when
        // the part differs from the parent's. With a container in size 10 and an item in size 10
        // bold, the item stores its Style and leaves out Size.
        auto differs = [](auto get) {
            return [get](const ThvsPersistent &o) {
                const auto &f = static_cast<const ThvsPrintFont &>(o);
                const ThvsPrintFont *p = f.ParentFont();
                return !p || get(f) != get(*p);
            };
        };
        TPropList l;
        l.push_back(PropField("Color", pkColor, &ThvsPrintFont::Color).StoredWhen(differs([](const ThvsPrintFont &f) { return f.Color; })));
        l.push_back(PropField("Name", pkString, &ThvsPrintFont::Name).Type("TFontName").StoredWhen(differs([](const ThvsPrintFont &f) { return f.Name; })));
        l.push_back(PropField("Size", pkInteger, &ThvsPrintFont::Size).StoredWhen(differs([](const ThvsPrintFont &f) { return f.Size; })));
        l.push_back(PropField("Style", pkSet, &ThvsPrintFont::Style).Type("TFontStyles").Elements(hvsPrint::FontStyleNames())
                        .StoredWhen(differs([](const ThvsPrintFont &f) { return f.Style; })));
        return l;
    }();
    return props;
}

// Goes through the layout, whose cache knows what the writer has set. An item outside a layout has
// no cache and changes nothing.
void ThvsPrintFont::Apply(Writer &w) const
{
    if (ThvsPrint *p = owner_ ? owner_->GetPrint() : nullptr)
        p->ApplyFont(*this, w);
}

QString ThvsPrintFont::ToString() const { return QStringLiteral("%1 (%2)").arg(Name).arg(Size); }

const TPropList &ThvsPrintPen::Props() const
{
    static const TPropList props = {
        PropField("Color", pkColor, &ThvsPrintPen::Color).Def(0),
        PropField("Size", pkInteger, &ThvsPrintPen::Size).Def(1),
        PropField("Style", pkEnum, &ThvsPrintPen::Style).Type("TPenStyle").Elements(hvsPrint::PenStyleNames()).Def(int(psSolid)),
    };
    return props;
}

void ThvsPrintPen::Apply(Writer &w) const
{
    if (ThvsPrint *p = owner_ ? owner_->GetPrint() : nullptr)
        p->ApplyPen(*this, w);
}

QString ThvsPrintPen::ToString() const { return QStringLiteral("%1 (%2)").arg(hvsPrint::ColorText(Color)).arg(std::abs(Size)); }

// ---- items --------------------------------------------------------------------------------------

const TPropList &ThvsPrintItem::Props() const
{
    static const TPropList props = {
        PropField("Visible", pkEnum, &ThvsPrintItem::Visible).Type("ThvsPrintVisible").Elements(hvsPrint::VisibleNames()).Def(int(pvAlways)),
        PropField("Description", pkString, &ThvsPrintItem::Description),
    };
    return props;
}

ThvsPrintItemContainer *ThvsPrintItem::Container() const { return dynamic_cast<ThvsPrintItemContainer *>(owner_); }

TDataSet *ThvsPrintItem::GetDataSet() const { return owner_ ? owner_->GetDataSet() : nullptr; }

// Needs PrLeft, and for a zero width the owner's final PrRight. Zero stretches the item to the
// owner's right edge less the same inset as on the left: with an owner from 2 to 19 and Left 1,
// the item runs from 3 to 18.
void ThvsPrintItem::CalcRight()
{
    PrRight = PrLeft + Width;
    if (Width == 0 && owner_)
        PrRight = owner_->PrRight - Left;
}

// The same rule downwards. An owner whose height comes from its contents must have its PrBottom
// set before a child of height zero asks for it.
void ThvsPrintItem::CalcBottom()
{
    PrBottom = PrTop + Height;
    if (Height == 0 && owner_)
        PrBottom = owner_->PrBottom - Top;
}

ThvsPrint *ThvsPrintItem::GetPrint() const { return owner_ ? owner_->GetPrint() : nullptr; }
bool ThvsPrintItem::InContent() const { return owner_ && owner_->InContent(); }

// Looks for the properties by name, so an item class gets its font and pen applied merely by
// registering them. The kind is checked first because the casts rely on it.
void ThvsPrintItem::ApplyFontPen(Writer &w)
{
    if (const TPropInfo *f = FindProp(QStringLiteral("Font")); f && f->Kind == pkObject)
        static_cast<ThvsPrintFont *>(f->Object(*this))->Apply(w);
    if (const TPropInfo *p = FindProp(QStringLiteral("Pen")); p && p->Kind == pkObject)
        static_cast<ThvsPrintPen *>(p->Object(*this))->Apply(w);
}

// The base only marks the item as printed, puts it at a point without size and sets font and pen.
// Item classes must set PrBottom to their real end, as the content list places the next item from
// it. A result of false tells that list that the item did not fit and is to be printed again on a
// new page.
bool ThvsPrintItem::Print(Writer &w, double x, double y, double)
{
    Printed = true;
    PrLeft = PrRight = x;
    PrTop = PrBottom = y;
    ApplyFontPen(w);
    return true;
}

bool ThvsPrintItem::IsPrintable(Writer &) { return true; }

// Climbs to the list the item stands in, however deep it is nested. Both papers count as kind 1,
// so their items follow the page number as those of the head do. Zero means the item is in neither
// a list nor a paper.
int ThvsPrintItem::ListKind() const
{
    for (const ThvsPrintItem *i = this; i; i = i->Owner()) {
        if (auto l = dynamic_cast<const ThvsPrintList *>(i))
            return l->Kind();
        if (dynamic_cast<const ThvsPrintPaper *>(i))
            return 1;
    }
    return 0;
}

bool ThvsPrintItem::PrintVisible(Writer &w)
{
    // Never and the item's own refusal come before the rules for pages.
    if (Visible == pvNever || !IsPrintable(w))
        return false;
    if (Visible == pvAlways)
        return true;
    ThvsPrint *p = GetPrint();
    const bool finished = p && p->ContentFinished();
    // The two middle values depend on the place. In the head and the papers, pvFirstLast means
    // page 1 and pvSequence page 2 onwards. In the foot, pvFirstLast means the page on which the
    // content has ended and pvSequence the pages before it. Elsewhere both simply print.
    switch (ListKind()) {
    case 1: return Visible == pvFirstLast ? w.currentPage() == 1 : w.currentPage() >= 2;
    case 3: return Visible == pvFirstLast ? finished : !finished;
    default: return true;
    }
}

// Drawn only in the designer. The caller must have set the printed rectangle before.
void ThvsPrintItem::DrawDesignFrame(Writer &w, int color)
{
    ThvsPrint *p = GetPrint();
    if (!p || !p->IsDesigning())
        return;
    const kv::report::WriterPen keep = w.pen;
    w.pen = kv::report::WriterPen{quint32(color), kv::report::psSolid, 0.05};
    w.rectangle(PrLeft, PrTop, PrRight, PrBottom);
    w.pen = keep;
    // The pen was changed behind the cache, so the next item has to set its own again.
    p->InvalidateFontPen();
}

// For items that break pages by themselves. The page change prints foot and head with their own
// fonts, so the item's font and pen must be applied again before it goes on.
void ThvsPrintItem::NewPageAndApply(Writer &w)
{
    w.newPage();
    if (ThvsPrint *p = GetPrint())
        p->InvalidateFontPen();
    ApplyFontPen(w);
}

void ThvsPrintItem::ClearPrinted() { Printed = false; }

// The base receives the owner before Font is built. Font's constructor asks this item for its
// owner to copy the parent font, so the order matters.
ThvsPrintItemFont::ThvsPrintItemFont(ThvsPrintItem *owner) : ThvsPrintItemPen(owner), Font(this) {}

const TPropList &ThvsPrintItemContainer::Props() const
{
    static const TPropList props = PropsOf(ThvsPrintItem::Props(), {PropObject("Font", &ThvsPrintItemContainer::Font, "ThvsPrintFont")});
    return props;
}

// The item handed back by Take is not kept and is destroyed here; pointers to it are invalid
// afterwards.
void ThvsPrintItemContainer::Remove(ThvsPrintItem *item) { Take(item); }

// Takes ownership and returns a plain pointer for further use. An index below zero or beyond the
// end appends. The item gets its new owner but keeps its font values, even where these came from
// an earlier container.
ThvsPrintItem *ThvsPrintItemContainer::Add(std::unique_ptr<ThvsPrintItem> item, int index)
{
    item->SetOwner(this);
    ThvsPrintItem *raw = item.get();
    if (index < 0 || index > Count())
        children_.push_back(std::move(item));
    else
        children_.insert(children_.begin() + index, std::move(item));
    return raw;
}

// Gives ownership to the caller, or null when the item is not a direct child. The item still names
// this container as its owner until it is added elsewhere.
std::unique_ptr<ThvsPrintItem> ThvsPrintItemContainer::Take(ThvsPrintItem *item)
{
    const int k = IndexOf(item);
    if (k < 0)
        return nullptr;
    auto r = std::move(children_[size_t(k)]);
    children_.erase(children_.begin() + k);
    return r;
}

int ThvsPrintItemContainer::IndexOf(const ThvsPrintItem *item) const
{
    for (size_t k = 0; k < children_.size(); ++k)
        if (children_[k].get() == item)
            return int(k);
    return -1;
}

// Children are placed relative to this container's printed corner, so PrLeft and PrTop must be set
// first. They are printed in list order, later ones over earlier ones, and the answer whether one
// fitted is not used.
void ThvsPrintItemContainer::PrintChildren(Writer &w)
{
    for (const auto &c : children_)
        if (c->PrintVisible(w))
            c->Print(w, PrLeft + c->Left, PrTop + c->Top, 0);
}

// Printed means printed on the current page. NewPage clears the whole tree with this, so that the
// footer finds only marks of its own page.
void ThvsPrintItemContainer::ClearPrintedAll()
{
    Printed = false;
    for (const auto &c : children_) {
        c->ClearPrinted();
        if (auto cc = dynamic_cast<ThvsPrintItemContainer *>(c.get()))
            cc->ClearPrintedAll();
    }
}

// ---- lists, page, paper ------------------------------------------------------------------------

const TPropList &ThvsPrintHeadFoot::Props() const
{
    static const TPropList props = {
        PropField("Visible", pkEnum, &ThvsPrintItem::Visible).Type("ThvsPrintVisible").Elements(hvsPrint::VisibleNames()).Def(int(pvAlways)),
        PropObject("Font", &ThvsPrintHeadFoot::Font, "ThvsPrintFont"),
        PropField("Height", pkDouble, &ThvsPrintItem::Height),
        PropField("Height2", pkDouble, &ThvsPrintHeadFoot::Height2),
    };
    return props;
}

// Starts from the full area inside the margins and then cuts it down to the strip of this section.
// A section that is not visible keeps Printed false, by which PrintFooter knows that the foot
// takes no room.
void ThvsPrintHeadFoot::PrintSection(Writer &w)
{
    ThvsPrint *p = GetPrint();
    PrLeft = p->PageLeft; PrTop = p->PageTop; PrRight = p->PageRight; PrBottom = p->PageBottom;
    if (!PrintVisible(w))
        return;
    Printed = true;
    // The head uses Height2 on page 1 and the foot uses it once the content is finished; other
    // pages use Height. With PageTop 1, Height2 3 and Height 1.5 the head ends at 4 on the first
    // page and at 2.5 on later ones.
    if (Kind() == 1)
        PrBottom = PrTop + (w.currentPage() == 1 ? Height2 : Height);
    else
        PrTop = PrBottom - (p->ContentFinished() ? Height2 : Height);
    Font.Apply(w);
    if (!p->PaperEditMode())
        DrawDesignFrame(w, 12632256);
    PrintChildren(w);
}

const TPropList &ThvsPrintContent::Props() const
{
    static const TPropList props = {
        PropField("Visible", pkEnum, &ThvsPrintItem::Visible).Type("ThvsPrintVisible").Elements(hvsPrint::VisibleNames()).Def(int(pvAlways)),
        PropObject("Font", &ThvsPrintContent::Font, "ThvsPrintFont"),
    };
    return props;
}

// Prints the items one below the other. In this list Top is the gap to the item before, not a
// position on the page: with ContentTop 3, an item with Top 1 starts at 4, and if it ends at 6, a
// following one with Top 0.5 starts at 6.5.
void ThvsPrintContent::PrintContentList(Writer &w)
{
    ThvsPrint *p = GetPrint();
    Printed = true;
    PrLeft = p->ContentLeft; PrTop = p->ContentTop; PrRight = p->ContentRight; PrBottom = p->ContentBottom;
    double x = p->ContentLeft, y = p->ContentTop;
    double lastBottom = y;
    for (int k = 0; k < Count(); ++k) {
        ThvsPrintItem *c = Items(k);
        // An item that is not shown adds neither its height nor its gap.
        if (!c->PrintVisible(w))
            continue;
        y += c->Top;
        // When the gap alone passes the bottom, the item starts at the top of the next page and
        // the gap is dropped.
        if (y > p->ContentBottom) {
            w.newPage();
            x = p->ContentLeft;
            y = p->ContentTop;
        }
        x = p->ContentLeft + c->Left;
        // The first try states the room left on the page. If the item refuses, it is printed at
        // the top of a new page, and this time its answer is not asked, so an item taller than a
        // page cannot cause endless page breaks here.
        if (!c->Print(w, x, y, p->ContentBottom - y)) {
            w.newPage();
            x = p->ContentLeft + c->Left;
            y = p->ContentTop;
            c->Print(w, x, y, 0);
        }
        // The item may have changed pages itself; its bottom then refers to the page that is
        // current now.
        y = c->PrBottom;
        x = p->ContentLeft;
        lastBottom = y;
    }
    // NewPage reserved only the running foot, but the last page gets Height2. If content ends at
    // 25, Height2 is 4 and PageBottom is 28, the foot would need to reach 29, so it moves to a
    // page of its own. Content is not yet marked finished at this point, so the page left behind
    // still gets the running foot.
    const ThvsPrintHeadFoot &foot = p->Page.Foot;
    if ((foot.Visible == pvAlways || foot.Visible == pvFirstLast) && lastBottom + foot.Height2 > p->PageBottom)
        w.newPage();
}

ThvsPrintPage::ThvsPrintPage(ThvsPrint *print)
    : ThvsPrintItemFont(nullptr), Head(this, 1), Foot(this, 3), Content(this), print_(print)
{
    // The lists were built above with 1 for head and 3 for foot, the kinds that PrintVisible tells
    // apart. The size set here is the A4 entry of the paper table, so a new page reports pfA4.
    Description = QStringLiteral("Seite");
    Width = 21.0;
    Height = 29.7;
}

const TPropList &ThvsPrintPage::Props() const
{
    static const TPropList props = [] {
        // Width and Height are stored only for a custom size; for the others the format name
        // brings them back.
        auto custom = [](const ThvsPersistent &o) { return static_cast<const ThvsPrintPage &>(o).PaperFormat() == pfCustom; };
        // PaperFormat has no field behind it but is derived from the size, so its access functions
        // are written by hand. It is always stored, since a missing entry would leave the size the
        // page was constructed with.
        TPropInfo paper;
        paper.Name = QStringLiteral("PaperFormat");
        paper.Kind = pkEnum;
        paper.TypeName = QStringLiteral("TPaperFormat");
        paper.Names = &hvsPrint::PaperNames();
        paper.AlwaysStored = true;
        paper.Get = [](const ThvsPersistent &o) { return QVariant(int(static_cast<const ThvsPrintPage &>(o).PaperFormat())); };
        paper.Set = [](ThvsPersistent &o, const QVariant &v) { static_cast<ThvsPrintPage &>(o).SetPaperFormat(TPaperFormat(v.toInt())); };
        return TPropList{
            PropField("Visible", pkEnum, &ThvsPrintItem::Visible).Type("ThvsPrintVisible").Elements(hvsPrint::VisibleNames()).Def(int(pvAlways)),
            PropObject("Font", &ThvsPrintPage::Font, "ThvsPrintFont"),
            PropObject("Head", &ThvsPrintPage::Head, "ThvsPrintHeadFoot"),
            PropObject("Foot", &ThvsPrintPage::Foot, "ThvsPrintHeadFoot"),
            PropObject("Content", &ThvsPrintPage::Content, "ThvsPrintContent"),
            PropField("MarginLeft", pkDouble, &ThvsPrintPage::MarginLeft),
            PropField("MarginRight", pkDouble, &ThvsPrintPage::MarginRight),
            PropField("MarginTop", pkDouble, &ThvsPrintPage::MarginTop),
            PropField("MarginBottom", pkDouble, &ThvsPrintPage::MarginBottom),
            paper,
            PropField("Orientation", pkEnum, &ThvsPrintPage::Orientation).Type("TPrinterOrientation").Elements(hvsPrint::OrientationNames()).Always(),
            PropField("Width", pkDouble, &ThvsPrintItem::Width).StoredWhen(custom),
            PropField("Height", pkDouble, &ThvsPrintItem::Height).StoredWhen(custom),
        };
    }();
    return props;
}

namespace {
struct PaperSize { TPaperFormat f; double w, h; };
const PaperSize paperSizes[] = {{pfA5, 14.8, 21.0}, {pfA4, 21.0, 29.7}, {pfA3, 29.7, 42.0}};
}

// The size is compared exactly: 21.0 by 29.7 is pfA4, 21.0 by 29.8 is pfCustom. Swapped sides do
// not match either; landscape is told by Orientation while the size stays upright.
TPaperFormat ThvsPrintPage::PaperFormat() const
{
    for (const PaperSize &s : paperSizes)
        if (s.w == Width && s.h == Height)
            return s.f;
    return pfCustom;
}

void ThvsPrintPage::SetPaperFormat(TPaperFormat f)
{
    // pfCustom is not in the table, so setting it leaves width and height as they are.
    for (const PaperSize &s : paperSizes)
        if (s.f == f) { Width = s.w; Height = s.h; }
}

// Puts the values in place that the writer leaves out. It must run before a stream is read;
// otherwise a margin stored as zero, and so missing in the stream, would keep whatever the
// constructor gave it. Paper size and fonts are not touched.
void ThvsPrintPage::ResetToUnwritten()
{
    Visible = pvAlways;
    MarginLeft = MarginRight = MarginTop = MarginBottom = 0;
    Orientation = poPortrait;
    for (ThvsPrintHeadFoot *l : {&Head, &Foot}) {
        l->Visible = pvAlways;
        l->Height = 0;
        l->Height2 = 0;
    }
    Content.Visible = pvAlways;
}

const TPropList &ThvsPrintPaper::Props() const
{
    static const TPropList props = PropsOf(ThvsPrintItemContainer::Props(), {PropField("Height", pkDouble, &ThvsPrintItem::Height).Def(2.0)});
    return props;
}

// The paper prints when the layout asks for it or while it is being edited. The page rule is that
// of the head: first page, or second page onwards.
bool ThvsPrintPaper::IsPrintable(Writer &w)
{
    if (!print_->PrintPaper && !print_->PaperEditMode())
        return false;
    switch (Visible) {
    case pvAlways: return true;
    case pvFirstLast: return w.currentPage() == 1;
    case pvSequence: return w.currentPage() >= 2;
    default: return false;
    }
}

// One class serves both papers and tells them apart by address: the head paper hangs from the top
// margin, the other stands on the bottom one. With Height 2 and PageBottom 28 the foot paper runs
// from 26 to 28. Neither takes room from the content; NewPage subtracts only the page's own head
// and foot.
void ThvsPrintPaper::PrintTemplate(Writer &w)
{
    PrLeft = print_->PageLeft;
    PrRight = print_->PageRight;
    if (this == &print_->HeadPaper) {
        PrTop = print_->PageTop;
        PrBottom = PrTop + Height;
    } else {
        PrBottom = print_->PageBottom;
        PrTop = PrBottom - Height;
    }
    if (!IsPrintable(w))
        return;
    Printed = true;
    PrintChildren(w);
}

// ---- data sets ----------------------------------------------------------------------------------

void ThvsPrintDataSetItem::SetDataSet(TDataSet *ds)
{
    // Both setters make this check, as either side may be set first. A null data set clears the
    // link.
    if (ds && ds == master_)
        throw EhvsPrintError(QStringLiteral("DataSet kann nicht gleich MasterDataSet sein"));
    dataSet_ = ds;
}

void ThvsPrintDataSetItem::SetMasterDataSet(TDataSet *ds)
{
    if (ds && ds == dataSet_)
        throw EhvsPrintError(QStringLiteral("DataSet kann nicht gleich MasterDataSet sein"));
    master_ = ds;
}

namespace {

bool isIntegerLike(const QVariant &v)
{
    // Booleans count as integers, so the sum of such a field is the number of records where it is
    // true.
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Char: case QMetaType::UChar: case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}
bool isDateLike(const QVariant &v)
{
    return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime;
}
bool isSummable(const QVariant &v)
{
    return isIntegerLike(v) || isDateLike(v) || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float
        || v.typeId() == qMetaTypeId<kv::Fixed4>();
}
// Brings the summable kinds to one scale. Dates become their TDateTime value, which lets them be
// compared with each other and averaged.
double numberOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate) return kv::TDateTime::fromDate(v.toDate()).value();
    if (v.typeId() == QMetaType::QDateTime) return kv::TDateTime::fromDateTime(v.toDateTime()).value();
    if (v.typeId() == qMetaTypeId<kv::Fixed4>()) return v.value<kv::Fixed4>().toDouble();
    return v.toDouble();
}
// -1 less (also: not comparable), 0 equal, 1 greater
int compareValues(const QVariant &a, const QVariant &b)
{
    const bool an = !a.isValid() || a.isNull(), bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an && bn ? 0 : -1;
    // Numbers of different types meet as doubles, so an integer 3 is greater than a decimal 2.5
    // and not merely of another type.
    if (isSummable(a) && isSummable(b)) {
        const double x = numberOf(a), y = numberOf(b);
        return x == y ? 0 : x > y ? 1 : -1;
    }
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString) {
        // names sort as a German reader expects ("Özdemir" by O, "van Dyk" by V), not by character codes
        static thread_local const QCollator collator(QLocale(QLocale::German, QLocale::Germany));
        const int c = collator.compare(a.toString(), b.toString());
        return c == 0 ? 0 : c > 0 ? 1 : -1;
    }
    const QPartialOrdering o = QVariant::compare(a, b);
    return o == QPartialOrdering::Equivalent ? 0 : o == QPartialOrdering::Greater ? 1 : -1;
}

} // namespace

// Zero means no limit, and the callers test for it. Whether the entry hangs on a master decides
// which design limit applies.
int ThvsPrintDataSetItem::Limit() const { return print_ ? print_->DesignLimit(master_ != nullptr) : 0; }

// Rebuilds the sums from zero, one per wanted field. It must run at the start of each group as
// well as at the start of the whole list.
void ThvsPrintDataSetItem::ResetSums(SumList &list, bool detail)
{
    list.clear();
    if (!dataSet_)
        return;
    // summing every field of every record costs more than printing them: only the named ones
    auto named = [&](const TDataSet *ds, const TField *f) {
        if (sumAll_)
            return true;
        // The names have the form "dataset|field", and case does not matter in either half. A name
        // without a bar matches nothing.
        for (const QString &n : sumFields_) {
            const qsizetype bar = n.indexOf(QLatin1Char('|'));
            if (bar >= 0 && QStringView(n).mid(bar + 1).compare(f->FieldName(), Qt::CaseInsensitive) == 0 &&
                QStringView(n).left(bar).compare(ds->Name, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    };
    auto addFrom = [&](TDataSet *ds, const QStringList &disabled) {
        for (int k = 0; k < ds->FieldCount(); ++k) {
            TField *f = ds->Fields(k);
            if (named(ds, f) && !disabled.contains(f->FieldName(), Qt::CaseInsensitive))
                list.emplace_back(print_, detail, f);
        }
    };
    addFrom(dataSet_, DisableFields);
    // Single-record data sets that have this one as master take part, so a list can also sum
    // fields looked up beside each record. Their own disabled fields are respected.
    for (int k = 0; k < print_->DataSets.Count(); ++k) {
        ThvsPrintDataSetItem *e = print_->DataSets.GetItem(k);
        if (e->OnlyOneRecord && e->master_ == dataSet_ && e->dataSet_)
            addFrom(e->dataSet_, e->DisableFields);
    }
}

void ThvsPrintDataSetItem::AddRecord(SumList &list)
{
    for (ThvsPrintFieldSumm &s : list)
        s.Add();
}

// Goes to the first record and counts it at once, so the caller prints it before calling Next.
// Group and order fields are given as "dataset|field"; a name that is not found means no grouping
// or no order. A null sumFields sums all fields, an empty list none. False means the data set is
// missing, closed or empty.
bool ThvsPrintDataSetItem::First(const QString &groupBy, bool groupAscending, bool orderAscending, const QString &orderBy,
                                 const QStringList *sumFields)
{
    sumAll_ = !sumFields;
    sumFields_ = sumFields ? *sumFields : QStringList();
    RecordCounter = 0;
    sortList_.clear();
    sorted_ = false;
    CurrentGroup = PreviousGroup = ThvsPrintDatasetRec();
    GroupChanged = false;
    total_.clear();
    groupField_ = nullptr;
    if (!dataSet_ || !dataSet_->Active())
        return false;
    dataSet_->First();
    groupField_ = print_->DataSets.FindField(groupBy);
    TField *orderField = print_->DataSets.FindField(orderBy);
    bool found;
    if (groupField_ || orderField) {
        // Sorting happens here and not in the data set: one pass notes a bookmark and both key
        // values for each record. With a design limit of 10, only the first ten records in the
        // data set's own order are sorted.
        const int limit = Limit();
        int id = 0;
        while (!dataSet_->Eof()) {
            if (limit && id >= limit)
                break;
            sortList_.push_back(TDBSortItem{id++, dataSet_->GetBookmark(), groupField_ ? groupField_->Value() : QVariant(), groupAscending,
                                            orderField ? orderField->Value() : QVariant(), orderAscending});
            dataSet_->Next();
        }
        // Sorts by group, then by order value, then by the original position. A descending key
        // flips the sign: 3 against 5 compares as -1 and comes first, flipped to 1 it comes after.
        // The directions are independent, so groups may ascend while the records within them
        // descend.
        std::stable_sort(sortList_.begin(), sortList_.end(), [](const TDBSortItem &a, const TDBSortItem &b) {
            int c = compareValues(a.GroupValue, b.GroupValue);
            if (c != 0) {
                if (!a.GroupAscending) c = -c;
                return c < 0;
            }
            c = compareValues(a.OrderValue, b.OrderValue);
            if (c != 0) {
                if (!a.OrderAscending) c = -c;
                return c < 0;
            }
            return a.Id < b.Id;
        });
        sorted_ = true;
        found = !sortList_.empty();
        // The pass above left the data set at its end; the first record in sorted order must be
        // current before sums are taken.
        if (found)
            dataSet_->GotoBookmark(sortList_.front().Bookmark);
    } else {
        found = !dataSet_->Eof();
    }
    if (found) {
        // The totals start with this record, because Next adds only the records it moves to.
        ResetSums(total_, false);
        AddRecord(total_);
        RecordCounter = 1;
        if (groupField_) {
            CurrentGroup = ThvsPrintDatasetRec{1, groupField_->DisplayText(), groupField_->Value()};
            ResetSums(current_, true);
            AddRecord(current_);
        }
    }
    return found;
}

// Moves to the next record and updates counter, sums and group state. For group values A, A, B the
// second record raises the count to 2; the third sets GroupChanged and leaves A with count 2 in
// PreviousGroup; the call after that returns false and leaves B there.
bool ThvsPrintDataSetItem::Next()
{
    bool stop = !dataSet_ || !dataSet_->Active();
    const int limit = Limit();
    if (!stop && limit && RecordCounter >= limit)
        stop = true;
    if (!stop) {
        if (sorted_) {
            // RecordCounter is the number of the current record counted from one, and so the index
            // of the next one counted from zero: after the first record, entry 1 follows.
            if (RecordCounter < int(sortList_.size()))
                dataSet_->GotoBookmark(sortList_[size_t(RecordCounter)].Bookmark);
            else
                stop = true;
        } else if (dataSet_->Eof()) {
            stop = true;
        } else {
            dataSet_->Next();
            stop = dataSet_->Eof();
        }
    }
    // The end also closes the last group. Its sums move to previous_ and GroupChanged is set when
    // there is grouping, so the caller can print the last group's footer although it gets false.
    // The totals stay as they are for the line below the list.
    if (stop) {
        PreviousGroup = CurrentGroup;
        std::swap(previous_, current_);
        CurrentGroup = ThvsPrintDatasetRec();
        GroupChanged = groupField_ != nullptr;
        return false;
    }
    ++RecordCounter;
    AddRecord(total_);
    if (groupField_) {
        if (TField::SameValue(groupField_->Value(), CurrentGroup.Value)) {
            ++CurrentGroup.Count;
            AddRecord(current_);
            GroupChanged = false;
        } else {
            PreviousGroup = CurrentGroup;
            // The finished group's sums must be kept, as the footer is printed when the data set
            // already stands on the next group. The older sums that the swap brings in are cleared
            // by the reset that follows.
            std::swap(previous_, current_);
            ResetSums(current_, true);
            AddRecord(current_);
            CurrentGroup = ThvsPrintDatasetRec{1, groupField_->DisplayText(), groupField_->Value()};
            GroupChanged = true;
        }
    }
    return true;
}

QString ThvsPrintDataSetItem::FieldValueText(const QString &fieldName) const
{
    // RecNo is the position in the printed order, not a field. An unknown field gives an empty
    // text.
    if (fieldName.compare(QLatin1String("RecNo"), Qt::CaseInsensitive) == 0)
        return QString::number(RecordCounter);
    TField *f = dataSet_ ? dataSet_->FindField(fieldName) : nullptr;
    return f ? f->DisplayText() : QString();
}

// Reads the sums of the group that has just closed, so it is meaningful after Next reported a
// group change. The data set is compared too, because fields of attached single-record sets can
// bear the same name.
const ThvsPrintFieldSumm *ThvsPrintDataSetItem::GroupSum(TDataSet *ds, const QString &fieldName) const
{
    const ThvsPrintFieldSumm *r = nullptr;
    for (const ThvsPrintFieldSumm &s : previous_)
        if (s.Field->DataSet() == ds && s.Field->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            r = &s;
    return r;
}

// Covers the records up to the current one; it is the sum of the whole list only after Next
// returned false.
const ThvsPrintFieldSumm *ThvsPrintDataSetItem::TotalSum(TDataSet *ds, const QString &fieldName) const
{
    const ThvsPrintFieldSumm *r = nullptr;
    for (const ThvsPrintFieldSumm &s : total_)
        if (s.Field->DataSet() == ds && s.Field->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            r = &s;
    return r;
}

void ThvsPrintDataSetItem::ListFields(QStringList &list) const
{
    // Offers the user only fields that are visible, have a caption and are not disabled, each as
    // "description->caption".
    if (!dataSet_)
        return;
    for (int k = 0; k < dataSet_->FieldCount(); ++k) {
        TField *f = dataSet_->Fields(k);
        if (f->Visible && !f->DisplayLabel().trimmed().isEmpty() && !DisableFields.contains(f->FieldName(), Qt::CaseInsensitive))
            list.append(Description + QStringLiteral("->") + f->DisplayLabel());
    }
}

void ThvsPrintFieldSumm::Add()
{
    // Null takes no part at all, neither in the counts nor in the smallest and largest value.
    const QVariant v = Field->Value();
    if (!v.isValid() || v.isNull())
        return;
    ++CountNotNull;
    if (!Min.isValid() || compareValues(v, Min) < 0) { Min = v; MinText = Field->DisplayText(); }
    if (!Max.isValid() || compareValues(v, Max) > 0) { Max = v; MaxText = Field->DisplayText(); }
    // CountNotNull also counts texts, while Count holds only what was added up and is the divisor
    // of the average.
    if (isSummable(v)) {
        // The first summable value fixes the kind of the sum. Integers start a 64-bit integer sum,
        // which stays exact.
        if (!Sum.isValid()) {
            DisplayFormat = Field->DisplayFormat;
            HasFormat = !DisplayFormat.isEmpty();
            Sum = isIntegerLike(v) ? QVariant(qint64(0)) : QVariant(0.0);
            dateSum_ = isDateLike(v);
        }
        // A value of another kind turns the sum into a double: 2 and then 2.5 gives 4.5, and later
        // integers are added to that.
        if (isIntegerLike(v) && Sum.typeId() == QMetaType::LongLong)
            Sum = Sum.toLongLong() + v.toLongLong();
        else
            Sum = numberOf(Sum) + numberOf(v);
        ++Count;
    }
}

namespace {
// Plain currency text: the value rounded to the currency's four decimals, without trailing zeros.
QString currencyText(double v) { return kv::FormatFloat(QStringLiteral("0.####"), std::round(v * 10000) / 10000); }
} // namespace

QString ThvsPrintFieldSumm::SumText() const
{
    QString text;
    if (Sum.isValid()) {
        // A sum of dates says nothing, so it prints empty; their average below is a date again.
        // The hook runs in either case, with the text found so far, just before that is returned.
        if (dateSum_)
            text.clear();
        else if (Sum.typeId() == QMetaType::LongLong)
            text = QString::number(Sum.toLongLong());
        else if (HasFormat)
            text = kv::FormatFloat(DisplayFormat, Sum.toDouble());
        else
            text = currencyText(Sum.toDouble());
    }
    if (Print && Print->OnRowSumEvent)
        Print->OnRowSumEvent(Field, DetailSum, crSum, Sum, CountNotNull, text);
    return text;
}

QString ThvsPrintFieldSumm::AverageText() const
{
    QString text;
    if (Count > 0) {
        // A mean date is the mean of the day values.
        if (dateSum_) {
            text = kv::DateToStr(kv::TDateTime(Sum.toDouble() / Count));
        } else if (Sum.typeId() == QMetaType::LongLong) {
            // halves to the even neighbour, the rounding of every mean the lists print
            const double avg = std::nearbyint(double(Sum.toLongLong()) * 10 / Count) / 10;
            text = HasFormat ? kv::FormatFloat(DisplayFormat, avg) : kv::FloatToStr(avg);
        } else {
            // Other numbers are rounded to four decimals, so 10 over 3 becomes 3.3333, before the
            // field's format is applied.
            const double avg = std::round(Sum.toDouble() / Count * 10000) / 10000;
            text = HasFormat ? kv::FormatFloat(DisplayFormat, avg) : currencyText(avg);
        }
    }
    if (Print && Print->OnRowSumEvent)
        Print->OnRowSumEvent(Field, DetailSum, crAverage, Sum, CountNotNull, text);
    return text;
}

// Each entry is allocated on its own, so the pointer returned stays valid when more entries are
// added.
ThvsPrintDataSetItem *ThvsPrintDataSetCollection::Add()
{
    items_.push_back(std::make_unique<ThvsPrintDataSetItem>(print_));
    return items_.back().get();
}

ThvsPrintDataSetItem *ThvsPrintDataSetCollection::FindByDataSet(const TDataSet *ds) const
{
    for (const auto &i : items_)
        if (i->DataSet() == ds)
            return i.get();
    return nullptr;
}

ThvsPrintDataSetItem *ThvsPrintDataSetCollection::FindByDataSetName(const QString &name) const
{
    for (const auto &i : items_)
        if (i->DataSet() && i->DataSet()->Name.compare(name, Qt::CaseInsensitive) == 0)
            return i.get();
    return nullptr;
}

TDataSet *ThvsPrintDataSetCollection::FindDataSetByName(const QString &name) const
{
    ThvsPrintDataSetItem *i = FindByDataSetName(name);
    return i ? i->DataSet() : nullptr;
}

TField *ThvsPrintDataSetCollection::FindField(const QString &name) const
{
    // Splits "dataset|field" at the first bar. Text without a bar, such as an empty group name,
    // gives null, which First takes as no grouping.
    const qsizetype bar = name.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return nullptr;
    TDataSet *ds = FindDataSetByName(name.left(bar));
    return ds ? ds->FindField(name.mid(bar + 1)) : nullptr;
}

QString ThvsPrintVariableItem::DisplayName() const
{
    if (!Group.isEmpty() && !Description.isEmpty())
        return Group + QStringLiteral("->") + Description;
    return !Group.isEmpty() ? Group : Description;
}

ThvsPrintVariableItem *ThvsPrintVariablenCollection::Add()
{
    items_.push_back(std::make_unique<ThvsPrintVariableItem>());
    return items_.back().get();
}

ThvsPrintVariableItem *ThvsPrintVariablenCollection::Find(const QString &name) const
{
    for (const auto &i : items_)
        if (i->Name.compare(name, Qt::CaseInsensitive) == 0)
            return i.get();
    return nullptr;
}

void ThvsPrintVariablenCollection::SetValue(const QString &name, const QString &value, const QString &description)
{
    // A known variable gets only the new value; the description counts just for one that is
    // created here, where a missing description falls back to the name.
    ThvsPrintVariableItem *v = Find(name);
    if (!v) {
        v = Add();
        v->SetName(name);
        v->SetDescription(description.isEmpty() ? name : description);
    }
    v->Value = value;
}

// ---- the layout component -----------------------------------------------------------------------

ThvsPrint::ThvsPrint()
    : DataSets(this), Page(this), HeadPaper(this), FootPaper(this), lastFont_(nullptr), lastPen_(nullptr)
{
    RegisterStandardItems();
}

ThvsPrint::~ThvsPrint() = default;

// The class names are written to the stream as ItemClass and looked up again when a layout is
// read, so changing one makes layouts that use it unreadable. The captions before the bar are free
// to change.
void ThvsPrint::RegisterStandardItems()
{
    auto reg = [this](const char *text, const char *cls, ThvsPrintItemFactory f) {
        RegisterItem(QString::fromUtf8(text), QString::fromLatin1(cls), std::move(f));
    };
    reg("v.Linie|vertikale Linie", "ThvsPrintVLine", [](ThvsPrintItem *o) { return std::make_unique<ThvsPrintVLine>(o); });
    reg("h.Linie|horizontale Linie", "ThvsPrintHLine", [](ThvsPrintItem *o) { return std::make_unique<ThvsPrintHLine>(o); });
    reg("neue Seite|neue Seite", "ThvsPrintBreak", [](ThvsPrintItem *o) { return std::make_unique<ThvsPrintBreak>(o); });
    reg("Bild", "ThvsPrintGraphic", [](ThvsPrintItem *o) { return std::make_unique<ThvsPrintGraphic>(o); });
    reg("Text", "ThvsPrintText", [](ThvsPrintItem *o) { return std::make_unique<ThvsPrintText>(o); });
    reg("Variable|Text zum Druck einer Variablen", "ThvsPrintVariable", [](ThvsPrintItem *o) { return std::make_unique<ThvsPrintVariable>(o); });
    reg("Memo|mehrzeiliger Text", "ThvsPrintMemo", [](ThvsPrintItem *o) { return std::make_unique<ThvsPrintMemo>(o); });
    reg("Box|Box (enthält mehere Druckelemente)", "ThvsPrintBox", [](ThvsPrintItem *o) { return std::make_unique<ThvsPrintBox>(o); });
    reg("Tabellebox|Tabellenbox (enthält mehere Druckelemente), wird für jeden Datensatz gedruckt", "ThvsPrintDBBox",
        [](ThvsPrintItem *o) { return std::make_unique<ThvsPrintDBBox>(o); });
    reg("Tabelle", "ThvsPrintGrid", [](ThvsPrintItem *o) { return std::make_unique<ThvsPrintGrid>(o); });
    reg("Adresse|Adressfeld für Briefe ...", "ThvsPrintAdress", [](ThvsPrintItem *o) { return std::make_unique<ThvsPrintAdress>(o); });
}

void ThvsPrint::RegisterItem(const QString &captionHint, const QString &className, ThvsPrintItemFactory create)
{
    // "v.Linie|vertikale Linie" gives the caption "v.Linie" and the rest as hint; a text without a
    // bar, such as "Bild", serves as both.
    const qsizetype bar = captionHint.indexOf(QLatin1Char('|'));
    ThvsPrintRegisterObject r;
    r.Caption = bar < 0 ? captionHint : captionHint.left(bar);
    r.Hint = bar < 0 ? captionHint : captionHint.mid(bar + 1);
    r.ClassName = className;
    r.Create = std::move(create);
    registry_.push_back(std::move(r));
}

// Creates an item of the class inside the container; it does not search for an existing one. Null
// means that the given item cannot hold others or that the class is not registered. The item is
// built with its owner already known, so its font starts from the container's.
ThvsPrintItem *ThvsPrint::FindItemClass(const QString &className, ThvsPrintItem *container)
{
    auto c = dynamic_cast<ThvsPrintItemContainer *>(container);
    if (!c)
        return nullptr;
    for (const ThvsPrintRegisterObject &r : registry_)
        if (r.ClassName == className)
            return c->Add(r.Create(c));
    return nullptr;
}

QString ThvsPrint::ItemCaption(const ThvsPrintItem *item) const
{
    for (const ThvsPrintRegisterObject &r : registry_)
        if (r.ClassName == item->ClassName())
            return r.Caption;
    return QStringLiteral("Item");
}

// Works in two ways: with a target the item goes to the end of that container, otherwise it goes
// directly before or after the reference item. A request that makes no sense is ignored and leaves
// the tree unchanged.
void ThvsPrint::MoveItem(ThvsPrintItemContainer *target, ThvsPrintItem *reference, bool before, ThvsPrintItem *moved)
{
    ThvsPrintItemContainer *from = moved ? moved->Container() : nullptr;
    if (!from)
        return;
    if (target) {
        for (const ThvsPrintItem *t = target; t; t = t->Owner())
            if (t == moved)
                return; // not into itself
        target->Add(from->Take(moved));
        return;
    }
    ThvsPrintItemContainer *to = reference ? reference->Container() : nullptr;
    if (!to || reference == moved)
        return;
    // The new place may lie inside the moved container. Taking that out would cut off the branch
    // it is to be put into, so such a move is refused before anything is changed.
    for (const ThvsPrintItem *t = to; t; t = t->Owner())
        if (t == moved)
            return;
    // The item is taken out before the reference is located, since that can shift positions.
    // Moving A before C in A, B, C: without A, C is at index 1, and the result is B, A, C; the old
    // index 2 would have put A behind C.
    auto item = from->Take(moved);
    const int k = to->IndexOf(reference);
    to->Add(std::move(item), before ? k : k + 1);
}

void ThvsPrint::ClearItems()
{
    Page.Head.Clear();
    Page.Content.Clear();
    Page.Foot.Clear();
}

void ThvsPrint::ClearPaper()
{
    HeadPaper.Clear();
    FootPaper.Clear();
}

void ThvsPrint::NewReport()
{
    // Only the items go; page settings and GUID stay, and the hook may fill the empty layout.
    ClearItems();
    if (OnCreateNewReport)
        OnCreateNewReport(*this);
}

QString ThvsPrint::GetGUID() const
{
    if (guid_ == QByteArray(16, '\0'))
        return QString();
    return QUuid::fromRfc4122(guid_).toString(QUuid::WithBraces).toUpper();
}

void ThvsPrint::SetGUID(const QString &guid)
{
    if (guid.trimmed().isEmpty()) {
        guid_ = QByteArray(16, '\0');
        return;
    }
    // Text that does not parse as a GUID raises before the old value is changed.
    const QUuid u(guid.trimmed());
    if (u.isNull())
        throw EhvsPrintError(QStringLiteral("'%1' ist keine gültige GUID").arg(guid));
    guid_ = u.toRfc4122();
}

QString ThvsPrint::GetVariableText(const QString &name) const
{
    const ThvsPrintVariableItem *v = Variables.Find(name);
    return v ? v->Value : QString();
}

// ---- layout stream -----------------------------------------------------------------------------

namespace {

// Flattens nested objects into dotted names: prefix "Page.", then "Font", then "Size" gives
// "Page.Font.Size". applyProp takes such names apart again. The items of a collection start with
// an empty prefix, as each of them is an object of its own in the stream.
void writeProps(const ThvsPersistent &obj, const QByteArray &prefix, std::vector<SProperty> &out)
{
    for (const TPropInfo &p : obj.Props()) {
        if (!obj.IsStored(p))
            continue;
        const QByteArray name = prefix + p.Name.toLatin1();
        switch (p.Kind) {
        case pkObject: writeProps(*p.Object(obj), name + '.', out); continue;
        case pkCollection: {
            SValue c = SValue::collection();
            const TCollectionBase *coll = p.Collection(obj);
            for (int k = 0; k < coll->Count(); ++k) {
                SCollectionItem item;
                writeProps(*coll->ItemAt(k), QByteArray(), item.props);
                c.items.push_back(std::move(item));
            }
            out.push_back({name, std::move(c)});
            continue;
        }
        default: break;
        }
        const QVariant v = p.Get(obj);
        switch (p.Kind) {
        case pkInteger: out.push_back({name, SValue::integer(v.toLongLong())}); break;
        case pkDouble: out.push_back({name, SValue::extended(v.toDouble())}); break;
        case pkBoolean: out.push_back({name, SValue::boolean(v.toBool())}); break;
        case pkString: out.push_back({name, SValue::text(v.toString())}); break;
        case pkEnum: out.push_back({name, SValue::ident(p.Names->value(v.toInt()))}); break;
        case pkSet: {
            QStringList elements;
            // Lists the names of the bits that are set: a font style of 5 is 1 + 4 and is written
            // as bold and underline.
            for (int b = 0; b < p.Names->size(); ++b)
                if (v.toInt() & (1 << b))
                    elements.append(p.Names->at(b));
            out.push_back({name, SValue::set(elements)});
            break;
        }
        case pkColor: {
            QString ident;
            out.push_back({name, hvsPrint::ColorToIdent(v.toInt(), ident) ? SValue::ident(ident) : SValue::integer(v.toInt())});
            break;
        }
        // Lists and pictures carry a suffix after their name, which applyProp demands when
        // reading; the two places must agree.
        case pkStrings: out.push_back({name + ".Strings", SValue::stringList(v.toStringList())}); break;
        case pkPicture: out.push_back({name + ".Data", SValue::binary(v.toByteArray())}); break;
        default: break;
        }
    }
}

[[noreturn]] void badValue(const QString &path, const QString &why)
{
    throw EhvsPrintError(QStringLiteral("Fehler beim Lesen der Eigenschaft %1: %2").arg(path, why));
}

// Sets one property from a dotted path. Each nested object takes the front name and passes on the
// rest, while the full name travels along for the error text. Whatever is unknown or has the wrong
// type raises instead of being skipped. The depth limit keeps a stream from nesting collections
// without end.
void applyProp(ThvsPersistent &obj, const QStringList &path, const SValue &v, const QString &full, int depth = 0)
{
    if (path.isEmpty() || depth > 8)
        badValue(full, QStringLiteral("ungültiger Name"));
    const TPropInfo *p = obj.FindProp(path.front());
    if (!p)
        badValue(full, QStringLiteral("Eigenschaft existiert nicht"));
    const bool last = path.size() == 1;
    if (p->Kind == pkObject) {
        if (last)
            badValue(full, QStringLiteral("Objekt ohne Untereigenschaft"));
        applyProp(*p->Object(obj), path.mid(1), v, full, depth + 1);
        return;
    }
    const QString sub = last ? QString() : path.mid(1).join(QLatin1Char('.'));
    auto textList = [&] {
        if (v.type != vaList)
            badValue(full, QStringLiteral("Liste erwartet"));
        QStringList lines;
        for (const SValue &e : v.list) {
            if (!e.isText())
                badValue(full, QStringLiteral("Text erwartet"));
            lines.append(e.s);
        }
        return lines;
    };
    switch (p->Kind) {
    case pkStrings:
        if (sub.compare(QLatin1String("Strings"), Qt::CaseInsensitive) != 0)
            badValue(full, QStringLiteral("'Strings' erwartet"));
        p->Set(obj, textList());
        return;
    case pkPicture:
        if (sub.compare(QLatin1String("Data"), Qt::CaseInsensitive) != 0 || v.type != vaBinary)
            badValue(full, QStringLiteral("Bilddaten erwartet"));
        p->Set(obj, v.raw);
        return;
    case pkCollection: {
        TCollectionBase *coll = p->Collection(obj);
        if (!last) {
            // the older form of a column's fields: a list of names
            if (sub.compare(QLatin1String("Strings"), Qt::CaseInsensitive) != 0 || !p->Set)
                badValue(full, QStringLiteral("ungültiger Name"));
            p->Set(obj, textList());
            return;
        }
        if (v.type != vaCollection)
            badValue(full, QStringLiteral("Sammlung erwartet"));
        // A collection in the stream replaces the present items; it is not added to them.
        coll->Clear();
        for (const SCollectionItem &item : v.items) {
            ThvsPersistent *target = coll->AddItem();
            for (const SProperty &ip : item.props) {
                const QString n = QString::fromUtf8(ip.name);
                // Item properties may be dotted themselves. Their error text joins both names, so
                // the message leads to the property inside the collection.
                applyProp(*target, n.split(QLatin1Char('.')), ip.value, full + QLatin1Char('.') + n, depth + 1);
            }
        }
        return;
    }
    default:
        break;
    }
    // The remaining kinds are plain values and cannot have a part behind them.
    if (!last)
        badValue(full, QStringLiteral("ungültiger Name"));
    QVariant value;
    switch (p->Kind) {
    case pkInteger:
        // The range is checked on the 64-bit value, before it is narrowed to an int.
        if (!v.isInteger() || v.i < INT32_MIN || v.i > INT32_MAX) badValue(full, QStringLiteral("Ganzzahl erwartet"));
        value = int(v.i);
        break;
    case pkDouble: {
        // Whole numbers are accepted as well. The bound also catches infinite values and those
        // that are not numbers, which would spoil all positions computed from them.
        if (!v.isFloat() && !v.isInteger()) badValue(full, QStringLiteral("Zahl erwartet"));
        const double d = v.toDouble();
        if (!std::isfinite(d) || std::fabs(d) > 1e6) badValue(full, QStringLiteral("Zahl außerhalb des Bereichs"));
        value = d;
        break;
    }
    case pkBoolean:
        if (v.type != vaTrue && v.type != vaFalse) badValue(full, QStringLiteral("True oder False erwartet"));
        value = v.type == vaTrue;
        break;
    case pkString:
        if (!v.isText()) badValue(full, QStringLiteral("Text erwartet"));
        value = v.s;
        break;
    case pkEnum: {
        // The index in the name list is the value; anything but an identifier counts as not found.
        const int k = v.type == vaIdent ? int(p->Names->indexOf(v.s, Qt::CaseInsensitive)) : -1;
        if (k < 0) badValue(full, QStringLiteral("unbekannter Wert '%1'").arg(v.s));
        value = k;
        break;
    }
    case pkSet: {
        if (v.type != vaSet) badValue(full, QStringLiteral("Menge erwartet"));
        int bits = 0;
        for (const QString &e : v.setElements()) {
            const int k = int(p->Names->indexOf(e, Qt::CaseInsensitive));
            if (k < 0) badValue(full, QStringLiteral("unbekannter Wert '%1'").arg(e));
            bits |= 1 << k;
        }
        value = bits;
        break;
    }
    case pkColor: {
        int c = 0;
        if (v.type == vaIdent) {
            if (!hvsPrint::IdentToColor(v.s, c)) badValue(full, QStringLiteral("unbekannte Farbe '%1'").arg(v.s));
        } else if (v.isInteger() && v.i >= INT32_MIN && v.i <= qint64(UINT32_MAX)) {
            c = int(quint32(v.i));
        } else {
            badValue(full, QStringLiteral("Farbe erwartet"));
        }
        value = c;
        break;
    }
    default:
        badValue(full, QStringLiteral("nicht lesbar"));
    }
    if (!p->Set)
        badValue(full, QStringLiteral("nur lesbar"));
    p->Set(obj, value);
}

// Writes the tree as a flat list, each container directly followed by its children one level
// deeper. A box holding a text becomes level 0 ThvsPrintBox, then level 1 ThvsPrintText.
void flatten(const ThvsPrintItemContainer &c, int level, SValue &coll)
{
    for (int k = 0; k < c.Count(); ++k) {
        const ThvsPrintItem *item = c.Items(k);
        SCollectionItem e;
        // ReadList depends on this order: the level must be known when ItemClass creates the item,
        // and the item must exist when its properties arrive.
        e.props.push_back({"Level", SValue::integer(level)});
        e.props.push_back({"ItemClass", SValue::text(item->ClassName())});
        writeProps(*item, "Item.", e.props);
        coll.items.push_back(std::move(e));
        if (auto cc = dynamic_cast<const ThvsPrintItemContainer *>(item))
            flatten(*cc, level + 1, coll);
    }
}

SObject layoutObject(const ThvsPrint &p, const QString &guid)
{
    SObject root;
    root.className = "ThvsPrint";
    if (!guid.isEmpty())
        root.props.push_back({"GUID", SValue::text(guid)});
    // The page goes before the lists. Items leave out font parts equal to their container's, so
    // the container's font has to be read before the items are created.
    writeProps(p.Page, "Page.", root.props);
    root.props.push_back({"PrintPaper", SValue::boolean(p.PrintPaper)});
    const std::pair<const char *, const ThvsPrintItemContainer *> lists[] = {
        {"HeadList", &p.Page.Head}, {"ContentList", &p.Page.Content}, {"FootList", &p.Page.Foot}};
    for (const auto &[name, list] : lists) {
        SValue coll = SValue::collection();
        flatten(*list, 0, coll);
        root.props.push_back({name, std::move(coll)});
    }
    return root;
}

} // namespace

// Reads one layout stream into a fresh layout.
class ThvsPrintLoader {
public:
    static void Read(ThvsPrint &p, const SObject &root)
    {
        if (root.className != "ThvsPrint")
            throw EhvsPrintError(QStringLiteral("Kein Layout: Klasse %1").arg(QString::fromUtf8(root.className)));
        // Must come first, since the stream names only values that differ from these.
        p.Page.ResetToUnwritten();
        for (const SProperty &prop : root.props) {
            const QString name = QString::fromUtf8(prop.name);
            if (name == QLatin1String("GUID")) {
                if (!prop.value.isText())
                    badValue(name, QStringLiteral("Text erwartet"));
                p.SetGUID(prop.value.s);
            } else if (name == QLatin1String("PrintPaper")) {
                if (prop.value.type != vaTrue && prop.value.type != vaFalse)
                    badValue(name, QStringLiteral("True oder False erwartet"));
                p.PrintPaper = prop.value.type == vaTrue;
            } else if (name.startsWith(QLatin1String("Page."))) {
                applyProp(p.Page, name.mid(5).split(QLatin1Char('.')), prop.value, name);
                // Runs for each part of the page font, and replaces the list fonts whole. This
                // works because the page lists Font before Head, Foot and Content, so a list's own
                // font parts are read later and win.
                if (name.startsWith(QLatin1String("Page.Font.")))
                    for (ThvsPrintList *l : std::initializer_list<ThvsPrintList *>{&p.Page.Head, &p.Page.Foot, &p.Page.Content})
                        l->Font.Assign(p.Page.Font); // unwritten list font parts are the page's
            } else if (name == QLatin1String("HeadList") || name == QLatin1String("ContentList") || name == QLatin1String("FootList")) {
                ThvsPrintItemContainer &list = name == QLatin1String("HeadList") ? static_cast<ThvsPrintItemContainer &>(p.Page.Head)
                                             : name == QLatin1String("FootList") ? static_cast<ThvsPrintItemContainer &>(p.Page.Foot)
                                                                                 : p.Page.Content;
                ReadList(p, list, prop, name);
            } else {
                badValue(name, QStringLiteral("Eigenschaft existiert nicht"));
            }
        }
    }

private:
    // Rebuilds the tree from the levels. The stack holds the branch from the list down to the
    // latest item; an entry's parent is the nearest earlier item with a lower level.
    static void ReadList(ThvsPrint &p, ThvsPrintItemContainer &list, const SProperty &prop, const QString &name)
    {
        if (prop.value.type != vaCollection)
            badValue(name, QStringLiteral("Sammlung erwartet"));
        list.Clear();
        std::vector<std::pair<int, ThvsPrintItem *>> stack;
        int n = 0;
        for (const SCollectionItem &e : prop.value.items) {
            ++n;
            int level = 0;
            ThvsPrintItem *item = nullptr;
            for (const SProperty &ip : e.props) {
                const QString pn = QString::fromUtf8(ip.name);
                const QString where = QStringLiteral("%1[%2].%3").arg(name).arg(n - 1).arg(pn);
                if (pn == QLatin1String("Level")) {
                    if (!ip.value.isInteger() || ip.value.i < 0 || ip.value.i > 32)
                        badValue(where, QStringLiteral("Ebene 0 bis 32 erwartet"));
                    level = int(ip.value.i);
                } else if (pn == QLatin1String("ItemClass")) {
                    if (!ip.value.isText())
                        badValue(where, QStringLiteral("Text erwartet"));
                    // For levels 0, 1, 1, 0 the second 1 removes the first one and lands in the
                    // level 0 item; the last 0 empties the stack and goes into the list itself.
                    while (!stack.empty() && stack.back().first >= level)
                        stack.pop_back();
                    ThvsPrintItem *parent = stack.empty() ? &list : stack.back().second;
                    item = p.FindItemClass(ip.value.s, parent);
                    if (!item)
                        badValue(where, QStringLiteral("unbekannte Klasse '%1' oder kein Container").arg(ip.value.s));
                    stack.emplace_back(level, item);
                } else if (pn.startsWith(QLatin1String("Item."))) {
                    if (!item)
                        badValue(where, QStringLiteral("Element ohne ItemClass"));
                    applyProp(*item, pn.mid(5).split(QLatin1Char('.')), ip.value, where);
                } else {
                    badValue(where, QStringLiteral("Eigenschaft existiert nicht"));
                }
            }
        }
    }
};

// Moves the contents of a freshly read layout into this one. The fresh layout's lists are empty
// afterwards. Data sets, variables, papers and the GUID are not taken, as they belong to the
// program's layout and not to the stored design.
void ThvsPrint::TakeOver(ThvsPrint &fresh)
{
    Page.Visible = fresh.Page.Visible;
    Page.Font.Assign(fresh.Page.Font);
    Page.MarginLeft = fresh.Page.MarginLeft;
    Page.MarginRight = fresh.Page.MarginRight;
    Page.MarginTop = fresh.Page.MarginTop;
    Page.MarginBottom = fresh.Page.MarginBottom;
    Page.Width = fresh.Page.Width;
    Page.Height = fresh.Page.Height;
    Page.Orientation = fresh.Page.Orientation;
    PrintPaper = fresh.PrintPaper;
    const std::pair<ThvsPrintList *, ThvsPrintList *> lists[] = {
        {&Page.Head, &fresh.Page.Head}, {&Page.Content, &fresh.Page.Content}, {&Page.Foot, &fresh.Page.Foot}};
    for (auto [mine, theirs] : lists) {
        mine->Visible = theirs->Visible;
        mine->Font.Assign(theirs->Font);
        mine->Height = theirs->Height;
        // Destroys the former items, so pointers to them must not be used after a load.
        mine->Clear();
        // Taking the first item each time keeps the order.
        while (theirs->Count() > 0)
            mine->Add(theirs->Take(theirs->Items(0)));
    }
    Page.Head.Height2 = fresh.Page.Head.Height2;
    Page.Foot.Height2 = fresh.Page.Foot.Height2;
}

// Returns whether the stream carries the same GUID as this layout, which keeps its own in either
// case. The result does not tell success: failures raise, and then this layout is unchanged.
bool ThvsPrint::LoadFromStream(const QByteArray &stream)
{
    const QByteArray ownGuid = guid_;
    auto restore = qScopeGuard([&] { guid_ = ownGuid; });
    ThvsPrint fresh;
    fresh.registry_ = registry_;
    // The binary form is tried first, then the text form. The second try gets a new layout,
    // because the first may have stopped half-way with some items already read.
    try {
        ThvsPrintLoader::Read(fresh, readBinary(stream));
    } catch (const kv::Exception &binaryError) {
        ThvsPrint again;
        again.registry_ = registry_;
        try {
            ThvsPrintLoader::Read(again, readText(stream));
        } catch (const kv::Exception &textError) {
            // a stored layout says more with the binary error, a file with the text error
            throw EhvsPrintError(hasBinarySignature(stream) ? binaryError.message() : textError.message());
        }
        TakeOver(again);
        return again.guid_ == ownGuid;
    }
    TakeOver(fresh);
    return fresh.guid_ == ownGuid;
}

QByteArray ThvsPrint::TextToBinaryStream(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EhvsPrintError(QStringLiteral("Die Datei %1 kann nicht geöffnet werden: %2").arg(fileName, kv::FileErrorText(f)));
    return textToBinary(f.readAll());
}

bool ThvsPrint::LoadFromFile(const QString &fileName)
{
    // Errors in the text of the file come as StreamError; they are passed on as the layout's own
    // error type, so callers need to catch only that one.
    try {
        return LoadFromStream(TextToBinaryStream(fileName));
    } catch (const StreamError &e) {
        throw EhvsPrintError(e.message());
    }
}

QByteArray ThvsPrint::SaveToStream()
{
    // The flag is set just for the time of writing and is put back also when writing raises.
    QScopedValueRollback<bool> saving(saving_, true);
    return writeBinary(layoutObject(*this, GetGUID()));
}

void ThvsPrint::SaveToFile(const QString &fileName)
{
    // The text is complete before the file is opened, so a layout that cannot be written out does
    // not cost the old file its contents.
    const QByteArray text = binaryToText(SaveToStream());
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size())
        throw EhvsPrintError(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(fileName, kv::FileErrorText(f)));
}

// Papers are stored in the form of an ordinary layout, with the head paper as its head list and
// the foot paper as its foot list. LoadPaperFromStream reads them back the same way.
QByteArray ThvsPrint::SavePaperToStream()
{
    ThvsPrint temp;
    temp.Page.Head.Height = HeadPaper.Height;
    temp.Page.Foot.Height = FootPaper.Height;
    // the temporary lists borrow the items for the time of writing
    auto moveAll = [](ThvsPrintItemContainer &from, ThvsPrintItemContainer &to) {
        while (from.Count() > 0)
            to.Add(from.Take(from.Items(0)));
    };
    moveAll(HeadPaper, temp.Page.Head);
    moveAll(FootPaper, temp.Page.Foot);
    // The guard gives the items back also when saving raises. It is declared after temp and so
    // runs before temp is destroyed, which would otherwise take the items with it.
    auto giveBack = qScopeGuard([&] {
        moveAll(temp.Page.Head, HeadPaper);
        moveAll(temp.Page.Foot, FootPaper);
    });
    return temp.SaveToStream();
}

void ThvsPrint::SavePaperToFile(const QString &fileName)
{
    const QByteArray text = binaryToText(SavePaperToStream());
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size())
        throw EhvsPrintError(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(fileName, kv::FileErrorText(f)));
}

// A null pointer means no paper and clears both. Otherwise the stream is first read into a
// temporary layout, so an unreadable one raises before the present paper is cleared.
void ThvsPrint::LoadPaperFromStream(const QByteArray *stream)
{
    if (!stream) {
        ClearPaper();
        return;
    }
    ThvsPrint temp;
    temp.registry_ = registry_;
    temp.LoadFromStream(*stream);
    ClearPaper();
    HeadPaper.Height = temp.Page.Head.Height;
    FootPaper.Height = temp.Page.Foot.Height;
    while (temp.Page.Head.Count() > 0)
        HeadPaper.Add(temp.Page.Head.Take(temp.Page.Head.Items(0)));
    while (temp.Page.Foot.Count() > 0)
        FootPaper.Add(temp.Page.Foot.Take(temp.Page.Foot.Items(0)));
}

void ThvsPrint::LoadPaperFromFile(const QString &fileName)
{
    const QByteArray bin = TextToBinaryStream(fileName);
    LoadPaperFromStream(&bin);
}

// ---- rendering ---------------------------------------------------------------------------------

void ThvsPrint::ApplyFont(const ThvsPrintFont &f, Writer &w)
{
    // Sets only what differs from the font last applied. A change of name or size goes through
    // setFont, after which colour and style are set again too; a change of colour or style alone
    // needs no setFont. The cache is right only while nobody else changes the writer's font.
    if (!fontValid_ || lastFont_.Name != f.Name || lastFont_.Size != f.Size) {
        w.setFont(f.Name, f.Size);
        w.font.color = quint32(f.Color);
        w.font.style = quint8(f.Style & 15);
    } else {
        if (lastFont_.Color != f.Color)
            w.font.color = quint32(f.Color);
        if (lastFont_.Style != f.Style)
            w.font.style = quint8(f.Style & 15);
    }
    lastFont_.Assign(f);
    fontValid_ = true;
}

void ThvsPrint::ApplyPen(const ThvsPrintPen &p, Writer &w)
{
    if (penValid_ && lastPen_.Color == p.Color && lastPen_.Size == p.Size && lastPen_.Style == p.Style)
        return;
    w.pen.color = quint32(p.Color);
    // The inside-frame style is drawn as a solid line. The width is a tenth of the size without
    // its sign, but at least 0.05: size 1 gives 0.1, -3 gives 0.3 and 0 gives 0.05.
    w.pen.style = quint8(p.Style == psInsideFrame ? psSolid : p.Style);
    w.pen.width = std::max(0.05, 0.1 * std::abs(p.Size));
    lastPen_.Assign(p);
    penValid_ = true;
}

// Prints the whole layout to one writer. It only prepares: execute at the end drives the pages
// through the four callbacks. A second call while one is running raises, since both would share
// the page geometry, the caches and the position of the data sets.
void ThvsPrint::Render(Writer &w)
{
    if (rendering_)
        throw EhvsPrintError(QStringLiteral("Das Layout wird bereits gedruckt"));
    // Runs before the data sets are collected, so a handler may still open them or change the
    // layout.
    if (OnBeforePrint)
        OnBeforePrint(*this);
    rendering_ = true;
    activeWriter_ = &w;
    std::vector<ThvsPrintDataSetItem *> open;
    // Printing moves the data sets, so the place of each open one is noted. Only those noted here
    // are put back later; one opened during printing is left where it is.
    for (int k = 0; k < DataSets.Count(); ++k) {
        ThvsPrintDataSetItem *e = DataSets.GetItem(k);
        if (e->DataSet() && e->DataSet()->Active()) {
            e->SavedBookmark = e->DataSet()->GetBookmark();
            if (e->DisableControls)
                e->DataSet()->DisableControls();
            open.push_back(e);
        }
    }
    // Undoes the preparation also when a callback raises. The record is restored before the
    // controls are enabled, so that they show the old place at once. The callbacks are removed
    // because they refer to this layout.
    auto finish = qScopeGuard([&] {
        for (ThvsPrintDataSetItem *e : open) {
            TDataSet *ds = e->DataSet();
            if (ds->Active() && e->SavedBookmark && ds->BookmarkValid(e->SavedBookmark))
                ds->GotoBookmark(e->SavedBookmark);
            e->SavedBookmark = 0;
            if (e->DisableControls)
                ds->EnableControls();
        }
        rendering_ = false;
        activeWriter_ = nullptr;
        InvalidateFontPen();
        w.onPrint = w.onNewPage = w.onPrintHeader = w.onPrintFooter = nullptr;
    });
    contentFinished_ = false;
    InvalidateFontPen();
    w.setOrientation(Page.Orientation == poLandscape);
    w.setPaperSize(Page.Width, Page.Height);
    // The margins are at least as wide as the writer's own minimum, so the layout may ask for
    // zero.
    w.marginLeft = std::max(Page.MarginLeft, w.minMarginLeft());
    w.marginRight = std::max(Page.MarginRight, w.minMarginRight());
    w.marginTop = std::max(Page.MarginTop, w.minMarginTop());
    w.marginBottom = std::max(Page.MarginBottom, w.minMarginBottom());
    // The edges follow from the writer's page size, which is why orientation and paper are set
    // before. A page 21 wide with margins of 2 gives edges at 2 and 19.
    PageLeft = w.marginLeft;
    PageTop = w.marginTop;
    PageRight = w.pageWidth() - w.marginRight;
    PageBottom = w.pageHeight() - w.marginBottom;
    ApplyFont(Page.Font, w);
    w.onPrint = [this, &w] { PrintContent(w); };
    w.onNewPage = [this, &w] { NewPage(w); };
    w.onPrintHeader = [this, &w] { PrintHeader(w); };
    w.onPrintFooter = [this, &w] { PrintFooter(w); };
    w.execute();
}

kv::report::Document ThvsPrint::RenderDocument()
{
    pageTotal_ = 0;
    pageTotalUsed_ = false;
    // The page total is known after the last page: the texts showing it are completed then, and
    // the table rules of pages before the last kept. A text measured for layout with it (wrapped,
    // spread) is laid out again in a second pass that knows the total.
    Writer first;
    // With a mark set, GetVariableValue prints the mark in place of the total, and finishDeferred
    // replaces it afterwards.
    first.deferredMark = QString(pageTotalMark);
    Render(first);
    // No text asked for the total, so only the deferred parts are closed and one pass is enough.
    if (!pageTotalUsed_) {
        first.finishDeferred(QString(), 0);
        return first.takeDocument();
    }
    pageTotal_ = first.currentPage();
    if (!first.deferredMeasured()) {
        first.finishDeferred(QString::number(pageTotal_), pageTotal_);
        return first.takeDocument();
    }
    // A total that moves the content (more digits wrap a text onto more lines) can change the page
    // count: render again until the total printed is the count rendered.
    std::optional<Writer> next;
    // The first repeat assumes the count of the marked pass, each later one the count of the
    // repeat before. If 99 pages become 100 once the total is printed, the next pass prints 100
    // and ends the loop if it again has 100 pages. Counts that do not settle stop after four
    // passes, and the last document is used.
    for (int pass = 0; pass < 4; ++pass) {
        pageTotal_ = pass == 0 ? first.currentPage() : next->currentPage();
        // Each pass needs an empty writer. It has no mark, so the number in pageTotal_ is printed.
        next.emplace();
        Render(*next);
        if (next->currentPage() == pageTotal_)
            break;
    }
    return next->takeDocument();
}

namespace {
// One folder for all layouts of the program, starting with the user's documents folder.
// SetPDFDirectory also adds the closing slash, so callers can append a file name directly.
QString &pdfFolder()
{
    static QString folder = [] {
        QString f;
        hvs_SHFolder::GetMyDocumentsFolder(f);
        if (!f.isEmpty() && !f.endsWith(QLatin1Char('/')))
            f += QLatin1Char('/');
        return f;
    }();
    return folder;
}
} // namespace

void ThvsPrint::SetPDFDirectory(const QString &folder)
{
    // A folder that does not exist is ignored without an error, and the former one stays in use.
    if (folder.isEmpty() || !QDir(folder).exists())
        return;
    pdfFolder() = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString ThvsPrint::PDFDirectory() { return pdfFolder(); }

QString ThvsPrint::RenderToFile()
{
    const QByteArray bytes = RenderDocument().toBytes();
    QTemporaryFile f(QDir::tempPath() + QStringLiteral("/korvanel_XXXXXX.kvdoc"));
    // The file has to outlive this object; whoever receives the name has to delete it.
    f.setAutoRemove(false);
    if (!f.open() || f.write(bytes) != bytes.size())
        throw EhvsPrintError(QStringLiteral("Das Druckdokument kann nicht gespeichert werden: %1").arg(kv::FileErrorText(f)));
    return f.fileName();
}

// Runs at the start of each page and works out the room left for the content between head and
// foot. With PageTop 1 and a first-page head of 3, content starts at 4; on later pages the head's
// Height counts instead.
void ThvsPrint::NewPage(Writer &w)
{
    for (ThvsPrintItemContainer *c : std::initializer_list<ThvsPrintItemContainer *>{&HeadPaper, &FootPaper, &Page.Head, &Page.Content, &Page.Foot})
        c->ClearPrintedAll();
    Page.Printed = true;
    ContentLeft = PageLeft; ContentTop = PageTop; ContentRight = PageRight; ContentBottom = PageBottom;
    if (Page.Head.PrintVisible(w))
        ContentTop += w.currentPage() == 1 ? Page.Head.Height2 : Page.Head.Height;
    // Reserves the height of the running foot. Whether this will be the last page is not known
    // yet; PrintContentList checks the other height when the content has ended.
    if (Page.Foot.Visible == pvAlways || Page.Foot.Visible == pvSequence)
        ContentBottom -= Page.Foot.Height;
    w.sectionTop = ContentTop;
    w.sectionBottom = ContentBottom;
}

// The papers are drawn first, so the head lies over the letter paper.
void ThvsPrint::PrintHeader(Writer &w)
{
    HeadPaper.PrintTemplate(w);
    FootPaper.PrintTemplate(w);
    Page.Head.PrintSection(w);
    InvalidateFontPen(); // the writer's font goes back to the content's after the header
}

void ThvsPrint::PrintContent(Writer &w)
{
    Page.Content.PrintContentList(w);
    // While the paper is edited a second page is forced, so that elements meant for later pages
    // can be seen as well.
    if (IsDesigning() && paperEdit_ && w.currentPage() == 1)
        w.newPage();
    // Set only after the content has been printed. Feet of the pages before are thereby printed as
    // running ones, and only those from now on count as the last.
    contentFinished_ = true;
}

// The foot must be printed first, as the content's design frame ends where it begins, or at the
// margin when it was not shown. The frame of the selected item is drawn last to lie on top, and
// only on a page where that item was printed.
void ThvsPrint::PrintFooter(Writer &w)
{
    Page.Foot.PrintSection(w);
    Page.Content.PrBottom = Page.Foot.Printed ? Page.Foot.PrTop : PageBottom;
    if (!paperEdit_)
        Page.Content.DrawDesignFrame(w, 12632256);
    if (selected_ && selected_->Printed)
        selected_->DrawDesignFrame(w, 255);
    InvalidateFontPen();
}

// Replaces names in square brackets: "Seite [PageNo]" gives "Seite 3" on page 3. A new opening
// bracket or the end of the text inside a name puts the collected letters out as plain text,
// without their bracket, so "[a[PageNo]" gives "a3". A closing bracket without an opening one
// stays.
QString ThvsPrint::ReplacePlaceholders(const QString &text, Writer &w)
{
    QString result, name;
    bool open = false;
    for (QChar c : text) {
        if (c == QLatin1Char('[')) {
            if (open)
                result += name;
            name.clear();
            open = true;
        } else if (c == QLatin1Char(']') && open) {
            result += GetVariableValue(name, w);
            name.clear();
            open = false;
        } else if (open) {
            name += c;
        } else {
            result += c;
        }
    }
    if (open)
        result += name;
    return result;
}

// The layout's variables are asked first, so one named "Date" takes the place of the built-in
// date. A name that fits nothing gives an empty text, so the placeholder vanishes from the print.
QString ThvsPrint::GetVariableValue(const QString &rawName, Writer &w)
{
    const QString name = rawName.trimmed();
    if (name.isEmpty())
        return QString();
    if (const ThvsPrintVariableItem *v = Variables.Find(name))
        return v->Value;
    if (name.compare(QLatin1String("PageNo"), Qt::CaseInsensitive) == 0)
        return QString::number(w.currentPage());
    if (name.compare(QLatin1String("Pages"), Qt::CaseInsensitive) == 0) {
        // Tells RenderDocument that the total was used and must be filled in. The text names both
        // numbers, such as "3 von 12".
        pageTotalUsed_ = true;
        if (!w.deferredMark.isEmpty())
            return QStringLiteral("%1 von %2").arg(w.currentPage()).arg(w.deferredMark);
        return QStringLiteral("%1 von %2").arg(w.currentPage()).arg(pageTotal_);
    }
    if (name.compare(QLatin1String("Date"), Qt::CaseInsensitive) == 0)
        return kv::DateToStr(kv::TDateTime::today());
    if (name.compare(QLatin1String("Time"), Qt::CaseInsensitive) == 0)
        return kv::TimeToStr(kv::TDateTime::now());
    const qsizetype bar = name.indexOf(QLatin1Char('|'));
    if (bar >= 0)
        if (ThvsPrintDataSetItem *e = DataSets.FindByDataSetName(name.left(bar)))
            return e->FieldValueText(name.mid(bar + 1));
    return QString();
}

// Lists what a text at the item's place can show. Inside a data set known to the layout these are
// its fields and those of the single-record sets below it. Elsewhere it is the page and date
// entries, the variables and the single-record sets without a master. The flag only drops the
// record number, and so changes nothing in the second case.
void ThvsPrint::FillFieldList(ThvsPrintItem *item, QStringList &list, bool fieldsOnly) const
{
    list.clear();
    TDataSet *ds = item ? item->GetDataSet() : nullptr;
    ThvsPrintDataSetItem *entry = ds ? DataSets.FindByDataSet(ds) : nullptr;
    if (entry) {
        if (!fieldsOnly)
            list.append(entry->Description + QStringLiteral("->Satznummer"));
        entry->ListFields(list);
        for (int k = 0; k < DataSets.Count(); ++k)
            if (DataSets.GetItem(k)->OnlyOneRecord && DataSets.GetItem(k)->MasterDataSet() == ds)
                DataSets.GetItem(k)->ListFields(list);
        return;
    }
    list << QStringLiteral("Seite") << QStringLiteral("Seitenzähler") << QStringLiteral("Datum") << QStringLiteral("Zeit");
    for (int k = 0; k < Variables.Count(); ++k) {
        const ThvsPrintVariableItem *v = Variables.GetItem(k);
        if (!v->Name.isEmpty() && !v->Description.isEmpty())
            list.append(v->DisplayName());
    }
    for (int k = 0; k < DataSets.Count(); ++k) {
        const ThvsPrintDataSetItem *e = DataSets.GetItem(k);
        if (e->DataSet() && e->OnlyOneRecord && !e->MasterDataSet())
            e->ListFields(list);
    }
}
