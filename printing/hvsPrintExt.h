#pragma once
// The address block of letters: sender line in 6 points, the address lines in 10 points.
#include "printing/hvsPrint.h"

class ThvsPrintAdress : public ThvsPrintItemFont {
public:
    explicit ThvsPrintAdress(ThvsPrintItem *owner) : ThvsPrintItemFont(owner) { Width = 9.0; Height = 4.0; }
    QString Absender, Anrede, Name1, Name2, PLZ, ORT, Ortsteil, Strasse, Land;
    const TPropList &Props() const override;
    QString ClassName() const override { return QStringLiteral("ThvsPrintAdress"); }
    bool Print(Writer &w, double x, double y, double available) override;
};
