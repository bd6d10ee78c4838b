#pragma once
// The printed description of a schema definition: its collections as tables of items, each table
// with its fields, indexes, foreign keys and triggers, the procedures and views with their text.
// Rendered with the document writer into a document for preview, printer and PDF.
#include "platform/report/kv_document.h"

#include <QDate>
#include <QString>
#include <vector>

class THvsIBDef;
class ThvsIBDefCollection;
class ThvsIBDefItem;

namespace hvsIBDefDruck {

enum class TProceduren { Vollstaendig, Kopf, NurUebersicht };

// A tree node: a collection of the definition, or one table, view or procedure.
struct TNode {
    QString Text;
    const ThvsIBDefCollection *Collection = nullptr;
    const ThvsIBDefItem *Item = nullptr;
};

struct TOptions {
    bool Sortieren = false;
    TProceduren Proceduren = TProceduren::NurUebersicht;
    QDate Heute = QDate::currentDate();
};

// The top-level nodes in tree order: "Domain", "Generator", "DB-Trigger", "External Function",
// "Exception", "Table", "View", "Procedure", "User".
std::vector<TNode> TopNodes(const THvsIBDef &def);
// The children of "Table", "View" and "Procedure" (sorted by name with Sortieren); none else.
std::vector<TNode> Children(const TNode &node, bool sortieren);

// One node.
kv::report::Document Render(const THvsIBDef &def, const TNode &node, const TOptions &options);
// "Sammeldruck": every top-level node, the tables one by one, then (unless "nur Übersicht") the
// procedures one by one.
kv::report::Document RenderAll(const THvsIBDef &def, const TOptions &options);

// Input ("IN") and output ("OUT") parameters of a procedure text: direction, name, type.
struct TParameter {
    QString Richtung, Name, Typ;
};
std::vector<TParameter> Parameters(const QStringList &procedureText);

// The window on the definition, modal.
void PrintDatenbank(const THvsIBDef &def);

} // namespace hvsIBDefDruck
