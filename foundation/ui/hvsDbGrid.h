#pragma once
// The data grid in which Enter moves on like Tab, from the last column to the next row (a new
// row after the last one), for short lists such as the test barcodes.
#include "platform/ui/kv_grid.h"

class ThvsDbGrid : public kvui::TkvGrid {
    Q_OBJECT
public:
    explicit ThvsDbGrid(QWidget *parent = nullptr);
    // Scales the columns whose width differs from the default width (another screen density);
    // applied when the grid is painted next.
    void ScaleBy(int multiplier, int divisor);

private:
    void applyScale();
    int scaleM_ = 1, scaleD_ = 1;
    bool scalePending_ = false;
};
