/*
 * Declares the items as a small hierarchy: the Custom classes hold the settings that relatives
 * share, and the classes below them add a class name and the drawing. Layout values are public
 * fields that Props publishes by name, while the picture is reached through setters because its
 * size depends on it. Print objects call IsPrintable and Print on them, and some items keep state
 * between the two calls.
 */
#pragma once
// The standard print items: lines, page break, picture, fixed and variable text, memo, box and
// the data box printed once per record.
#include "printing/hvsPrint.h"

// Has no Print of its own; the direction of the line is decided in the two classes below.
class ThvsPrintCustomLine : public ThvsPrintItemPen {
public:
    using ThvsPrintItemPen::ThvsPrintItemPen;
    const TPropList &Props() const override;
};

class ThvsPrintHLine : public ThvsPrintCustomLine {
public:
    using ThvsPrintCustomLine::ThvsPrintCustomLine;
    const TPropList &Props() const override;
    QString ClassName() const override { return QStringLiteral("ThvsPrintHLine"); }
    bool Print(Writer &w, double x, double y, double available) override;
};

class ThvsPrintVLine : public ThvsPrintCustomLine {
public:
    using ThvsPrintCustomLine::ThvsPrintCustomLine;
    const TPropList &Props() const override;
    QString ClassName() const override { return QStringLiteral("ThvsPrintVLine"); }
    bool Print(Writer &w, double x, double y, double available) override;
};

class ThvsPrintBreak : public ThvsPrintItem {
public:
    using ThvsPrintItem::ThvsPrintItem;
    // Height that must be left in the section for the break to be skipped; 0 turns that exception
    // off.
    double MinHeight = 0;
    const TPropList &Props() const override;
    QString ClassName() const override { return QStringLiteral("ThvsPrintBreak"); }
    // Memo and data box return the same kind; those are the two items here that start new pages
    // inside Print.
    int ItemKind() const override { return 2; }
    bool Print(Writer &w, double x, double y, double available) override;
};

// SetPicture, SetHeight and SetWidth keep the sides in the picture's proportions. Writing Height
// or Width directly bypasses this.
class ThvsPrintGraphic : public ThvsPrintItem {
public:
    // The same 2.0 stands as the default in Props; change both together.
    explicit ThvsPrintGraphic(ThvsPrintItem *owner) : ThvsPrintItem(owner) { Height = 2.0; Width = 2.0; }
    const TPropList &Props() const override;
    QString ClassName() const override { return QStringLiteral("ThvsPrintGraphic"); }
    bool Print(Writer &w, double x, double y, double available) override;
    bool IsPrintable(Writer &w) override;
    // the stored form of the picture (class name and its data)
    const QByteArray &Picture() const { return picture_; }
    void SetPicture(const QByteArray &stored);
    void SetHeight(double h);
    void SetWidth(double wd);
    QSize PixelSize() const;
private:
    // Either empty or beginning with a length byte other than 0; SetPicture sees to that.
    QByteArray picture_;
};

class ThvsPrintCustomText : public ThvsPrintItemFont {
public:
    using ThvsPrintItemFont::ThvsPrintItemFont;
    // Acts only through the Print of text and memo, which also publish it as a property.
    TPrintJustify Justify = pjLeft;
    const TPropList &Props() const override;
};

class ThvsPrintText : public ThvsPrintCustomText {
public:
    using ThvsPrintCustomText::ThvsPrintCustomText;
    QString Text;
    const TPropList &Props() const override;
    QString ClassName() const override { return QStringLiteral("ThvsPrintText"); }
    bool Print(Writer &w, double x, double y, double available) override;
    // The hook for descendants: Print asks for the text here, so the variable item needs no Print
    // of its own.
    virtual QString GetText(Writer &w);
};

class ThvsPrintVariable : public ThvsPrintText {
public:
    using ThvsPrintText::ThvsPrintText;
    QString Variable;
    bool AlwaysPrint = false;
    // Handed from IsPrintable to GetText; not published as a property.
    QString LastValue;
    const TPropList &Props() const override;
    QString ClassName() const override { return QStringLiteral("ThvsPrintVariable"); }
    bool IsPrintable(Writer &w) override;
    QString GetText(Writer &w) override;
};

class ThvsPrintMemo : public ThvsPrintCustomText {
public:
    using ThvsPrintCustomText::ThvsPrintCustomText;
    // One entry per paragraph. Wrapping happens while printing and does not change this list.
    QStringList Text;
    const TPropList &Props() const override;
    QString ClassName() const override { return QStringLiteral("ThvsPrintMemo"); }
    int ItemKind() const override { return 2; }
    // A memo of nothing but blank lines counts as printable, yet Print drops those lines and it
    // takes no height.
    bool IsPrintable(Writer &) override { return !Text.isEmpty(); }
    bool Print(Writer &w, double x, double y, double available) override;
    // The wrapped lines of one text line within the width (cm).
    static QStringList Wrap(Writer &w, const QString &line, double width);
};

class ThvsPrintCustomBox : public ThvsPrintItemContainer {
public:
    // Has to agree with the default of Height in Props.
    explicit ThvsPrintCustomBox(ThvsPrintItem *owner) : ThvsPrintItemContainer(owner) { Height = 1.0; }
    bool Frame = false;
    const TPropList &Props() const override;
};

class ThvsPrintBox : public ThvsPrintCustomBox {
public:
    using ThvsPrintCustomBox::ThvsPrintCustomBox;
    QString ClassName() const override { return QStringLiteral("ThvsPrintBox"); }
    bool Print(Writer &w, double x, double y, double available) override;
};

class ThvsPrintDBBox : public ThvsPrintCustomBox {
public:
    using ThvsPrintCustomBox::ThvsPrintCustomBox;
    QString Table;
    // Gap between the boxes of two records, also left above the first box on a following page.
    double Distance = 0;
    const TPropList &Props() const override;
    QString ClassName() const override { return QStringLiteral("ThvsPrintDBBox"); }
    int ItemKind() const override { return 2; }
    // Gives null if there is no print object.
    TDataSet *GetDataSet() const override;
    bool IsPrintable(Writer &w) override;
    bool Print(Writer &w, double x, double y, double available) override;
};
