/*
 * Looks up database keys by typed text and turns stored keys back into display text. Constructing
 * the first TkvSearchBox registers a factory for each search class by name; an item is then made
 * by that name, and its constructor takes over the box's dairy where the class needs one. Each
 * class writes its SQL in GetSQLTemplates from its current settings, and setters that change such
 * a setting call Refresh. FormatRow reads the result rows by column position, so the column order
 * of the statements and the FormatRow methods must be changed together.
 */
#include "database/product/kvStdSearch.h"
#include "database/product/kvTools.h"
#include "platform/core/kv_format.h"
#include "platform/fb/kv_fb_statement.h"

using kv::fb::Statement;

namespace {

using A = TSearchAlignment;

// T must have a constructor taking the item and derive from TCustomHvsFIBSearch. The lambda
// captures nothing, so one factory serves any number of items.
template <class T>
hvsFIBSearchReg::TSearchFactory factory()
{
    return [](ThvsFIBSearchItem &item) -> std::unique_ptr<TCustomHvsFIBSearch> { return std::make_unique<T>(item); };
}

// Gives a new search its starting dairy. An item in a box of another class gets 0, the same value
// as a box without a dairy.
int boxMolkerei(ThvsFIBSearchItem &item)
{
    auto *box = dynamic_cast<TkvSearchBox *>(&item.Box());
    return box ? box->Molkerei() : 0;
}

// Null gives an empty text instead of "0". With the format "000000" the number 42 becomes
// "000042", while 1234567 keeps all seven digits because rightJustified does not cut.
QString intText(const Statement &q, int col, const QString &format)
{
    const kv::fb::Field f = q.field(col);
    if (f.isNull())
        return QString();
    const int n = f.asInteger();
    // Negative numbers are kept out of the padding, which would put zeros before the sign: -5 in
    // four places would read "00-5".
    if (format.isEmpty())
        return QString::number(n);
    // the number formats of the addresses are zeros alone: a padded number, as the format makes it
    if (n >= 0 && format.count(QLatin1Char('0')) == format.size())
        return QString::number(n).rightJustified(format.size(), QLatin1Char('0'));
    return kv::FormatFloat(format, n);
}

} // namespace

namespace kvStdSearch {

// The strings must equal what ClassName returns and what callers such as AddAdresse pass, since
// items find their class by this text alone. A new class also needs its entry in Unregister.
void Register()
{
    hvsFIBSearchReg::RegisterSearchClass(QStringLiteral("TkvsSchluessel"), factory<TkvsSchluessel>());
    hvsFIBSearchReg::RegisterSearchClass(QStringLiteral("TkvsAdresse"), factory<TkvsAdresse>());
    hvsFIBSearchReg::RegisterSearchClass(QStringLiteral("TkvsProbenart"), factory<TkvsProbenart>());
    hvsFIBSearchReg::RegisterSearchClass(QStringLiteral("TkvsMolkSKlasse"), factory<TkvsMolkSKlasse>());
    hvsFIBSearchReg::RegisterSearchClass(QStringLiteral("TkvsArtikel"), factory<TkvsArtikel>());
    hvsFIBSearchReg::RegisterSearchClass(QStringLiteral("TkvsBriefLayout"), factory<TkvsBriefLayout>());
}

void Unregister()
{
    for (const char *name : {"TkvsSchluessel", "TkvsAdresse", "TkvsProbenart", "TkvsMolkSKlasse", "TkvsArtikel", "TkvsBriefLayout"})
        hvsFIBSearchReg::UnregisterSearchClass(QString::fromLatin1(name));
}

} // namespace kvStdSearch

// ---- box ------------------------------------------------------------------------------------

TkvSearchBox::TkvSearchBox()
{
    // A static initialiser runs once per process, so later boxes do not register again. After
    // Unregister a new box does not bring the classes back; Register has to be called directly.
    static const bool registered = [] {
        kvStdSearch::Register();
        return true;
    }();
    (void)registered;
}

// Hands the dairy to the items already in the box. Items added later read it in their constructors
// through boxMolkerei, so the order of adding items and setting the dairy is free.
void TkvSearchBox::SetMolkerei(int id)
{
    if (id == molkerei_)
        return;
    molkerei_ = id;
    for (int i = 0; i < Count(); ++i) {
        TCustomHvsFIBSearch *s = GetItem(i).Properties();
        if (auto *a = dynamic_cast<TkvsAdresse *>(s)) {
            // The number is stored before Refresh because GetSQLTemplates writes it into the SQL
            // text as a literal.
            a->SetMolkerei(id);
            a->Refresh(true);
        } else if (auto *k = dynamic_cast<TkvsMolkSKlasse *>(s)) {
            k->SetMolkerei(id);
            k->Refresh(false);
        }
    }
}

// ---- common ---------------------------------------------------------------------------------

void TkvsCustom::InitListDataSet(TDataSet &ds)
{
    // ID is selected to identify the row and is hidden from the user. This also hides the key
    // column of TkvsProbenart, whose K is ID: the loop below sets its label and width but does not
    // show it again.
    TCustomHvsFIBSearch::InitListDataSet(ds);
    if (TField *id = ds.FindField(QStringLiteral("ID")))
        id->Visible = false;
    // Columns the dataset lacks are skipped, so a class can describe its list without regard to
    // which fields a statement returns.
    for (const ThvsSearchFieldBeschreibung &c : Columns)
        if (TField *f = ds.FindField(c.FieldName)) {
            f->SetDisplayLabel(c.DisplayLabel);
            f->DisplayWidth = c.DisplayWidth;
        }
}

// ---- addresses ------------------------------------------------------------------------------

TkvsAdresse &AddAdresse(ThvsCustomFIBSearchBox &box, const QString &field, TKVAdresse umfang, TKVAdrAnzeige anzeige)
{
    // The static_cast relies on the registered factory for this name making a TkvsAdresse. The
    // class must be registered beforehand, which a box that is not a TkvSearchBox does not do by
    // itself.
    auto &a = static_cast<TkvsAdresse &>(*box.AddItem(field, QStringLiteral("TkvsAdresse")).Properties());
    a.SetUmfang(umfang);
    a.SetAnzeige(anzeige);
    return a;
}

TkvsAdresse::TkvsAdresse(ThvsFIBSearchItem &item) : TkvsCustom(item) { molkerei_ = boxMolkerei(item); }

// The kind of address decides the SQL, the list columns and the number width together, so a change
// needs a Refresh; setting the same value again costs nothing.
void TkvsAdresse::SetUmfang(TKVAdresse v)
{
    if (v == umfang_)
        return;
    umfang_ = v;
    Refresh(false);
}

void TkvsAdresse::SetAnzeige(TKVAdrAnzeige v)
{
    if (v == anzeige_)
        return;
    anzeige_ = v;
    Refresh(false);
}

// Zeros alone, so that intText pads by itself: dairy 17 shows as "0017", supplier 17 as "000017",
// recipient 17 as "00017".
QString TkvsAdresse::GetDisplayFormat() const
{
    switch (umfang_) {
    case TKVAdresse::adMolkerei: return QStringLiteral("0000");
    case TKVAdresse::adLieferant: return QStringLiteral("000000");
    case TKVAdresse::adInfoEmpf: return QStringLiteral("00000");
    }
    return QString();
}

// Fills the templates for the chosen kind of address. KeyToTextSQL must return the number first
// and the short name second, as FormatRow reads columns 0 and 1. The AKTIV=1 condition stands only
// in the search and list statements, so a stored key is not filtered by it when its text is read.
void TkvsAdresse::GetSQLTemplates()
{
    KeyFieldName = QStringLiteral("ID");
    const std::vector<ThvsSearchFieldBeschreibung> common = {
        {QStringLiteral("NUMMER"), QStringLiteral("Nummer"), 6, A::Center},
        {QStringLiteral("KURZ"), QStringLiteral("Kurzname"), 20, A::Left},
        {QStringLiteral("NAME"), QStringLiteral("Name"), 25, A::Left},
        {QStringLiteral("ORT"), QStringLiteral("Ort"), 25, A::Left}};
    switch (umfang_) {
    case TKVAdresse::adMolkerei:
        KeyToTextSQL = QStringLiteral("select M.NUMMER, A.KURZ, A.NAME1 as Name, A.ORT from KV_MOLKEREI M left join KV_ADRESSE A "
                                      "on M.ID=A.ID where M.ID=:ID");
        TextToIdSQL = QStringLiteral("select ID from KVP_FIND_MOLKEREI('%s') where AKTIV=1");
        ListSQL = QStringLiteral("select M.ID, M.NUMMER, M.KURZ, M.Name, M.ORT from KVP_FIND_MOLKEREI('%s') M where M.AKTIV=1 "
                                 "order by M.NUMMER");
        ListFieldNames = QStringLiteral("NUMMER;KURZ;NAME1;ORT");
        Columns = common;
        break;
    case TKVAdresse::adLieferant: {
        // the dairy is a number the program holds
        const QString d = molkerei_ > 0 ? QString::number(molkerei_) + QLatin1Char(',') : QStringLiteral("null,");
        KeyToTextSQL = QStringLiteral("select NUMMER, KURZ, NAME1 as NAME, ORT, EUNR, MLPNR from KVP_I_LIEFERANT(") + d +
                       QStringLiteral(":ID,null, null,1) where ID=:ID");
        // Joined with + and not with kv::Format, because the '%s' has to stay in the template for
        // the typed text.
        TextToIdSQL = QStringLiteral("select ID from KVP_FIND_LIEFERANT(") + d + QStringLiteral("'%s') where AKTIV=1");
        ListSQL = QStringLiteral("select M.MNR, M.NUMMER, M.EUNR, M.MLPNR, M.KURZ,M.NAME, M.ID,M.ORT as ORT from KVP_FIND_LIEFERANT(") +
                  d + QStringLiteral("'%s') M where M.AKTIV=1 order by M.MNR, M.NUMMER");
        ListFieldNames = QStringLiteral("NUMMER;EUNR;MLPNR;KURZ;NAME1;ORT");
        // The supplier list puts the dairy number in front and two more numbers after the
        // supplier's own; the shared descriptions are picked by index, so the order in common
        // matters here.
        Columns = {{QStringLiteral("MNR"), QStringLiteral("Molk."), 4, A::Center},
                   common[0],
                   {QStringLiteral("EUNR"), QStringLiteral("EU-Nr."), 15, A::Left},
                   {QStringLiteral("MLPNR"), QStringLiteral("MLP-Nr."), 8, A::Left},
                   common[1], common[2], common[3]};
        break;
    }
    case TKVAdresse::adInfoEmpf:
        KeyToTextSQL = QStringLiteral("select B.NUMMER, A.KURZ, A.NAME1 as Name, A.ORT from KV_INFOEMPF B left join KV_ADRESSE A "
                                      "on B.ID=A.ID where B.ID=:ID");
        TextToIdSQL = QStringLiteral("select ID from KVP_FIND_INFOEMPF('%s') where AKTIV=1");
        ListSQL = QStringLiteral("select B.ID, B.NUMMER, B.KURZ, B.Name, B.ORT from KVP_FIND_INFOEMPF('%s') B where B.AKTIV=1 "
                                 "order by B.NUMMER");
        ListFieldNames = QStringLiteral("NUMMER;KURZ;NAME1;ORT");
        Columns = common;
        break;
    }
}

// Reads the texts of all keys in one statement, with the number first, as FormatRow expects, and
// the key last. There is no AKTIV condition, so entries no longer offered for choice still get
// their text.
QString TkvsAdresse::AllTextsSQL() const
{
    // a display of the number alone reads no address (a grid column asks for every key at once)
    const bool nummer = anzeige_ == TKVAdrAnzeige::aaNummer || ReadOnly;
    switch (umfang_) {
    case TKVAdresse::adMolkerei:
        return nummer ? QStringLiteral("select M.NUMMER, M.ID from KV_MOLKEREI M")
                      : QStringLiteral("select M.NUMMER, A.KURZ, A.NAME1 as Name, A.ORT, M.ID from KV_MOLKEREI M left join KV_ADRESSE A on M.ID=A.ID");
    // The key is the ID of the supplier-dairy row, and the address hangs on its LIEFERANT column.
    // For dairies and recipients the row and its address share one ID.
    case TKVAdresse::adLieferant:
        // number and short name are all a display shows; the dairy is a number the program holds
        return (nummer ? QStringLiteral("select LM.NUMMER, LM.ID from KV_LIEF_MOLK LM")
                       : QStringLiteral("select LM.NUMMER, A.KURZ, LM.ID from KV_LIEF_MOLK LM left join KV_ADRESSE A on A.ID=LM.LIEFERANT")) +
               (molkerei_ > 0 ? QStringLiteral(" where LM.MOLKEREI=") + QString::number(molkerei_) : QString());
    case TKVAdresse::adInfoEmpf:
        return nummer ? QStringLiteral("select B.NUMMER, B.ID from KV_INFOEMPF B")
                      : QStringLiteral("select B.NUMMER, A.KURZ, A.NAME1 as Name, A.ORT, B.ID from KV_INFOEMPF B left join KV_ADRESSE A on B.ID=A.ID");
    }
    return QString();
}

// Runs after the common part and only adds number formats. MNR exists in the supplier list alone,
// hence the test for the field.
void TkvsAdresse::InitListDataSet(TDataSet &ds)
{
    TkvsCustom::InitListDataSet(ds);
    if (TField *n = ds.FindField(QStringLiteral("NUMMER")))
        n->DisplayFormat = GetDisplayFormat();
    if (TField *m = ds.FindField(QStringLiteral("MNR")))
        m->DisplayFormat = QStringLiteral("0000");
}

// Mode 0 gives the bare number without padding, mode 2 the padded number, and other modes follow
// the chosen display. Supplier 123 with the short name "Nord" gives "123", "000123" and, with
// number and short name chosen, "000123 - Nord".
QString TkvsAdresse::FormatRow(Statement &q, int mode) const
{
    if (mode == 0)
        return q.field(0).asString();
    const QString n = intText(q, 0, GetDisplayFormat());
    if (mode == 2)
        return n;
    const kv::fb::Field kurz = q.field(1);
    switch (anzeige_) {
    case TKVAdrAnzeige::aaNummer: return n;
    case TKVAdrAnzeige::aaKurzname: return kurz.asString();
    // Without a short name the number stands alone, with no trailing dash.
    case TKVAdrAnzeige::aaNrKurzname: return kurz.isNull() ? n : n + QStringLiteral(" - ") + kurz.asString();
    }
    return n;
}

// ---- keys -----------------------------------------------------------------------------------

void TkvsCustomSchluessel::SchluesselTemplates(const QString &tail)
{
    // Each part is converted to a number and written anew, so nothing but integers reaches the
    // SQL: "1, x,,03" becomes "1,3".
    QStringList keys;
    for (const QString &part : filter_.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int k = part.trimmed().toInt(&ok);
        if (ok)
            keys << QString::number(k);
    }
    // The filter replaces the AKTIV condition, so it can also offer inactive keys unless the tail
    // excludes them. A filter without a single usable number counts as no filter.
    const QString c = keys.isEmpty() ? QStringLiteral("AKTIV=1") : kv::Format(QStringLiteral("%s in (%s)"), {K, keys.join(QLatin1Char(','))});
    // Key, short name and text come in this order because the FormatRow methods read the short
    // name at 1 and the text at 2.
    const QString head = kv::Format(QStringLiteral("select %s,%s,%s from %s where "), {K, S, T, Table});
    ListSQL = head + c + tail;
    // The filter and active condition are left out here on purpose of lookup: a key already stored
    // must find its text even when it is no longer offered. Only the tail's conditions still
    // apply.
    KeyToTextSQL = kv::Format(QStringLiteral("%s %s=:ID"), {head, K}) + tail;
    TextToIdSQL = kv::Format(QStringLiteral("select %s from %s where %s and %s="), {K, Table, c, S}) + QStringLiteral("'%s'") + tail;
    // not the exact short name: the key's number, then its whole short name or text in any case
    // ("fett" is "Fett", not also "fettfreie Trockenmasse"), then their start ("eiw" and "Eiweiss"
    // find "Eiw." / "Eiweiß")
    const QString typed = kv::Format(QStringLiteral("select %s from %s, (select cast("), {K, Table}) + QStringLiteral("'%s'") +
                          QStringLiteral(" as varchar(100)) as SU from RDB$DATABASE) X where ");
    // The statements go from strict to loose. Casting the key to text lets letters be compared
    // without a conversion error. RDB$DATABASE has one row, so joining X adds no hits and lets the
    // typed text be used twice while '%s' appears once. Replacing ß on both sides makes "Eiweiß"
    // and "Eiweiss" equal.
    TextToIdFallbackSQL = {
        kv::Format(QStringLiteral("select %s from %s where %s and cast(%s as varchar(12))="), {K, Table, c, K}) + QStringLiteral("'%s'") + tail,
        typed + kv::Format(QStringLiteral("%s and (upper(replace(%s, 'ß', 'ss')) = upper(replace(X.SU, 'ß', 'ss')) or "
                                          "upper(replace(%s, 'ß', 'ss')) = upper(replace(X.SU, 'ß', 'ss')))"),
                           {c, S, T}) +
            tail,
        typed + kv::Format(QStringLiteral("%s and (upper(replace(%s, 'ß', 'ss')) starting with upper(replace(X.SU, 'ß', 'ss')) or "
                                          "upper(replace(%s, 'ß', 'ss')) starting with upper(replace(X.SU, 'ß', 'ss')))"),
                           {c, S, T}) +
            tail,
    };
    KeyFieldName = S;
    ListFieldNames = kv::Format(QStringLiteral("%s;%s"), {S, T});
}

TkvsSchluessel::TkvsSchluessel(ThvsFIBSearchItem &item) : TkvsCustomSchluessel(item)
{
    // The column names must be set before Columns, which is built from them.
    K = QStringLiteral("SCHLUESSEL");
    S = QStringLiteral("NAME");
    T = QStringLiteral("TXT");
    Table = QStringLiteral("kv_SCHLUESSEL");
    Columns = {{K, QStringLiteral(" "), 4, A::Right}, {S, QStringLiteral("Schl."), 10, A::Center}, {T, QStringLiteral("Text"), 20, A::Left}};
}

void TkvsSchluessel::SetGruppe(int gruppe)
{
    // The filter is dropped even when the group stays the same, because its keys belong to a
    // group. A caller that wants a filter must therefore call SetGruppe first and SetFilter
    // afterwards.
    SetFilter(QString());
    if (gruppe == gruppe_)
        return;
    gruppe_ = gruppe;
    Refresh(false);
}

void TkvsSchluessel::SetAnzeige(TKVSchlAnzeige v)
{
    if (v == anzeige_)
        return;
    anzeige_ = v;
    Refresh(false);
}

void TkvsSchluessel::GetSQLTemplates()
{
    // The key -1 is never offered or resolved. For group 3 without a filter the list condition
    // reads "AKTIV=1 and SCHLUESSEL<>-1 and GRUPPE=3".
    SchluesselTemplates(kv::Format(QStringLiteral(" and SCHLUESSEL<>-1 and GRUPPE=%d order by SCHLUESSEL"), {gruppe_}));
    switch (gruppe_) {
    // KurzText is read when the templates are built; in these groups short names are centred and
    // long texts start at the left.
    case 1: case 2: case 11: case 14: Alignment = KurzText ? A::Center : A::Left; break;
    case 3: Alignment = A::Right; break;
    case 5: case 10: case 12: Alignment = A::Left; break;
    default: Alignment = A::Center; break;
    }
}

// The key is selected twice: in front it keeps short name and text at positions 1 and 2 for
// FormatRow, at the end it stands where the other classes have their key.
QString TkvsSchluessel::AllTextsSQL() const
{
    return kv::Format(QStringLiteral("select %s,%s,%s,%s from %s where SCHLUESSEL<>-1 and GRUPPE=%d"), {K, S, T, K, Table, gruppe_});
}

// Mode 2 gives the short name and mode 0 follows KurzText; the display setting counts only for the
// other modes.
QString TkvsSchluessel::FormatRow(Statement &q, int mode) const
{
    const QString name = q.field(1).asString(), txt = q.field(2).asString();
    if (mode == 2)
        return name;
    if (mode == 0)
        return KurzText ? name : txt;
    switch (anzeige_) {
    case TKVSchlAnzeige::saKurzname: return name;
    case TKVSchlAnzeige::saText: return txt;
    case TKVSchlAnzeige::saKurznameText:
        // A blank short name would leave a text starting with a dash, so the text is shown alone.
        return name.trimmed().isEmpty() ? txt : kv::Format(QStringLiteral("%s - %s"), {name, txt});
    }
    return name;
}

TkvsProbenart::TkvsProbenart(ThvsFIBSearchItem &item) : TkvsCustomSchluessel(item)
{
    K = QStringLiteral("ID");
    S = QStringLiteral("NAME");
    T = QStringLiteral("TXT");
    Table = QStringLiteral("kv_SCHL_PWERT");
    Columns = {{K, QStringLiteral(" "), 4, A::Left}, {S, QStringLiteral("Schl."), 10, A::Left}, {T, QStringLiteral("Text"), 20, A::Left}};
}

void TkvsProbenart::SetAnzeige(TKVProbenart v)
{
    if (v == anzeige_)
        return;
    anzeige_ = v;
    Refresh(false);
}

// The enum value is the index into the table, so both must keep the same order and length: paScan
// is 3 and gives "SCAN=2".
QString TkvsProbenart::FamilyCondition(TKVProbenart family)
{
    static const char *const flags[] = {"AART=1", "SKLASSE=1", "MITTELWERT=1", "SCAN=2"};
    return QString::fromLatin1(flags[int(family)]);
}

void TkvsProbenart::GetSQLTemplates()
{
    // AKTIV=1 is in the tail and so applies to a filter and to the lookup of a stored key as well.
    // The filter "3,5" for the first family gives "ID in (3,5) and AKTIV=1 and AART=1".
    SchluesselTemplates(kv::Format(QStringLiteral(" and AKTIV=1 and %s order by ID"), {FamilyCondition(anzeige_)}));
    Alignment = A::Left;
}

QString TkvsProbenart::FormatRow(Statement &q, int mode) const
{
    const QString name = q.field(1).asString(), txt = q.field(2).asString();
    if (mode == 2)
        return name;
    if (mode == 0)
        return KurzText ? name : txt;
    // KurzText alone decides between the short name and the pair here; the display setting of this
    // class picks the family and not the text.
    return KurzText ? name : kv::Format(QStringLiteral("%s - %s"), {name, txt});
}

// ---- S-classes of a dairy -------------------------------------------------------------------

TkvsMolkSKlasse::TkvsMolkSKlasse(ThvsFIBSearchItem &item) : TkvsCustom(item)
{
    molkerei_ = boxMolkerei(item);
    Columns = {{QStringLiteral("NUMMER"), QStringLiteral("Nummer"), 4, A::Center},
               {QStringLiteral("BEZEICHNUNG"), QStringLiteral("Name"), 30, A::Left}};
}

// The typed number stands unquoted in TextToIdSQL, which depends on SearchValue accepting whole
// numbers only. The lookup by key has no dairy condition, so a stored key is found whatever dairy
// is set.
void TkvsMolkSKlasse::GetSQLTemplates()
{
    const QString w = QStringLiteral("where MOLKEREI=") + QString::number(molkerei_);
    ListSQL = kv::Format(QStringLiteral("select ID, NUMMER, BEZEICHNUNG from KV_MOLK_SKL %s order by NUMMER"), {w});
    KeyToTextSQL = QStringLiteral("select NUMMER, BEZEICHNUNG from KV_MOLK_SKL where ID=:ID");
    TextToIdSQL = QStringLiteral("select ID from KV_MOLK_SKL ") + w + QStringLiteral(" and NUMMER=%s");
    KeyFieldName = QStringLiteral("ID");
    ListFieldNames = QStringLiteral("NUMMER;BEZEICHNUNG");
}

QString TkvsMolkSKlasse::AllTextsSQL() const
{
    return QStringLiteral("select NUMMER, BEZEICHNUNG, ID from KV_MOLK_SKL where MOLKEREI=") + QString::number(molkerei_);
}

// Converts the typed text before the search: " 07 " gives 7, while an empty text or "7a" returns
// false with a message and leaves value untouched.
bool TkvsMolkSKlasse::SearchValue(const QString &text, QVariant &value, QString &error) const
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok) {
        error = kv::Format(QStringLiteral("\"%s\" ist keine S-Klassen-Nummer"), {text.trimmed()});
        return false;
    }
    value = n;
    return true;
}

// Reads the number at 0 and the name at 1, the order shared by KeyToTextSQL and AllTextsSQL. Mode
// 0 gives the number as stored, mode 2 the formatted one.
QString TkvsMolkSKlasse::FormatRow(Statement &q, int mode) const
{
    if (mode == 0)
        return q.field(0).asString();
    const QString n = intText(q, 0, GetDisplayFormat());
    return mode == 2 ? n : kv::Format(QStringLiteral("%s - %s"), {n, q.field(1).asString()});
}

// ---- articles and letter layouts -------------------------------------------------------------

TkvsArtikel::TkvsArtikel(ThvsFIBSearchItem &item) : TkvsCustom(item)
{
    Columns = {{QStringLiteral("NUMMER"), QStringLiteral("Nummer"), 10, A::Left},
               {QStringLiteral("BEZEICHNUNG"), QStringLiteral("Bezeichnung"), 30, A::Left}};
}

void TkvsArtikel::GetSQLTemplates()
{
    ListSQL = QStringLiteral("select ID, NUMMER, BEZEICHNUNG from KV_ARTIKEL order by NUMMER");
    KeyToTextSQL = QStringLiteral("select NUMMER, BEZEICHNUNG from KV_ARTIKEL where ID=:ID");
    // The article number is compared as quoted text, so leading zeros and letters count.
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
    // a cell shows the layout by its name, the list to choose from name and text
    KeyToTextSQL = QStringLiteral("select NAME from KV_LISTE where ID=:ID");
    // Only layouts of kind 3 can be found or listed, while the lookup of a stored ID does not test
    // the kind.
    TextToIdSQL = QStringLiteral("select ID from KV_LISTE where ART=3 and NAME='%s'");
    // not the exact name: the start of the name or the text in any case ("wbrief b" finds "WBrief B")
    TextToIdFallbackSQL = {QStringLiteral("select ID from KV_LISTE, (select cast('%s' as varchar(100)) as SU from RDB$DATABASE) X "
                                          "where ART=3 and (upper(NAME) starting with upper(X.SU) or upper(TXT) starting with upper(X.SU))")};
    KeyFieldName = QStringLiteral("ID");
    ListFieldNames = QStringLiteral("NAME;TXT");
    Alignment = A::Left;
}

// The name stands first and alone, as in KeyToTextSQL, so a grid column and a single cell show the
// same text.
QString TkvsBriefLayout::AllTextsSQL() const { return QStringLiteral("select NAME, ID from KV_LISTE where ART=3"); }

