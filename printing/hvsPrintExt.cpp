/*
 * Draws address parts as stacked lines: each member holds a variable name that is resolved at
 * print time, and a line whose value is empty takes no room. The item's own font is resized while
 * drawing and set back at the end.
 */
#include "printing/hvsPrintExt.h"

const TPropList &ThvsPrintAdress::Props() const
{
    static const TPropList props = [this] {
        auto var = [](const char *name, QString ThvsPrintAdress::*m) { return PropField(name, pkString, m).Type("ThvsPrintVariableName"); };
        return PropsOf(ThvsPrintItem::Props(), {
            var("Absender", &ThvsPrintAdress::Absender), var("Anrede", &ThvsPrintAdress::Anrede),
            var("Name1", &ThvsPrintAdress::Name1), var("Name2", &ThvsPrintAdress::Name2),
            var("PLZ", &ThvsPrintAdress::PLZ), var("ORT", &ThvsPrintAdress::ORT),
            var("Ortsteil", &ThvsPrintAdress::Ortsteil), var("Strasse", &ThvsPrintAdress::Strasse),
            var("Land", &ThvsPrintAdress::Land),
            PropField("Left", pkDouble, &ThvsPrintItem::Left),
            PropField("Top", pkDouble, &ThvsPrintItem::Top),
        });
    }();
    return props;
}

bool ThvsPrintAdress::Print(Writer &w, double x, double y, double available)
{
    ThvsPrintItem::Print(w, x, y, available);
    // An available height of 0 means no limit. Returning here, before any line is drawn, lets a
    // caller such as ThvsPrintGrid::PrintNested start a page and try again.
    if (available != 0 && available < 4.0)
        return false;
    CalcRight();
    CalcBottom();
    ThvsPrint *p = GetPrint();
    const int keepSize = Font.Size;
    auto lineHeightAt = [&](int size) {
        Font.Size = size;
        Font.Apply(w);
        return w.lineHeight();
    };
    double h = lineHeightAt(6);
    const double lh10 = lineHeightAt(10);
    // The height is estimated from the names, not the values, so empty values still count. PLZ
    // stands for the line it shares with ORT: with Name1, Strasse and PLZ set, h is the 6 point
    // line plus three 10 point lines.
    for (const QString *v : {&Anrede, &Name1, &Name2, &Ortsteil, &Strasse, &PLZ, &Land})
        if (!v->trimmed().isEmpty())
            h += lh10;
    PrBottom = PrTop + h;
    DrawDesignFrame(w, 12632256);
    w.saveTabs();
    w.clearTabs();
    w.setTab(PrLeft, kv::report::tjLeft, PrRight - PrLeft, 0, 0, 0);
    double top = PrTop;
    auto line = [&](const QString &text, int size) {
        if (text.isEmpty())
            return;
        Font.Size = size;
        Font.Apply(w);
        w.gotoLineTop(top);
        w.printTab(text);
        top += w.lineHeight();
    };
    auto value = [&](const QString &name) { return p->GetVariableValue(name, w); };
    line(value(Absender), 6);
    for (const QString *v : {&Anrede, &Name1, &Name2, &Ortsteil, &Strasse})
        line(value(*v), 10);
    QString plzOrt = value(PLZ);
    const QString ort = value(ORT);
    // The blank goes in only between two values, so a lone PLZ or ORT prints without a stray
    // space.
    if (!plzOrt.isEmpty() && !ort.isEmpty())
        plzOrt += QLatin1Char(' ');
    line(plzOrt + ort, 10);
    line(value(Land), 10);
    w.restoreTabs();
    Font.Size = keepSize;
    return true;
}
