/*
 * Shows a pen's size, colour and style in a modal dialog and writes them back after OK. The index
 * of an entry in the style box serves both as index into kStyles and as the numeric TPenStyle
 * value. The list and the closed box draw their entries through the same drawStyle, so they look
 * alike.
 */
#include "printing/ui/hvsPrintEdit2.h"

#include "platform/ui/kv_colorbutton.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QStylePainter>

namespace {

// The order must follow the numeric values 0 to 4 of TPenStyle, because SetPen and GetPen cast
// between style and index without a table.
const Qt::PenStyle kStyles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine};

// Three lines at the vertical middle and one pixel above and below, 5 pixels in from both sides.
void drawStyle(QPainter &p, const QRect &r, int index, const QColor &color)
{
    // An index of -1, meaning no entry is chosen, draws nothing and keeps the array access in
    // range.
    if (index < 0 || index > 4)
        return;
    // The painter belongs to the caller, which goes on using it, so its pen is put back at the
    // end.
    p.save();
    p.setPen(QPen(color, 1, kStyles[index]));
    const int y = r.center().y();
    for (int dy = -1; dy <= 1; ++dy)
        p.drawLine(r.left() + 5, y + dy, r.right() - 5, y + dy);
    p.restore();
}

class StyleDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        // The entry's text is only its number. Clearing it leaves the style to draw background and
        // selection, over which the lines are then painted.
        o.text.clear();
        QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &o, p);
        drawStyle(*p, option.rect, index.row(), option.state & QStyle::State_Selected ? option.palette.highlightedText().color() : option.palette.text().color());
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {80, 16}; }
};

} // namespace

TkvPenStyleBox::TkvPenStyleBox(QWidget *parent) : QComboBox(parent)
{
    for (int k = 0; k < 5; ++k)
        addItem(QString::number(k));
    setItemDelegate(new StyleDelegate(this));
}

void TkvPenStyleBox::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    QStyleOptionComboBox o;
    initStyleOption(&o);
    // As in the delegate, the number must not show, so the frame and arrow are drawn first and the
    // lines go into the edit field's rectangle.
    o.currentText.clear();
    p.drawComplexControl(QStyle::CC_ComboBox, o);
    const QRect r = style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, this);
    drawStyle(p, r, currentIndex(), palette().text().color());
}

TfmHvsDruckPenEdit::TfmHvsDruckPenEdit(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmHvsDruckPenEdit"));
    setWindowTitle(QStringLiteral("Stift einstellen"));
    auto *form = new QFormLayout(this);
    upSize = new QSpinBox(this);
    upSize->setObjectName(QStringLiteral("edSize"));
    upSize->setRange(1, 99);
    upSize->setValue(1);
    edColor = new kvui::TkvColorButton(this);
    edColor->setObjectName(QStringLiteral("edColor"));
    edColor->setColor(Qt::black);
    edStyle = new TkvPenStyleBox(this);
    edStyle->setObjectName(QStringLiteral("edStyle"));
    edStyle->setMinimumWidth(140);
    form->addRow(QStringLiteral("Stiftstärke (1...99)"), upSize);
    form->addRow(QStringLiteral("Farbe"), edColor);
    form->addRow(QStringLiteral("Style"), edStyle);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TfmHvsDruckPenEdit::SetPen(const ThvsPrintPen &pen)
{
    // The spin box limits the value to 1 to 99, so a size of 0 is shown as 1 and becomes 1 on OK.
    upSize->setValue(pen.Size);
    edColor->setColor(kvui::TColorToColor(pen.Color));
    shownStyle_ = pen.Style;
    // A style of value 5 selects index -1. GetPen then finds no entry and returns shownStyle_, so
    // OK keeps the 5.
    edStyle->setCurrentIndex(int(pen.Style) <= 4 ? int(pen.Style) : -1);
}

void TfmHvsDruckPenEdit::GetPen(ThvsPrintPen &pen) const
{
    pen.Size = upSize->value();
    pen.Color = kvui::ColorToTColor(edColor->color());
    pen.Style = edStyle->currentIndex() >= 0 ? TPenStyle(edStyle->currentIndex()) : shownStyle_;
}

namespace hvsPrintEdit2 {

bool EditPen(ThvsPrintPen &pen)
{
    TfmHvsDruckPenEdit dlg(QApplication::activeWindow());
    dlg.SetPen(pen);
    // The pen is written only below this point; Cancel leaves it as it was.
    if (dlg.exec() != QDialog::Accepted)
        return false;
    dlg.GetPen(pen);
    return true;
}

} // namespace hvsPrintEdit2
