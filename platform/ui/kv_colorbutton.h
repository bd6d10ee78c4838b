#pragma once
// A button that shows a colour and lets the user pick another one.
#include <QColor>
#include <QPushButton>

namespace kvui {

// Colours are stored as the Windows colour value (0x00BBGGRR) in settings and tables.
int ColorToTColor(const QColor &c);
QColor TColorToColor(int tcolor);

class TkvColorButton : public QPushButton {
    Q_OBJECT
public:
    explicit TkvColorButton(QWidget *parent = nullptr);
    QColor color() const { return color_; }
    void setColor(const QColor &c);
    // Opens the colour dialog; true when a colour was chosen.
    bool choose();

signals:
    void colorChanged(const QColor &c);

private:
    void paintSwatch();
    QColor color_ = Qt::white;
};

} // namespace kvui
