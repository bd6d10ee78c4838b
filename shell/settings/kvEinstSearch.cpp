#include "shell/settings/kvEinstSearch.h"

using A = TSearchAlignment;

TkvsArtikel::TkvsArtikel(ThvsFIBSearchItem &item) : TkvsCustom(item)
{
    Columns = {{QStringLiteral("NUMMER"), QStringLiteral("Nummer"), 10, A::Left},
               {QStringLiteral("BEZEICHNUNG"), QStringLiteral("Bezeichnung"), 30, A::Left}};
}

void TkvsArtikel::GetSQLTemplates()
{
    ListSQL = QStringLiteral("select ID, NUMMER, BEZEICHNUNG from KV_ARTIKEL order by NUMMER");
    KeyToTextSQL = QStringLiteral("select NUMMER, BEZEICHNUNG from KV_ARTIKEL where ID=:ID");
    TextToIdSQL = QStringLiteral("select ID from KV_ARTIKEL where NUMMER='%s'");
    KeyFieldName = QStringLiteral("ID");
    ListFieldNames = QStringLiteral("NUMMER;BEZEICHNUNG");
    Alignment = A::Left;
}

QString TkvsArtikel::AllTextsSQL() const { return QStringLiteral("select NUMMER, BEZEICHNUNG, ID from KV_ARTIKEL"); }

TkvsBriefLayout::TkvsBriefLayout(ThvsFIBSearchItem &item) : TkvsCustom(item)
{
    Columns = {{QStringLiteral("NAME"), QStringLiteral("Name"), 20, A::Left},
               {QStringLiteral("TXT"), QStringLiteral("Text"), 30, A::Left}};
}

void TkvsBriefLayout::GetSQLTemplates()
{
    ListSQL = QStringLiteral("select ID, NAME, TXT from KV_LISTE where ART=3 order by NAME");
    KeyToTextSQL = QStringLiteral("select NAME, TXT from KV_LISTE where ID=:ID");
    TextToIdSQL = QStringLiteral("select ID from KV_LISTE where ART=3 and NAME='%s'");
    KeyFieldName = QStringLiteral("ID");
    ListFieldNames = QStringLiteral("NAME;TXT");
    Alignment = A::Left;
}

QString TkvsBriefLayout::AllTextsSQL() const { return QStringLiteral("select NAME, TXT, ID from KV_LISTE where ART=3"); }

namespace kvEinstSearch {

void Register()
{
    kvStdSearch::Register();
    hvsFIBSearchReg::RegisterSearchClass(QStringLiteral("TkvsArtikel"),
                                         [](ThvsFIBSearchItem &item) { return std::make_unique<TkvsArtikel>(item); });
    hvsFIBSearchReg::RegisterSearchClass(QStringLiteral("TkvsBriefLayout"),
                                         [](ThvsFIBSearchItem &item) { return std::make_unique<TkvsBriefLayout>(item); });
}

} // namespace kvEinstSearch
