/*
 * Publishes the properties of the standard print items and draws them through the writer. Each
 * Print passes its position to ThvsPrintItem::Print and, where it needs room, compares the
 * available height before it draws; a result of false means that nothing was drawn. PrLeft, PrTop,
 * PrRight and PrBottom carry the item's place, so the Calc calls have to come before the drawing.
 * IsPrintable belongs before Print, because the variable item fetches its value there. Memo and
 * data box change pages themselves in the middle of their output.
 */
#include "printing/hvsPrintStd.h"

#include "printing/hvsPrintTools.h"

#include <QBuffer>
#include <QImageReader>
#include <cmath>

namespace {
// An available height of 0 means no limit: a need of 2.0 fits into 0 and into 2.0, but not into
// 1.9. The comparison has no tolerance.
bool fits(double available, double need) { return available == 0 || available >= need; }
const TPropInfo &justifyProp()
{
    // One shared description for text and memo. The default has to agree with the initial value of
    // ThvsPrintCustomText::Justify.
    static const TPropInfo p = PropField("Justify", pkEnum, &ThvsPrintCustomText::Justify).Type("TPrintJustify")
                                   .Elements(hvsPrint::JustifyNames()).Def(int(pjLeft));
    return p;
}
} // namespace

// ---- lines ------------------------------------------------------------------------------------

const TPropList &ThvsPrintCustomLine::Props() const
{
    // Built at the first call and then shared by all objects of the class, so nothing that belongs
    // to a single object may go in. The same holds for the other Props methods.
    static const TPropList props = PropsOf(ThvsPrintItem::Props(), {
        PropObject("Pen", &ThvsPrintCustomLine::Pen, "ThvsPrintPen"),
        PropField("Left", pkDouble, &ThvsPrintItem::Left),
        PropField("Top", pkDouble, &ThvsPrintItem::Top),
    });
    return props;
}

const TPropList &ThvsPrintHLine::Props() const
{
    static const TPropList props = PropsOf(ThvsPrintCustomLine::Props(), {PropField("Width", pkDouble, &ThvsPrintItem::Width)});
    return props;
}

bool ThvsPrintHLine::Print(Writer &w, double x, double y, double available)
{
    ThvsPrintItem::Print(w, x, y, available);
    // More than 0.2 must be left, so exactly 0.2 is refused; 0 stands for no limit here too.
    if (available != 0 && available <= 0.2)
        return false;
    CalcRight();
    w.line(PrLeft, PrTop, PrRight, PrTop);
    return true;
}

const TPropList &ThvsPrintVLine::Props() const
{
    static const TPropList props = PropsOf(ThvsPrintCustomLine::Props(), {PropField("Height", pkDouble, &ThvsPrintItem::Height)});
    return props;
}

bool ThvsPrintVLine::Print(Writer &w, double x, double y, double available)
{
    ThvsPrintItem::Print(w, x, y, available);
    // The line is not split over pages: its whole Height must fit.
    if (!fits(available, Height))
        return false;
    CalcBottom();
    w.line(PrLeft, PrTop, PrLeft, PrBottom);
    return true;
}

// ---- page break --------------------------------------------------------------------------------

const TPropList &ThvsPrintBreak::Props() const
{
    static const TPropList props = PropsOf(ThvsPrintItem::Props(), {PropField("MinHeight", pkDouble, &ThvsPrintBreak::MinHeight)});
    return props;
}

bool ThvsPrintBreak::Print(Writer &w, double x, double y, double available)
{
    ThvsPrintItem::Print(w, x, y, available);
    // At the top of the section the break is already fulfilled; a false here would ask for another
    // page and leave an empty one. The tolerance absorbs rounding in y.
    if (y <= w.sectionTop + 1e-9)
        return true;
    // False is the answer other items give when they do not fit. With MinHeight 5 and a section
    // bottom of 27, y = 20 leaves 7 and the break is skipped, while y = 23 leaves 4 and it takes
    // effect. With MinHeight 0 it takes effect everywhere below the section top.
    return MinHeight > 0 && w.sectionBottom - y >= MinHeight;
}

// ---- picture ------------------------------------------------------------------------------------

const TPropList &ThvsPrintGraphic::Props() const
{
    // Height and Width go through SetHeight and SetWidth, so that setting them as properties keeps
    // the proportions of the picture. Picture is described by hand because its setter also has to
    // work out the width.
    static const TPropList props = [this] {
        TPropInfo pic;
        pic.Name = QStringLiteral("Picture");
        pic.Kind = pkPicture;
        pic.TypeName = QStringLiteral("ThvsPrintPicture");
        pic.Get = [](const ThvsPersistent &o) { return QVariant(static_cast<const ThvsPrintGraphic &>(o).Picture()); };
        pic.Set = [](ThvsPersistent &o, const QVariant &v) { static_cast<ThvsPrintGraphic &>(o).SetPicture(v.toByteArray()); };
        return PropsOf(ThvsPrintItem::Props(), {
            PropField("Left", pkDouble, &ThvsPrintItem::Left),
            PropField("Top", pkDouble, &ThvsPrintItem::Top),
            PropField("Height", pkDouble, &ThvsPrintItem::Height).Def(2.0)
                .Setter([](ThvsPersistent &o, const QVariant &v) { static_cast<ThvsPrintGraphic &>(o).SetHeight(v.toDouble()); }),
            PropField("Width", pkDouble, &ThvsPrintItem::Width).Def(2.0)
                .Setter([](ThvsPersistent &o, const QVariant &v) { static_cast<ThvsPrintGraphic &>(o).SetWidth(v.toDouble()); }),
            pic,
        });
    }();
    return props;
}

QSize ThvsPrintGraphic::PixelSize() const
{
    QByteArray data = hvsPrintTools::PictureImage(picture_);
    // No picture or an unknown format gives an invalid QSize with negative sides, which is why the
    // callers test both sides for being above 0.
    if (data.isEmpty())
        return QSize();
    // The buffer refers to data instead of copying it, so data must live as long as the reader.
    QBuffer buf(&data);
    buf.open(QIODevice::ReadOnly);
    QImageReader r(&buf);
    return r.size();
}

// Keeps Height and derives Width from the pixel ratio: 400 x 200 pixels at a Height of 2 give a
// Width of 4. If the pixel size cannot be read, both measures stay as they were.
void ThvsPrintGraphic::SetPicture(const QByteArray &stored)
{
    // an empty class name is an empty picture
    picture_ = stored.isEmpty() || stored[0] == '\0' ? QByteArray() : stored;
    const QSize s = PixelSize();
    if (s.width() > 0 && s.height() > 0)
        Width = s.width() * Height / s.height();
}

void ThvsPrintGraphic::SetHeight(double h)
{
    if (h == Height)
        return;
    // Width is written to the field directly; going through SetWidth would compute Height a second
    // time. A picture of 300 x 150 pixels set to Height 3 gets Width 6.
    Height = h;
    const QSize s = PixelSize();
    if (s.width() > 0 && s.height() > 0)
        Width = s.width() * Height / s.height();
}

void ThvsPrintGraphic::SetWidth(double wd)
{
    // An unchanged value returns early and leaves Height alone, even if the two do not match the
    // picture's ratio.
    if (wd == Width)
        return;
    Width = wd;
    const QSize s = PixelSize();
    if (s.width() > 0 && s.height() > 0)
        Height = s.height() * Width / s.width();
}

// Tests the stored bytes and not the format. A picture in an unknown format still takes up its
// Height, although PrintPicture draws nothing for it.
bool ThvsPrintGraphic::IsPrintable(Writer &) { return !picture_.isEmpty(); }

bool ThvsPrintGraphic::Print(Writer &w, double x, double y, double available)
{
    ThvsPrintItem::Print(w, x, y, available);
    if (!fits(available, Height))
        return false;
    CalcRight();
    CalcBottom();
    hvsPrintTools::PrintPicture(w, ThvsRect{PrLeft, PrTop, PrRight, PrBottom}, picture_);
    return true;
}

// ---- texts ----------------------------------------------------------------------------------------

const TPropList &ThvsPrintCustomText::Props() const
{
    // Justify is left out at this level; text and memo add it themselves through justifyProp.
    static const TPropList props = PropsOf(ThvsPrintItem::Props(), {
        PropField("Left", pkDouble, &ThvsPrintItem::Left),
        PropField("Top", pkDouble, &ThvsPrintItem::Top),
        PropField("Width", pkDouble, &ThvsPrintItem::Width),
        PropObject("Font", &ThvsPrintCustomText::Font, "ThvsPrintFont"),
    });
    return props;
}

const TPropList &ThvsPrintText::Props() const
{
    static const TPropList props = PropsOf(ThvsPrintCustomText::Props(), {justifyProp(), PropField("Text", pkString, &ThvsPrintText::Text)});
    return props;
}

QString ThvsPrintText::GetText(Writer &) { return Text; }

bool ThvsPrintText::Print(Writer &w, double x, double y, double available)
{
    ThvsPrintItem::Print(w, x, y, available);
    const double lh = w.lineHeight();
    if (!fits(available, lh))
        return false;
    // The item is one line high whatever Height says.
    PrBottom = PrTop + lh;
    CalcRight();
    // PrintJustified passes on horizontal positions only, so the writer must be at the bottom of
    // the line beforehand.
    w.yPos = PrBottom;
    w.xPos = PrLeft;
    hvsPrintTools::PrintJustified(w, GetText(w), ThvsRect{PrLeft, PrTop, PrRight, PrBottom}, Justify);
    return true;
}

const TPropList &ThvsPrintVariable::Props() const
{
    // The inherited Text serves as the pattern into which FormatVariable puts the value.
    static const TPropList props = PropsOf(ThvsPrintText::Props(), {
        PropField("Variable", pkString, &ThvsPrintVariable::Variable).Type("ThvsPrintVariableName"),
        PropField("AlwaysPrint", pkBoolean, &ThvsPrintVariable::AlwaysPrint).Always(),
    });
    return props;
}

// Has a side effect: it stores the current value in LastValue, which GetText prints later. Without
// this call before Print, the value of an earlier output would appear. With no print object the
// value is empty, and AlwaysPrint alone decides.
bool ThvsPrintVariable::IsPrintable(Writer &w)
{
    ThvsPrint *p = GetPrint();
    LastValue = p ? p->GetVariableValue(Variable, w) : QString();
    return !LastValue.isEmpty() || AlwaysPrint;
}

QString ThvsPrintVariable::GetText(Writer &) { return hvsPrintTools::FormatVariable(LastValue, Text); }

const TPropList &ThvsPrintMemo::Props() const
{
    static const TPropList props = PropsOf(ThvsPrintCustomText::Props(), {
        justifyProp(),
        PropField("Text", pkStrings, &ThvsPrintMemo::Text).Type("TPrintMemo"),
    });
    return props;
}

// Fills lines greedily and breaks after blanks only. If 10 equally wide characters fit, "aaaa bbbb
// cccc" becomes "aaaa bbbb " and "cccc"; the trailing blank counts towards the width.
QStringList ThvsPrintMemo::Wrap(Writer &w, const QString &line, double width)
{
    if (w.textWidth(line) <= width)
        return {line};
    // words keep their trailing blank
    QStringList words;
    // After the loop this holds the text behind the last blank, which is handled separately below.
    QString word;
    for (QChar c : line) {
        word += c;
        if (c == QLatin1Char(' ')) {
            words.append(word);
            word.clear();
        }
    }
    QStringList out;
    QString current;
    for (const QString &wd : words) {
        if (w.textWidth(current + wd) <= width) {
            current += wd;
        } else {
            if (!current.isEmpty())
                out.append(current);
            // A word wider than the line is not broken but gets a line of its own, and the next
            // word starts afresh.
            if (w.textWidth(wd) > width) {
                out.append(wd);
                current.clear();
            } else {
                current = wd;
            }
        }
    }
    // The last word follows the same rule: it joins the current line if it fits, otherwise it
    // starts a new one.
    if (!word.isEmpty()) {
        if (w.textWidth(current + word) <= width) {
            out.append(current + word);
        } else {
            if (!current.isEmpty())
                out.append(current);
            out.append(word);
        }
    } else if (!current.isEmpty()) {
        // Reached when the text ends in a blank and the last words have not been put out yet.
        out.append(current);
    }
    return out;
}

bool ThvsPrintMemo::Print(Writer &w, double x, double y, double available)
{
    ThvsPrintItem::Print(w, x, y, available);
    if (Text.isEmpty())
        return true;
    const double lh = w.lineHeight();
    // Room for the first line is enough, since the rest can move to further pages.
    if (!fits(available, lh))
        return false;
    CalcRight();
    const double width = PrRight - PrLeft;
    ThvsPrint *p = GetPrint();
    QStringList lines;
    std::vector<bool> paragraphEnd;
    for (const QString &l : Text) {
        // Placeholders are replaced before wrapping, so that the width is measured on the text
        // that gets printed.
        const QStringList wrapped = Wrap(w, p ? p->ReplacePlaceholders(l, w) : l, width);
        for (qsizetype k = 0; k < wrapped.size(); ++k) {
            lines.append(wrapped[k]);
            // Runs parallel to lines and marks the last piece of every entry in Text.
            paragraphEnd.push_back(k + 1 == wrapped.size());
        }
    }
    // Blank lines at the end take no height. Both lists are shortened together so that their
    // indices still match.
    while (!lines.isEmpty() && lines.back().trimmed().isEmpty()) {
        lines.removeLast();
        paragraphEnd.pop_back();
    }
    // Page changes happen only inside the content; in other places the lines simply run on.
    const bool content = InContent();
    double top = PrTop;
    for (qsizetype k = 0; k < lines.size(); ++k) {
        const QString &l = lines[k];
        // Starts a new page unless two lines still fit. With a section bottom of 27 and a line
        // height of 0.5, top = 26 leaves two lines and stays, while top = 26.2 leaves 1.6, which
        // counts as one, and moves on. The test against the section top prevents a page change on
        // a fresh page.
        if (content && top > w.sectionTop + 1e-9 && std::floor((w.sectionBottom - top) / lh + 1e-9) < 2) {
            // The section top must be read after the page change. PrTop moves along, so that PrTop
            // and PrBottom describe the part on the last page.
            NewPageAndApply(w);
            top = w.sectionTop;
            PrTop = top;
        }
        w.yPos = top + lh;
        w.xPos = PrLeft;
        // justified text leaves the last line of a paragraph as it is, like any typesetting
        const TPrintJustify j = Justify == pjBlock && paragraphEnd[size_t(k)] ? pjLeft : Justify;
        hvsPrintTools::PrintJustified(w, l, ThvsRect{PrLeft, top, PrRight, top + lh}, j);
        top += lh;
    }
    PrBottom = top;
    return true;
}

// ---- boxes --------------------------------------------------------------------------------------

const TPropList &ThvsPrintCustomBox::Props() const
{
    static const TPropList props = PropsOf(ThvsPrintItem::Props(), {
        PropObject("Font", &ThvsPrintCustomBox::Font, "ThvsPrintFont"),
        PropObject("Pen", &ThvsPrintCustomBox::Pen, "ThvsPrintPen"),
        PropField("Height", pkDouble, &ThvsPrintItem::Height).Def(1.0),
        PropField("Left", pkDouble, &ThvsPrintItem::Left),
        PropField("Frame", pkBoolean, &ThvsPrintCustomBox::Frame).Def(false),
        PropField("Top", pkDouble, &ThvsPrintItem::Top),
        PropField("Width", pkDouble, &ThvsPrintItem::Width),
    });
    return props;
}

bool ThvsPrintBox::Print(Writer &w, double x, double y, double available)
{
    ThvsPrintItem::Print(w, x, y, available);
    if (!fits(available, Height))
        return false;
    CalcRight();
    CalcBottom();
    // The children come first and may leave their own font and pen in the writer, hence
    // ApplyFontPen before the frame.
    PrintChildren(w);
    if (Frame) {
        ApplyFontPen(w);
        hvsPrintTools::Rectangle(w, ThvsRect{PrLeft, PrTop, PrRight, PrBottom});
    }
    return true;
}

const TPropList &ThvsPrintDBBox::Props() const
{
    static const TPropList props = PropsOf(ThvsPrintCustomBox::Props(), {
        PropField("Table", pkString, &ThvsPrintDBBox::Table).Type("ThvsPrintTableName"),
        PropField("Distance", pkDouble, &ThvsPrintDBBox::Distance),
    });
    return props;
}

TDataSet *ThvsPrintDBBox::GetDataSet() const
{
    ThvsPrint *p = GetPrint();
    return p ? p->DataSets.FindDataSetByName(Table) : nullptr;
}

bool ThvsPrintDBBox::IsPrintable(Writer &)
{
    ThvsPrint *p = GetPrint();
    ThvsPrintDataSetItem *e = p ? p->DataSets.FindByDataSetName(Table) : nullptr;
    // First moves the data set to its first record. Height must be positive because Print advances
    // by Height plus Distance per record.
    return Height > 0 && e && e->First();
}

bool ThvsPrintDBBox::Print(Writer &w, double x, double y, double available)
{
    ThvsPrintItem::Print(w, x, y, available);
    if (!fits(available, Height))
        return false;
    CalcRight();
    CalcBottom();
    ThvsPrint *p = GetPrint();
    ThvsPrintDataSetItem *e = p->DataSets.FindByDataSetName(Table);
    // Goes back to the first record, as IsPrintable may have run long before. No records count as
    // printed.
    if (!e || !e->First())
        return true;
    ThvsRect box{PrLeft, PrTop, PrRight, PrBottom};
    double lastBottom = box.Bottom;
    for (;;) {
        // PrintChildren receives only the writer, so the place of the current record has to stand
        // in these fields.
        PrLeft = box.Left; PrTop = box.Top; PrRight = box.Right; PrBottom = box.Bottom;
        PrintChildren(w);
        if (Frame) {
            ApplyFontPen(w);
            hvsPrintTools::Rectangle(w, box);
        }
        lastBottom = box.Bottom;
        if (!e->Next())
            break;
        box = hvsPrintTools::NextBox(box, Distance);
        // With a box from 24 to 26 and a Distance of 0.5, the next one would reach 28.5; a content
        // bottom of 27 then forces a new page.
        if (box.Bottom > p->ContentBottom) {
            NewPageAndApply(w);
            // On the new page only top and bottom are set anew; left and right stay those of the
            // first box.
            PrTop = w.lineTop() + Distance;
            CalcBottom();
            box.Top = PrTop;
            box.Bottom = PrBottom;
        }
    }
    // The item ends where the last record's box ends, on whichever page that is.
    PrBottom = lastBottom;
    return true;
}
