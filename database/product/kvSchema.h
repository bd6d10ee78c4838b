#pragma once
// The product's database schema, declared as the content of a schema definition: domains,
// generators, exceptions, the two functions, the disconnect trigger, the tables with their
// triggers and the stored procedures. Creating and upgrading the database from it is the schema
// engine's (hvsIBDef, hvsFIBDef).
#include "database/schema/hvsIBDef.h"

#include <QString>

namespace kvSchema {

// Fills an empty definition with the whole schema and its schema-wide settings. Defined with the
// procedure bodies (target kv_database_product_procedures).
void Fill(THvsIBDef &def);

// The parts, in the order Fill runs them.
void FillObjects(THvsIBDef &def); // domains, generators, exceptions, functions, database trigger
void FillUsers(THvsIBDef &def);
void FillKeys(THvsIBDef &def);
void FillSettings(THvsIBDef &def);
void FillAddresses(THvsIBDef &def);
void FillSuppliers(THvsIBDef &def);
void FillSamples(THvsIBDef &def);
void FillResults(THvsIBDef &def);
void FillLists(THvsIBDef &def);
void FillWorkTables(THvsIBDef &def);
// Declares all 127 procedures in creation order, then lets FillProcedureBodies set their texts
// (parameters, results and body); raises when a procedure is left without text.
void FillProcedures(THvsIBDef &def);
// The one place where the files of procedure bodies are called (kvSchema_ProcBodies.cpp).
void FillProcedureBodies(THvsIBDef &def);
// Sets the whole text (parameters, results, body) of a declared procedure; raises when the
// definition holds no procedure of that name.
void SetProcedureText(THvsIBDef &def, const QString &name, const QStringList &text);

// The standard password that new users and web users get until they choose their own. A program
// may set it from its settings; the default is DefaultStandardPassword.
extern const char *const DefaultStandardPassword;
QString StandardPassword();
void SetStandardPassword(const QString &password);
// Its hash as stored in KV_NUTZER.PASSWORT and KV_LABOR.STAND_PASSWORT.
qint32 StandardPasswordHash();

} // namespace kvSchema
