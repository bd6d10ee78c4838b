#pragma once
// A letter as the staff build it: a supplier's address (one record), milk deliveries grouped by
// tour (enough for several pages), a memo with placeholders; and helpers for pictures and PDFs.
#include "platform/data/kv_memdata.h"
#include "printing/hvsPrint.h"
#include "printing/hvsPrintExt.h"
#include "printing/hvsPrintGrid.h"
#include "printing/hvsPrintStd.h"

#include <QString>
#include <memory>

class QAction;
class QWidget;
class TGridView;

namespace letter {

inline const QString kGuid = QStringLiteral("{5B0C2E4A-1F3D-4E7B-9A61-2C8D0F4B7E11}");

struct Data {
    TMemData lieferant; // qLieferant: NAME "Name", ORT "Ort", PLZ "PLZ"
    TMemData milch;     // qMilch: TOUR "Tour", DATUM "Datum", MENGE "Menge"; INTERN hidden
    explicit Data(int deliveries = 60);
};

template <class T>
T *add(ThvsPrintItemContainer &c)
{
    return static_cast<T *>(c.Add(std::make_unique<T>(&c)));
}

// The data set entries "Lieferant" and "Milch" and the GUID; no items.
void bind(ThvsPrint &p, Data &d);
// A letter: head text, address block and a box with a text in the head list, memo with
// "[Date]", a grouped table of deliveries, page number in the foot.
void build(ThvsPrint &p, Data &d);

// Text of a PDF file per page (pdftotext).
QStringList pdfText(const QString &file);
// Keeps a picture of the widget under KV_UI_SHOTS.
void shot(QWidget *w, const QString &name);

// The table editor as a person meets it: its miniature (by the name it was built with) and its
// commands by their captions; the test stops when it shows none.
TGridView *tableView(QWidget *editor);
QAction *tableCommand(QWidget *editor, const QString &caption);

} // namespace letter
