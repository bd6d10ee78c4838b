#pragma once
// The pen dialog of the layout editor ("Stift einstellen"): size, colour and style, each style
// drawn as three lines.
#include "printing/hvsPrint.h"

#include <QComboBox>
#include <QDialog>

class QSpinBox;
class QLineEdit;
namespace kvui { class TkvColorButton; }

// Draws its entries as the pen style of their index.
class TkvPenStyleBox : public QComboBox {
public:
    explicit TkvPenStyleBox(QWidget *parent = nullptr);
protected:
    void paintEvent(QPaintEvent *e) override;
};

class TfmHvsDruckPenEdit : public QDialog {
    Q_OBJECT
public:
    explicit TfmHvsDruckPenEdit(QWidget *parent = nullptr);
    QSpinBox *upSize;
    kvui::TkvColorButton *edColor;
    TkvPenStyleBox *edStyle;
    void SetPen(const ThvsPrintPen &pen);
    void GetPen(ThvsPrintPen &pen) const;

private:
    // A style the list does not offer (clear, inside frame) shows no entry and stays unless one is chosen.
    TPenStyle shownStyle_ = psSolid;
};

namespace hvsPrintEdit2 {
bool EditPen(ThvsPrintPen &pen);
}
