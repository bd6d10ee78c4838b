/*
 * Turns a schema model held in memory into Firebird DDL and runs it while a database is being
 * opened. Open connects, builds the full script and, for an existing database that needs a change,
 * builds a second script that covers just the difference to the catalog. BuildScript derives the
 * history objects from the tables and then walks the collections in dependency order. The
 * collections choose between creating, altering and leaving alone, and the items append their
 * statements to one shared list of lines. Items find each other by normalized name and not by
 * pointer, so names are the link that has to stay consistent.
 */
#include "database/schema/hvsIBDef.h"

#include "database/schema/hvsIBConst.h"
#include "platform/core/kv_format.h"
#include "platform/fb/kv_fb_error.h"

#include <QCoreApplication>
#include <QFileInfo>

using kv::Format;

// ---- messages and text helpers --------------------------------------------------------------

QString OpenResultMessage(TibDBOpenResult code)
{
    switch (code) {
    case iboNone: return QString();
    case iboNewFile: return QStringLiteral("Datenbank wurde neu erzeugt");
    case iboChange: return QStringLiteral("Datenbank wurde angepasst");
    case iboOldExe: return QStringLiteral("Das Programm erfordert ein Update!");
    case iboNotExclusive:
        return QStringLiteral("Datenbank kann nur angepasst werden, wenn sie nicht von einem anderem Programm genutzt wird");
    case iboUserPassword: return QStringLiteral("Ungültiger Nutzer bzw. Passwort");
    case iboConfigError: return QStringLiteral("Datenbankserver wurde nicht gefunden");
    case iboBadParam: return QStringLiteral("Parameterfehler(Datum)");
    case iboScriptError: return QStringLiteral("Die Datenbank konnte nicht angepasst werden");
    }
    return QString();
}

// Expects the new backup on the first line and older ones on the lines after it. An empty first
// line means there is no new backup: "\nA\nB" gives three lines, skips the first paragraph and
// lists A and B in the plural form. Empty input splits into one empty line, so first() is valid
// and the result is empty.
QString WayBackMessage(const QString &backups)
{
    // the backup from right before the upgrade, then the older ones that are kept
    const QStringList lines = backups.split(QLatin1Char('\n'));
    QString text;
    if (!lines.first().isEmpty())
        // a restore mends damage, not a cause in the schema: it promises no more than that
        text = QStringLiteral("\n\nVor der Anpassung wurde die Datenbank gesichert:\n%1\n"
                              "Diese Sicherung führt zur Datenbank zurück, wie sie vor der Anpassung war. Ist die Datenbank "
                              "beschädigt: Stellen Sie diese Sicherung mit der Rücksicherung wieder her (oder entpackt mit "
                              "\"gbak -c -rep Korvanel.fbk <Datenbank>\") und starten Sie das Programm dann erneut. Liegt "
                              "die Ursache anderswo (etwa ein eigenes Objekt der Datenbank, das die Anpassung verhindert), "
                              "scheitert die Anpassung auch nach einer Rücksicherung: beheben Sie dann zuerst die Ursache.")
                   .arg(lines.first());
    if (lines.size() == 2)
        text += QStringLiteral("\n\nErhalten bleibt auch die Sicherung vor einer früheren Anpassung:\n%1").arg(lines[1]);
    else if (lines.size() > 2)
        text += QStringLiteral("\n\nErhalten bleiben auch die Sicherungen vor früheren Anpassungen:\n%1")
                    .arg(lines.mid(1).join(QLatin1Char('\n')));
    return text;
}

namespace hvsIBDef {

// Compares in upper case because the table holds upper case words, so "Integer" gives 8. An
// unknown word gives 0, the same as NONE, and callers cannot tell the two apart.
int TypeIndex(const QString &typeName)
{
    const QString up = typeName.toUpper();
    for (int i = 0; i < hvsIBConst::TypeCount; ++i)
        if (up == QLatin1String(hvsIBConst::TypeNames[size_t(i)]))
            return i;
    return 0;
}

// Gives names the form in which they are stored and compared: " my field " becomes "MY_FIELD".
// Applying it twice changes nothing, so names that are already normalized can pass through again.
QString NormalizeName(const QString &name)
{
    QString s = name.trimmed();
    s.replace(QLatin1Char(' '), QLatin1Char('_'));
    return s.toUpper();
}

// Reduces SQL text to one line without block comments, so that callers can search it by position.
// A comment that is not closed runs to the end of the text. Line breaks turn into blanks before
// runs of blanks are collapsed, so a break between two words still separates them.
QString StripComments(const QString &text)
{
    QString s = text;
    for (qsizetype start = s.indexOf(QLatin1String("/*")); start >= 0; start = s.indexOf(QLatin1String("/*"))) {
        const qsizetype end = s.indexOf(QLatin1String("*/"), start + 2);
        s.remove(start, end < 0 ? s.size() - start : end + 2 - start);
    }
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    while (s.contains(QLatin1String("  ")))
        s.replace(QLatin1String("  "), QLatin1String(" "));
    return s.trimmed();
}

// Finds the first "(" and the ")" that balances it, both as zero-based indexes: "a(b(c)d)" gives 1
// and 7. On false, close is untouched, but open has already been overwritten, with -1 or with the
// position of the bracket that is not closed.
bool FirstBracketPair(const QString &text, int &open, int &close)
{
    open = int(text.indexOf(QLatin1Char('(')));
    if (open < 0)
        return false;
    int depth = 0;
    for (int i = open; i < text.size(); ++i) {
        if (text.at(i) == u'(')
            ++depth;
        else if (text.at(i) == u')' && --depth == 0) {
            close = i;
            return true;
        }
    }
    return false;
}

// Returns in pos the index after the comma, not that of the comma itself: "f(a,b),c" gives 7,
// since the comma inside the brackets is at depth 1. A surplus ")" makes the depth negative, and
// commas after it still count as top level. On false pos is unchanged.
bool FirstTopLevelComma(const QString &text, int &pos)
{
    int depth = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'(')
            ++depth;
        else if (c == u')')
            --depth;
        else if (c == u',' && depth <= 0) {
            pos = i + 1;
            return true;
        }
    }
    return false;
}

namespace {
// Translates the inside of one macro. The comparison forms need text on both sides of the
// operator. The list forms take comma-separated names after "^": "IfNull^A,B" becomes "if (A=0)
// then A=null; if (B=0) then B=null; ". Text that fits no form gives an empty string, so the macro
// disappears from the line.
QString expandOne(const QString &inner)
{
    const qsizetype eq = inner.indexOf(QLatin1Char('='));
    const qsizetype ne = inner.indexOf(QLatin1String("<>"));
    // When "<>" stands before "=", the later "=" belongs to the right-hand side, and the
    // inequality branch below takes the text.
    if (eq >= 1 && eq + 1 < inner.size() && !(ne >= 0 && ne < eq))
        return Format(QStringLiteral("(%s is not distinct from %s)"), {inner.left(eq), inner.mid(eq + 1)});
    if (ne >= 1 && ne + 2 < inner.size())
        return Format(QStringLiteral("(%s is distinct from %s)"), {inner.left(ne), inner.mid(ne + 2)});
    auto listAfter = [&](const QString &word) -> std::optional<QStringList> {
        if (!inner.startsWith(word, Qt::CaseInsensitive) || inner.mid(word.size(), 1) != QLatin1String("^"))
            return std::nullopt;
        return inner.mid(word.size() + 1).split(QLatin1Char(','));
    };
    QString out;
    if (const auto l = listAfter(QStringLiteral("IfNull"))) {
        // "%0:s" refers to the first argument again, so one value fills both places.
        for (const QString &e : *l)
            out += Format(QStringLiteral("if (%s=0) then %0:s=null;"), {e}) + QLatin1Char(' ');
        return out;
    }
    if (const auto l = listAfter(QStringLiteral("Null"))) {
        for (const QString &e : *l)
            out += Format(QStringLiteral("%s=null;"), {e}) + QLatin1Char(' ');
        return out;
    }
    return QString();
}
} // namespace

// Replaces "$(...)" macros from left to right: "if $(a=b) then" becomes "if (a is not distinct
// from b) then". A macro ends at the first ")", so its content cannot contain brackets. The search
// starts over after each replacement. At an unclosed or empty macro the method stops and returns
// the line as it is then, with later macros unexpanded.
QString ExpandMacros(const QString &line)
{
    QString s = line;
    for (;;) {
        const qsizetype start = s.indexOf(QLatin1String("$("));
        if (start < 0)
            return s;
        const qsizetype end = s.indexOf(QLatin1Char(')'), start + 2);
        if (end < 0 || end == start + 2)
            return s;
        const QString inner = s.mid(start + 2, end - start - 2);
        s.replace(start, end + 1 - start, expandOne(inner));
    }
}

} // namespace hvsIBDef

using namespace hvsIBDef;

// Ends a group of statements with a commit, because Firebird makes DDL effective at commit and
// later statements may need the objects. An empty list or one that already ends in a commit stays
// as it is, so callers may call this twice in a row.
void ClosePhase(QStringList &sl)
{
    if (!sl.isEmpty() && sl.last() != QLatin1String("commit;"))
        sl << QStringLiteral("commit;");
}

namespace {
void appendToLast(QStringList &sl, const QString &text) { sl.last() += text; }

// Puts PSQL source between SET TERM lines, since the semicolons inside the body would otherwise
// end the statement early. Macros are expanded in the body lines, not in firstLine.
void wrapped(QStringList &sl, const QString &firstLine, const QStringList &body, bool closingBlank)
{
    sl << QStringLiteral(" ") << QStringLiteral("SET TERM ^;") << firstLine;
    for (const QString &l : body)
        sl << ExpandMacros(l);
    sl << QStringLiteral("^") << QStringLiteral("SET TERM ;^");
    if (closingBlank)
        sl << QStringLiteral(" ");
}

// NONE belongs to the sized types, so a domain whose type is not recognized still accepts and
// writes a size.
bool takesSize(int ti)
{
    using namespace hvsIBConst;
    return ti == tiNone || ti == tiBlobBinary || ti == tiBlobText || ti == tiChar || ti == tiDecimal ||
           ti == tiNumeric || ti == tiVarchar;
}
} // namespace

// ---- items ----------------------------------------------------------------------------------

THvsIBDef *ThvsIBDefItem::Def() const { return collection_->Def(); }

// Setting the name an item already has must return before the duplicate check, which would
// otherwise find the item itself. Empty names are exempt from the check, so several unnamed items
// can exist side by side. On a duplicate the exception leaves the old name in place.
void ThvsIBDefItem::SetName(const QString &name)
{
    const QString n = NormalizeName(name);
    if (n == name_)
        return;
    if (!n.isEmpty() && collection_->IndexOf(n) >= 0)
        throw kv::Exception(QStringLiteral("Eintrag mit diesem Namen schon vorhanden"));
    name_ = n;
}

// An unnamed item is shown by its zero-based position in the collection; an item that the
// collection does not hold gives an empty text.
QString ThvsIBDefItem::DisplayName() const
{
    if (!name_.isEmpty())
        return name_;
    for (int i = 0; i < collection_->Count(); ++i)
        if (collection_->Item(i) == this)
            return Format(QStringLiteral("Eintrag %d"), {i});
    return QString();
}

TTableItem *ThvsIBDefTableItem::Table() const { return collection_->Table(); }

// The default start is copied when the item is made. SetDefaultGeneratorStart later moves the
// generators that still hold that value.
TGeneratorItem::TGeneratorItem(ThvsIBDefCollection *c) : ThvsIBDefItem(c), Start(c->Def()->DefaultGeneratorStart()) {}

// A start of 0 or less needs no second statement, because a new generator begins at 0.
void TGeneratorItem::WriteCreateSQL(QStringList &sl)
{
    sl << Format(QStringLiteral("CREATE GENERATOR %s;"), {name_});
    if (Start > 0)
        sl << Format(QStringLiteral("SET GENERATOR %s to %d;"), {name_, Start});
}

// A GUID is stored as 16 bytes, so its size is fixed here. SetSize ignores GUID domains and
// therefore cannot change it afterwards.
void TDomainItem::SetDataType(const QString &type)
{
    if (type == dataType_)
        return;
    const int ti = hvsIBDef::TypeIndex(type);
    if (ti == hvsIBConst::tiNone)
        return; // unknown words and NONE leave the type as it is
    dataType_ = type;
    if (ti == hvsIBConst::tiGuid) {
        size_ = 16;
        decimal_ = 0;
    }
}

// The type has to be set before the size: on an INTEGER domain SetSize(20) is dropped without an
// error. SetDecimal works the same way with a narrower set of types.
void TDomainItem::SetSize(int size)
{
    if (takesSize(TypeIndex()))
        size_ = size;
}

void TDomainItem::SetDecimal(int decimal)
{
    using namespace hvsIBConst;
    const int ti = TypeIndex();
    if (ti == tiNone || ti == tiDecimal || ti == tiNumeric)
        decimal_ = decimal;
}

// Writes the SQL type with the attributes that the type accepts: NUMERIC with size 15 and 2
// decimals gives "NUMERIC(15,2)", and with 0 decimals "NUMERIC(15)". The collation is added for
// ISO8859_1 texts longer than one character. A caller that does not want a collation passes an
// empty charset, as ColumnText does for computed columns.
QString TDomainItem::TypeText(const QString &charset) const
{
    using namespace hvsIBConst;
    const int ti = TypeIndex();
    switch (ti) {
    case tiBlobBinary:
    case tiBlobText: {
        const QString s = ti == tiBlobBinary ? QStringLiteral("BLOB SUB_TYPE 0") : QStringLiteral("BLOB SUB_TYPE TEXT");
        return size_ > 0 ? Format(QStringLiteral("%s SEGMENT SIZE %d"), {s, size_}) : s;
    }
    case tiChar:
    case tiVarchar:
        if (size_ > 1 && charset == QLatin1String("ISO8859_1"))
            return Format(QStringLiteral("%s(%d) collate DE_DE"), {dataType_, size_});
        return Format(QStringLiteral("%s(%d)"), {dataType_, size_});
    case tiGuid:
        return QStringLiteral("CHAR(16) CHARACTER SET OCTETS");
    default:
        if ((ti == tiNone || ti == tiDecimal || ti == tiNumeric) && decimal_ > 0)
            return Format(QStringLiteral("%s(%d,%d)"), {dataType_, size_, decimal_});
        if (takesSize(ti))
            return Format(QStringLiteral("%s(%d)"), {dataType_, size_});
        return dataType_;
    }
}

void TDomainItem::WriteCreateSQL(QStringList &sl)
{
    QString type = TypeText(Def()->Charset);
    if (!Check.isEmpty())
        type = Format(QStringLiteral("%s CHECK(%s)"), {type, Check});
    sl << Format(QStringLiteral("CREATE DOMAIN %s AS %s;"), {name_, type});
}

void TDomainItem::WriteAlterSQL(QStringList &sl)
{
    sl << Format(QStringLiteral("ALTER DOMAIN %s TYPE %s;"), {name_, TypeText(Def()->Charset)});
}

void TDomainItem::WriteDropSQL(QStringList &sl) { sl << Format(QStringLiteral("DROP DOMAIN %s;"), {name_}); }

TFieldItem::TFieldItem(ThvsIBDefCollection *c) : ThvsIBDefTableItem(c) {}

// The key is copied into the history so that its rows can be traced back to the original row, but
// it is not one of the compared fields. The preset can be overwritten afterwards.
void TFieldItem::SetName(const QString &name)
{
    ThvsIBDefItem::SetName(name);
    if (name_ == QLatin1String("ID"))
        History = THistoryMode::hmCopy;
}

// A name without a matching domain is kept, so fields may be defined before their domains.
// Domain() searches by name at each call and returns null until the domain exists.
void TFieldItem::SetDomainName(const QString &name)
{
    domainName_ = NormalizeName(name);
    if (TDomainItem *d = Def()->Domain.Find(domainName_))
        domainName_ = d->Name();
}

// A key column must not be null. Switching the flag off again leaves notNull set, because it may
// have been wanted independently of the key.
void TFieldItem::SetPrimaryIndex(bool on)
{
    primaryIndex_ = on;
    if (on)
        notNull = true;
}

// There is no stored flag: a field counts as indexed when its table has an index with the name of
// the field.
bool TFieldItem::IndexField() const { return Table()->Indexes.IndexOf(name_) >= 0; }

// Switching on adds a single-column index named after the field, and leaves an existing one
// untouched. Switching off deletes the index of that name, including whatever else was set on it.
void TFieldItem::SetIndexField(bool on)
{
    auto &ix = Table()->Indexes;
    const int i = ix.IndexOf(name_);
    if (on && i < 0)
        ix.Add(name_).FieldNames = name_;
    else if (!on && i >= 0)
        ix.Delete(i);
}

bool TFieldItem::ForeignKeyField() const { return Table()->ForeignKeys.IndexOf(name_) >= 0; }

// Follows the same naming rule as SetIndexField. The new entry knows just its own column, and its
// WriteCreateSQL writes nothing as long as Complete() is false.
void TFieldItem::SetForeignKeyField(bool on)
{
    auto &fk = Table()->ForeignKeys;
    const int i = fk.IndexOf(name_);
    if (on && i < 0)
        fk.Add(name_).Field = name_;
    else if (!on && i >= 0)
        fk.Delete(i);
}

TDomainItem *TFieldItem::Domain() const { return Def()->Domain.Find(domainName_); }

// Indexes above 2 leave out NONE and both blob types. A field whose domain cannot be found is left
// out too, since its type is unknown.
bool TFieldItem::IsHistoryCandidate() const
{
    const TDomainItem *d = Domain();
    return d && d->TypeIndex() > 2;
}

// Rows that already exist would have no value for a new NOT NULL column. The check runs while the
// script is being built, so the upgrade is refused before a statement of it has been executed. The
// table is queried last, when a default or a computed value has not already settled the matter.
void TFieldItem::CheckAddToExisting() const
{
    if (!(notNull || primaryIndex_) || !Default.isEmpty() || !ComputedBy.isEmpty())
        return;
    const QString table = Table()->Name();
    if (Def()->TableHasRows(table))
        throw EhvsIBDefException(Format(QStringLiteral("Das Feld %s.%s kann der gefüllten Tabelle nicht ohne Vorgabewert als "
                                                       "NOT NULL hinzugefügt werden"),
                                        {table, name_}),
                                 iboScriptError);
}

// Gives the column definition after the name, for CREATE TABLE as well as for ALTER TABLE ADD. A
// computed column ignores default and NOT NULL. In a plain column the default has to come before
// NOT NULL, as in "D_COUNT DEFAULT 0 NOT NULL". Without a matching domain the stored domain name
// is written as it stands.
QString TFieldItem::ColumnText() const
{
    const TDomainItem *d = Domain();
    if (!ComputedBy.isEmpty()) {
        const QString text = ComputedBy.join(QLatin1String("\r\n"));
        if (d)
            return Format(QStringLiteral(" %s generated always as %s"), {d->TypeText(QString()), text});
        return QStringLiteral("COMPUTED BY ") + text;
    }
    QString s = d ? d->Name() : domainName_.toUpper();
    if (!Default.isEmpty())
        s = Format(QStringLiteral("%s DEFAULT %s"), {s, Default});
    if (notNull || primaryIndex_)
        s += QStringLiteral(" NOT NULL");
    return s;
}

// The name comes first because the index and foreign key switches at the end look up their entries
// by it. It also has to precede the copy of History, since SetName presets that value for a field
// called ID. The two switches carry over whether an entry exists, not its details. A name already
// used in the target collection throws before anything is copied.
void TFieldItem::Assign(const TFieldItem &o)
{
    SetName(o.name_);
    domainName_ = o.domainName_;
    notNull = o.notNull;
    Default = o.Default;
    primaryIndex_ = o.primaryIndex_;
    History = o.History;
    Unique = o.Unique;
    ComputedBy = o.ComputedBy;
    Description = o.Description;
    if (Table() && o.Table()) {
        SetForeignKeyField(o.ForeignKeyField());
        SetIndexField(o.IndexField());
    }
}

void TFieldItem::WriteCreateSQL(QStringList &sl)
{
    sl << Format(QStringLiteral("alter table %s add  %s %s;"), {Table()->Name(), name_, ColumnText()});
}

// Index names are unique across a Firebird database, so the table name is part of them. The same
// text is compared with the catalog to decide whether the index exists.
QString TIndexItem::GetSQLName() const { return Format(QStringLiteral("IDX_%s_%s"), {Table()->Name(), name_}); }

// FieldNames separates columns with ";", while SQL needs commas: "A;B" is written as "(A,B)".
void TIndexItem::WriteCreateSQL(QStringList &sl)
{
    QString fields = FieldNames;
    fields.replace(QLatin1Char(';'), QLatin1Char(','));
    sl << Format(QStringLiteral("CREATE %s %s INDEX %s on %s (%s);"),
                 {Unique ? QStringLiteral("UNIQUE") : QString(), Descending ? QStringLiteral("DESC") : QString(),
                  GetSQLName(), Table()->Name(), fields});
}

QString TForeignKeyItem::GetSQLName() const { return Format(QStringLiteral("FK_%s_%s"), {Table()->Name(), name_}); }

void TForeignKeyItem::WriteCreateSQL(QStringList &sl)
{
    if (!Complete())
        return;
    sl << Format(QStringLiteral("ALTER TABLE %s ADD CONSTRAINT %s FOREIGN KEY (%s) REFERENCES %s (%s) ON UPDATE %s ON DELETE %s;"),
                 {Table()->Name(), GetSQLName(), Field, ReferenceTable, ReferenceField,
                  QString::fromLatin1(hvsIBConst::ForeignKeyActionWords[size_t(On_Update)]),
                  QString::fromLatin1(hvsIBConst::ForeignKeyActionWords[size_t(On_Delete)])});
}

// The table name at the start is what TTriggersCollection::WriteDropSQL uses to recognize the
// triggers it may drop. With another scheme the old triggers would stay and the creation that
// follows would fail.
QString TTriggerItem::GetSQLName() const { return Format(QStringLiteral("%s_%s"), {Table()->Name(), name_}); }

// Text without "after" counts as a before trigger, and text without a known action word leaves no
// action set.
void TTriggerItem::SetTyp(const QString &typ)
{
    const QString l = typ.toLower();
    TriggerTyp = l.contains(QLatin1String("after")) ? TibTriggerTyp::ibtpAfter : TibTriggerTyp::ibtpBefore;
    if (l.contains(QLatin1String("insert")))
        Actions = ibtaInsert;
    else if (l.contains(QLatin1String("update")))
        Actions = ibtaUpdate;
    else if (l.contains(QLatin1String("delete")))
        Actions = ibtaDelete;
    else
        Actions = 0;
}

// Bit i of Actions selects word i, so a value of 5 has bits 0 and 2 set and gives "Insert or
// Delete".
void TTriggerItem::WriteCreateSQL(QStringList &sl)
{
    QStringList acts;
    for (int i = 0; i < 3; ++i)
        if (Actions & (1 << i))
            acts << QString::fromLatin1(hvsIBConst::TriggerActionWords[size_t(i)]);
    const QString when = QString::fromLatin1(hvsIBConst::TriggerTimeWords[size_t(TriggerTyp)]) + QLatin1Char(' ') +
                         acts.join(QLatin1String(" or "));
    wrapped(sl, Format(QStringLiteral("CREATE TRIGGER %s FOR %s ACTIVE %s POSITION 0 AS"), {GetSQLName(), Table()->Name(), when}),
            Text, true);
}

void TTriggerItem::WriteDropSQL(QStringList &sl) { sl << Format(QStringLiteral("DROP TRIGGER %s;"), {GetSQLName()}); }

// A parameter list stands before the AS of the header, so a "(" counts if it comes before the
// first "AS" or if there is none. "(A INTEGER) AS" gives true, and "AS BEGIN X=(1)" gives false.
// Comments are removed first because brackets or words in them would shift the positions.
bool TProcedureItem::HasParameters() const
{
    const QString t = StripComments(Text.join(QLatin1String("\r\n"))).toUpper();
    const qsizetype bracket = t.indexOf(QLatin1Char('('));
    const qsizetype as = t.indexOf(QLatin1String("AS"));
    return bracket >= 0 && (as < 0 || bracket < as);
}

// A procedure without text is left out of the script, and TUserItem::WriteCreateSQL has to leave
// out the same ones.
void TProcedureItem::WriteCreateSQL(QStringList &sl)
{
    if (Text.isEmpty())
        return;
    wrapped(sl, Format(QStringLiteral("CREATE PROCEDURE %s"), {name_}), Text, false);
}

void TProcedureItem::WriteDropSQL(QStringList &sl) { sl << Format(QStringLiteral("drop procedure %s;"), {name_}); }

// The lines of Text follow the name directly, so they have to bring the column list, if there is
// one, and the AS. The semicolon goes onto the last line, which is the header line when Text is
// empty.
void TViewItem::WriteCreateSQL(QStringList &sl)
{
    sl << Format(QStringLiteral("CREATE VIEW %s"), {name_});
    sl << Text;
    appendToLast(sl, QStringLiteral(";"));
}

void TViewItem::WriteDropSQL(QStringList &sl) { sl << Format(QStringLiteral("DROP VIEW %s;"), {name_}); }

void TDBTriggerItem::WriteCreateSQL(QStringList &sl)
{
    wrapped(sl,
            Format(QStringLiteral("CREATE TRIGGER %s ACTIVE ON %s as"),
                   {GetSQLName(), QString::fromLatin1(hvsIBConst::DBTriggerWords[size_t(TriggerTyp)])}),
            Text, true);
}

void TDBTriggerItem::WriteDropSQL(QStringList &sl) { sl << Format(QStringLiteral("DROP TRIGGER %s;"), {GetSQLName()}); }

void TExceptionItem::WriteCreateSQL(QStringList &sl)
{
    sl << Format(QStringLiteral("CREATE EXCEPTION %s '%s';"), {name_, Text});
}

void TExceptionItem::WriteDropSQL(QStringList &sl) { sl << Format(QStringLiteral("DROP EXCEPTION %s;"), {name_}); }

QString TExternalItem::EntryPoint() const { return entryPoint_.trimmed().isEmpty() ? name_ : entryPoint_; }

// Texts are passed to an external function as C strings, so a CHAR or VARCHAR domain of size 40
// becomes " CSTRING(40) ". Other domains give their SQL type, and text that is not the name of a
// domain is taken over unchanged.
QString TExternalItem::ParamText(const QString &p) const
{
    const QString t = p.trimmed();
    if (const TDomainItem *d = Def()->Domain.Find(t)) {
        const int ti = d->TypeIndex();
        if (ti == hvsIBConst::tiChar || ti == hvsIBConst::tiVarchar)
            return Format(QStringLiteral(" CSTRING(%d) "), {d->Size()});
        return d->TypeText(Def()->Charset);
    }
    return t;
}

QString TExternalItem::ParameterList() const
{
    QStringList parts;
    for (const QString &p : params_)
        if (!p.trimmed().isEmpty())
            parts << ParamText(p);
    return parts.join(QLatin1Char(','));
}

void TExternalItem::WriteCreateSQL(QStringList &sl)
{
    if (IsPSQL()) {
        QStringList params;
        // Parameters are named after their slot and not counted through: with slots 1 and 3 filled
        // the names are A1 and A3. The body has to use these names.
        for (int i = 0; i < 9; ++i)
            if (!params_[i].trimmed().isEmpty())
                params << Format(QStringLiteral("A%d %s"), {i + 1, params_[i].trimmed()});
        wrapped(sl,
                Format(QStringLiteral("CREATE FUNCTION %s (%s) RETURNS %s AS"), {name_, params.join(QStringLiteral(", ")), result_.trimmed()}),
                Body, false);
        return;
    }
    // The order of these words has to match the numeric values of ParameterType: 0 adds nothing, 1
    // passes by value, 2 adds free_it.
    static const char *passing[] = {"", "by value", "free_it"};
    sl << Format(QStringLiteral("declare external function %s %s returns %s %s entry_point '%s' module_name '%s';"),
                 {name_, ParameterList(), ParamText(result_), QString::fromLatin1(passing[int(ParameterType)]),
                  EntryPoint(), DLL});
}

void TExternalItem::WriteDropSQL(QStringList &sl)
{
    sl << Format(IsPSQL() ? QStringLiteral("DROP FUNCTION %s;") : QStringLiteral("drop external function %s;"), {name_});
}

// Writes grants and does not create a login. ReadOnly reduces the rights on tables to Select,
// except on tables marked NoReadOnly, which keep All.
void TUserItem::WriteCreateSQL(QStringList &sl)
{
    const THvsIBDef *def = Def();
    for (int i = 0; i < def->Table.Count(); ++i) {
        const TTableItem *t = def->Table[i];
        const QString rights = ReadOnly && !t->NoReadOnly ? QStringLiteral("Select") : QStringLiteral("All");
        sl << Format(QStringLiteral("GRANT %s ON %s TO %s;"), {rights, t->Name(), name_});
    }
    // a procedure without text is never created, and a grant on it would fail the whole script
    for (int i = 0; i < def->StoredProcedure.Count(); ++i)
        if (!def->StoredProcedure[i]->Text.isEmpty())
            sl << Format(QStringLiteral("GRANT EXECUTE ON PROCEDURE %s TO %s;"), {def->StoredProcedure[i]->Name(), name_});
}

// ---- collections ----------------------------------------------------------------------------

int ThvsIBDefCollection::IndexOf(const QString &name) const
{
    // Stored names are normalized, so normalizing the argument is enough for an exact comparison.
    // An empty name finds nothing, although unnamed items may be in the list.
    const QString n = NormalizeName(name);
    if (n.isEmpty())
        return -1;
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->Name() == n)
            return int(i);
    return -1;
}

// The index has to be valid, as nothing checks it here. Items behind it move down by one.
void ThvsIBDefCollection::Delete(int index) { items_.erase(items_.begin() + index); }

// With full set the items are written without a look at the catalog. Otherwise an item missing
// from the catalog is created, one that differs is altered, and one that is current adds nothing.
// The catalog is read while the script is being built, so it does not yet reflect statements that
// are already in sl.
void ThvsIBDefCollection::WriteCreateOrAlterSQL(QStringList &sl, const QString &table, bool full)
{
    if (items_.empty())
        return;
    if (full) {
        for (auto &item : items_)
            item->WriteCreateSQL(sl);
        return;
    }
    QStringList names;
    def_->ListObjects(kind_, table, names);
    for (auto &item : items_) {
        if (!names.contains(item->GetSQLName())) {
            // The cast relies on the kind: a collection of kind okField holds TFieldItem objects.
            if (kind_ == okField)
                static_cast<const TFieldItem &>(*item).CheckAddToExisting();
            item->WriteCreateSQL(sl);
        } else if (!def_->IsItemCurrent(*item))
            item->WriteAlterSQL(sl);
    }
}

// Goes backwards, so that an item defined later, which may use earlier ones, is dropped before
// them. Items that the catalog does not list are skipped, because dropping a missing object would
// make the script fail.
void ThvsIBDefCollection::WriteDropSQL(QStringList &sl, const QString &table)
{
    if (items_.empty())
        return;
    QStringList names;
    def_->ListObjects(kind_, table, names);
    for (auto it = items_.rbegin(); it != items_.rend(); ++it)
        if (names.contains((*it)->GetSQLName()))
            (*it)->WriteDropSQL(sl);
}

// Starts from the catalog and not from the items, so triggers that have left the model are dropped
// as well, and so is the history trigger, which is not an item. The prefix protects triggers with
// names of their own: for table KUNDE, KUNDE_H$ is dropped and MY_CHECK stays.
void TTriggersCollection::WriteDropSQL(QStringList &sl, const QString &table)
{
    QStringList names;
    def_->ListObjects(okTrigger, table, names);
    for (const QString &n : names)
        if (n.startsWith(table))
            sl << Format(QStringLiteral("DROP TRIGGER %s;"), {n});
}

TTableItem::TTableItem(ThvsIBDefCollection *c)
    : ThvsIBDefItem(c), Fields(c->Def(), okField, this), Indexes(c->Def(), okIndex, this),
      Triggers(c->Def(), okTrigger, this), ForeignKeys(c->Def(), okForeignKey, this)
{
}

// A generator belongs to a table by having the same name, so it has to be renamed along with it.
// That happens after the base method has accepted the new name. The first naming has no old name
// to search for, and tables outside the main collection, such as the history tables, leave the
// generators alone.
void TTableItem::SetName(const QString &name)
{
    const QString old = name_;
    ThvsIBDefItem::SetName(name);
    if (old.isEmpty() || old == name_ || collection_ != &Def()->Table)
        return;
    if (TGeneratorItem *g = Def()->Generator.Find(old))
        g->SetName(name_);
}

bool TTableItem::Generator() const { return Def()->Generator.IndexOf(name_) >= 0; }

void TTableItem::SetGenerator(bool on)
{
    auto &gens = Def()->Generator;
    const int i = gens.IndexOf(name_);
    if (on && i < 0)
        gens.Add(name_).Description = QStringLiteral("Generator für ") + name_;
    else if (!on && i >= 0)
        gens.Delete(i);
}

// BuildScript works out changed for the temporary tables of the main collection before it asks
// this. A persistent table is excluded because recreating it would lose its rows.
bool TTableItem::ReCreated() const { return Def()->ReCreateTempTable && IsTemporary() && changed; }

// Writes columns, then one primary key constraint over all key fields, then the unique
// constraints. Whether a line needs a comma is known when the next one follows, so it is appended
// to the line before. With ID as the last and only key column, its line gets the comma when the PK
// constraint is added. Key fields get no unique constraint of their own.
void TTableItem::WriteCreateSQL(QStringList &sl)
{
    sl << Format(IsTemporary() ? QStringLiteral("CREATE GLOBAL TEMPORARY TABLE %s (") : QStringLiteral("CREATE TABLE %s ("),
                 {name_});
    QStringList pk;
    for (int i = 0; i < Fields.Count(); ++i) {
        const TFieldItem *f = Fields[i];
        sl << Format(QStringLiteral("   %s %s"), {f->Name(), f->ColumnText()});
        if (i + 1 < Fields.Count())
            appendToLast(sl, QStringLiteral(","));
        if (f->PrimaryIndex())
            pk << f->Name();
    }
    if (!pk.isEmpty()) {
        appendToLast(sl, QStringLiteral(","));
        sl << Format(QStringLiteral("   CONSTRAINT PK_%s PRIMARY KEY (%s)"), {name_, pk.join(QLatin1Char(','))});
    }
    for (int i = 0; i < Fields.Count(); ++i) {
        const TFieldItem *f = Fields[i];
        if (f->Unique && !f->PrimaryIndex()) {
            appendToLast(sl, QStringLiteral(","));
            sl << Format(QStringLiteral("   CONSTRAINT UQ_%s_%s UNIQUE (%s)"), {name_, f->Name(), f->Name()});
        }
    }
    switch (Typ) {
    case TTableTyp::ttPersistent: sl << QStringLiteral(");"); break;
    case TTableTyp::ttGlobalTemporyTableTransaction: sl << QStringLiteral(") ON COMMIT DELETE ROWS;"); break;
    case TTableTyp::ttGlobalTemporyTableConnection: sl << QStringLiteral(") ON COMMIT PRESERVE ROWS;"); break;
    }
}

void TTableItem::WriteDropSQL(QStringList &sl) { sl << Format(QStringLiteral("DROP TABLE %s;"), {name_}); }

void TIBdefTableCollection::WriteCreateOrAlterSQL(QStringList &sl, const QString &, bool full)
{
    WriteTables(sl, full, TTableSelection::All);
}

// Works in three passes: all tables, then their indexes, then the foreign keys. A foreign key may
// refer to a table that comes later in the list, and that table has to exist by then. With full
// set the name list stays empty, so every selected table counts as new.
void TIBdefTableCollection::WriteTables(QStringList &sl, bool full, TTableSelection which)
{
    QStringList names;
    if (!full && !items_.empty())
        def_->ListObjects(okTable, QString(), names);
    QList<TTableItem *> tables;
    for (int i = 0; i < Count(); ++i) {
        TTableItem *t = (*this)[i];
        if (which == TTableSelection::All || (which == TTableSelection::ReCreated) == t->ReCreated())
            tables << t;
    }
    for (TTableItem *t : tables) {
        const bool exists = names.contains(t->Name());
        // The later passes use this flag as their full argument: a table created in this script
        // gets all its indexes and foreign keys, a kept one just those that are missing or
        // changed.
        t->createdInScript = full || !exists || t->ReCreated();
        if (t->createdInScript) {
            t->WriteCreateSQL(sl);
            QStringList extra;
            for (const QString &l : t->CreateSQL)
                if (!l.trimmed().isEmpty())
                    extra << l;
            // The table has to be committed before its own extra statements can use it. If those
            // lines are all blank, the second call finds the commit of the first and adds nothing.
            if (!t->CreateSQL.isEmpty()) {
                ClosePhase(sl);
                sl << extra;
                ClosePhase(sl);
            }
        } else {
            t->Fields.WriteCreateOrAlterSQL(sl, t->Name(), false);
        }
    }
    for (TTableItem *t : tables)
        t->Indexes.WriteCreateOrAlterSQL(sl, t->Name(), t->createdInScript);
    for (TTableItem *t : tables)
        t->ForeignKeys.WriteCreateOrAlterSQL(sl, t->Name(), t->createdInScript);
}

// Drops the tables that WriteTables creates again in its ReCreated pass. The commit between the
// two frees the names; a table that is not in the catalog yet needs no drop.
void TIBdefTableCollection::WriteDropReCreated(QStringList &sl)
{
    if (items_.empty())
        return;
    QStringList names;
    def_->ListObjects(okTable, QString(), names);
    bool any = false;
    for (int i = 0; i < Count(); ++i) {
        TTableItem *t = (*this)[i];
        if (t->ReCreated() && names.contains(t->Name())) {
            t->WriteDropSQL(sl);
            any = true;
        }
    }
    if (any)
        ClosePhase(sl);
}

// ---- the definition -------------------------------------------------------------------------

const QString THvsIBDef::UpdateTableSQL = QStringLiteral(
    "CREATE TABLE HVS$UPDATE (ID INTEGER NOT NULL,DATUM DATE,SQL BLOB sub_type Text segment size 100);"
    "ALTER TABLE HVS$UPDATE ADD CONSTRAINT PK_HVS$UPDATE PRIMARY KEY (ID);GRANT ALL on HVS$UPDATE TO PUBLIC;commit;");

// The history collections use the same kinds as those of the model, so they are checked against
// the same catalog lists, yet stay separate and can be cleared and rebuilt.
THvsIBDef::THvsIBDef()
    : DBTrigger(this, okDBTrigger), Domain(this, okDomain), Table(this, okTable), Generator(this, okGenerator),
      User(this, okUser), StoredProcedure(this, okProcedure), View(this, okView),
      ExternalFunction(this, okExternal), Exceptions(this, okException), HistoryDomains(this, okDomain),
      HistoryGenerators(this, okGenerator), HistoryTables(this, okTable), HistoryProcedures(this, okProcedure)
{
}

THvsIBDef::~THvsIBDef() = default;

// Generators with a start of their own keep it: if the default goes from 100 to 1000, a generator
// at 100 moves to 1000 and one at 500 stays.
void THvsIBDef::SetDefaultGeneratorStart(int start)
{
    for (int i = 0; i < Generator.Count(); ++i)
        if (Generator[i]->Start == defaultGeneratorStart_)
            Generator[i]->Start = start;
    defaultGeneratorStart_ = start;
}

// A job procedure counts when the model contains it, since the history trigger selects from it.
bool THvsIBDef::WithJob() const
{
    return HistoryJob || (!jobProcedure_.isEmpty() && StoredProcedure.IndexOf(jobProcedure_) >= 0);
}

// Without a catalog nothing is reported as present: items are then created and none are dropped.
void THvsIBDef::ListObjects(int, const QString &, QStringList &names) { names.clear(); }

// Uses the day of the last change of the program file and drops the time. If the file gives no
// valid time, today is used.
kv::TDateTime THvsIBDef::ExecutableDate() const
{
    const QFileInfo fi(QCoreApplication::applicationFilePath());
    const QDateTime t = fi.lastModified();
    return t.isValid() ? kv::TDateTime::fromDate(t.date()) : kv::TDateTime::today();
}

// Rebuilds the history objects from the tables that have History set. The collections are emptied
// first because Open may build two scripts in a row, and adding the same names again would throw.
void THvsIBDef::DeriveHistory()
{
    HistoryProcedures.Clear();
    HistoryTables.Clear();
    HistoryGenerators.Clear();
    HistoryDomains.Clear();
    const bool job = WithJob();
    for (int i = 0; i < Table.Count(); ++i) {
        TTableItem *t = Table[i];
        if (!t->History)
            continue;
        QList<TFieldItem *> copied;
        for (int f = 0; f < t->Fields.Count(); ++f)
            if (t->Fields[f]->IsHistoryCandidate() && t->Fields[f]->History != THistoryMode::hmNone)
                copied << t->Fields[f];
        QStringList names;
        for (TFieldItem *f : copied)
            names << f->Name();
        const QString histTable = QStringLiteral("H$") + t->Name();

        // Writes a procedure that copies the current row with a given ID into the history table.
        // The variables carry the names of the copied fields; if ID is still null after the
        // select, no row was found and nothing is inserted. With ID and NAME copied, the insert
        // lists "ID,NAME" and the values are ":ID,:NAME".
        if (!t->HistoryProcName.isEmpty()) {
            auto &p = HistoryProcedures.Add(t->HistoryProcName);
            QStringList &x = p.Text;
            x << QStringLiteral("(") << QStringLiteral("  aH$_ID H$_ID,") << QStringLiteral("  H$_TYP H$_TYP");
            if (job) {
                x.last() += QLatin1Char(',');
                x << QStringLiteral("  H$_JOB H$_ID");
            }
            x << QStringLiteral(")") << QStringLiteral("as");
            for (TFieldItem *f : copied)
                x << Format(QStringLiteral("declare variable %s %s;"), {f->Name(), f->DomainName()});
            const QString list = names.join(QLatin1Char(','));
            QStringList params;
            for (const QString &n : names)
                params << QLatin1Char(':') + n;
            x << QStringLiteral("begin") << Format(QStringLiteral("  select %s"), {list})
              << Format(QStringLiteral("    from %s where ID=:aH$_ID"), {t->Name()})
              << Format(QStringLiteral("    into %s;"), {list}) << QStringLiteral("  if (ID is not null) then begin")
              << Format(QStringLiteral("    insert into %s%s(H$_ID,H$_ZEIT,H$_TYP,%s)"),
                        {QStringLiteral("H$"), t->Name(), job ? list + QStringLiteral(",H$_JOB") : list})
              << Format(QStringLiteral("      values(gen_id(%s%s,1),current_time,:H$_TYP,%s);"),
                        {QStringLiteral("H$"), t->Name(),
                         job ? params.join(QLatin1Char(',')) + QStringLiteral(",:H$_JOB") : params.join(QLatin1Char(','))})
              << QStringLiteral("  end") << QStringLiteral("end");
        }
        // The domains are shared by all history tables and are added with the first one. A model
        // without history gets none.
        if (HistoryDomains.Count() == 0) {
            HistoryDomains.Add(QStringLiteral("H$_ID")).SetDataType(QStringLiteral("Integer"));
            HistoryDomains.Add(QStringLiteral("H$_ZEIT")).SetDataType(QStringLiteral("TimeStamp"));
            HistoryDomains.Add(QStringLiteral("H$_TYP")).SetDataType(QStringLiteral("SmallInt"));
        }
        // The explicit 0 replaces the default start that the constructor has set, so numbering in
        // the history begins at the bottom.
        HistoryGenerators.Add(histTable).Start = 0;

        TTableItem &h = HistoryTables.Add(histTable);
        h.Typ = t->Typ;
        auto addField = [&](const QString &name, const QString &domain) -> TFieldItem & {
            TFieldItem &f = h.Fields.Add(name);
            f.SetDomainName(domain);
            return f;
        };
        addField(QStringLiteral("H$_ID"), QStringLiteral("H$_ID")).SetPrimaryIndex(true);
        const bool persistent = !t->IsTemporary();
        if (persistent) {
            TFieldItem &z = addField(QStringLiteral("H$_ZEIT"), QStringLiteral("H$_ZEIT"));
            z.notNull = true;
            z.Default = QStringLiteral("current_time");
        }
        addField(QStringLiteral("H$_TYP"), QStringLiteral("H$_TYP")).notNull = true;
        // WriteHistoryTrigger fills this column under the same condition. If one of the two
        // changes, the trigger names a column that does not exist or leaves this one empty.
        if (job && persistent)
            addField(QStringLiteral("H$_JOB"), QStringLiteral("H$_ID"));
        // One original row can have many history rows, so its ID cannot be the key here and gets a
        // plain index instead.
        for (TFieldItem *f : copied) {
            addField(f->Name(), f->DomainName());
            if (f->Name() == QLatin1String("ID"))
                h.Indexes.Add(QStringLiteral("ID")).FieldNames = QStringLiteral("ID");
        }
        if (persistent)
            h.Indexes.Add(QStringLiteral("ZEIT")).FieldNames = QStringLiteral("H$_ZEIT");
        for (auto it = t->HistoryIndexes.cbegin(); it != t->HistoryIndexes.cend(); ++it)
            h.Indexes.Add(it.key()).FieldNames = it.value();
    }
}

// Writes a trigger that saves the old values of a row on deletion, and on an update that changes a
// compared field. The fields in fieldList and oldList are collected in the same step, so the
// columns and values of the insert stay in the same order.
void THvsIBDef::WriteHistoryTrigger(QStringList &sl, const TTableItem &t)
{
    if (!t.History)
        return;
    QStringList cond, fieldList, oldList;
    for (int i = 0; i < t.Fields.Count(); ++i) {
        const TFieldItem *f = t.Fields[i];
        if (!f->IsHistoryCandidate())
            continue;
        // For a column that can be null, "<>" yields null when one side is null, and the change
        // from null to 5 would go unnoticed; "is distinct from" reports it. Columns that are not
        // null can use the plain comparison.
        if (f->History == THistoryMode::hmCompareCopy)
            cond << Format(f->notNull || f->PrimaryIndex() ? QStringLiteral("new.%s<>old.%s")
                                                           : QStringLiteral("new.%s is distinct from old.%s"),
                           {f->Name(), f->Name()});
        if (f->History != THistoryMode::hmNone) {
            fieldList << QLatin1Char(',') + f->Name();
            oldList << QStringLiteral(",old.") + f->Name();
        }
    }
    // Without a compared field no trigger is written, so deletions are not recorded either.
    if (cond.isEmpty())
        return;
    const bool job = WithJob() && !t.IsTemporary();
    const QString h = QStringLiteral("H$") + t.Name();
    const QString fl = fieldList.join(QString()), ol = oldList.join(QString());
    sl << QStringLiteral(" ") << QStringLiteral("SET TERM ^;")
       << Format(QStringLiteral("CREATE TRIGGER %s_%s FOR %s ACTIVE Before Update or Delete POSITION 0 AS"),
                 {t.Name(), QStringLiteral("H$"), t.Name()})
       << QStringLiteral("declare variable t integer;");
    if (job)
        sl << QStringLiteral("declare variable j integer;");
    // An update that touches no compared field leaves t null. The test "t in (1,2)" is then not
    // true, and no history row is written. A deletion sets 2, a relevant update 1.
    sl << QStringLiteral("begin") << QStringLiteral("  if (DELETING) then t=2; else if (INSERTING) then t=0; else")
       << Format(QStringLiteral("    if (%s) then t=1;"), {cond.join(QLatin1String(" or "))});
    if (!job) {
        sl << QStringLiteral("  if (t in (1,2)) then")
           << Format(QStringLiteral("    insert into %s(%s_ID,%s_TYP%s) values(gen_id(%s,1),:t%s);"),
                     {h, QStringLiteral("H$"), QStringLiteral("H$"), fl, h, ol});
    } else {
        // The job procedure supplies the number to store, and with -1 it suppresses the history
        // row.
        sl << QStringLiteral("  if (t in (1,2)) then begin") << Format(QStringLiteral("    select * from %s into j;"), {jobProcedure_})
           << QStringLiteral("    if (j<>-1) then")
           << Format(QStringLiteral("      insert into %s(%s_ID,%s_TYP,%s%s) values(gen_id(%s,1),:t,:j%s);"),
                     {h, QStringLiteral("H$"), QStringLiteral("H$"), QStringLiteral("H$_JOB"), fl, h, ol})
           << QStringLiteral("  end");
    }
    sl << QStringLiteral("end") << QStringLiteral("^") << QStringLiteral("SET TERM ;^") << QStringLiteral(" ");
}

// Fills sl with either the complete script or the steps that bring the connected database up to
// the model. Domains and generators come first because tables and procedures use them. The partial
// form reads the catalog and updates the changed flags of the temporary tables, so it needs an
// open connection.
void THvsIBDef::BuildScript(QStringList &sl, bool full)
{
    sl.clear();
    DeriveHistory();
    Domain.WriteCreateOrAlterSQL(sl, QString(), full);
    HistoryDomains.WriteCreateOrAlterSQL(sl, QString(), full);
    Generator.WriteCreateOrAlterSQL(sl, QString(), full);
    HistoryGenerators.WriteCreateOrAlterSQL(sl, QString(), full);
    if (full) {
        Table.WriteCreateOrAlterSQL(sl, QString(), true);
        HistoryTables.WriteCreateOrAlterSQL(sl, QString(), true);
    } else {
        // Only a temporary table that changed is dropped and made anew: each drop and creation
        // is a window in which a kill can leave the catalog damaged.
        for (int i = 0; i < Table.Count(); ++i)
            if (Table[i]->IsTemporary() && ReCreateTempTable)
                Table[i]->changed = !IsTableCurrent(*Table[i]);
        // The tables go first, before anything is dropped: a failure in them leaves every
        // procedure and trigger in place.
        Table.WriteTables(sl, false, TTableSelection::Kept);
        HistoryTables.WriteTables(sl, false, TTableSelection::Kept);
        // The new tables and columns are committed here, before the first drop.
        ClosePhase(sl);
        // Firebird refuses to drop an object that others still depend on, so the users go before
        // the used: triggers, views and procedures first, then, after a commit, the functions and
        // exceptions that they call.
        DBTrigger.WriteDropSQL(sl, QString());
        for (int i = 0; i < Table.Count(); ++i)
            Table[i]->Triggers.WriteDropSQL(sl, Table[i]->Name());
        View.WriteDropSQL(sl, QString());
        StoredProcedure.WriteDropSQL(sl, QString());
        HistoryProcedures.WriteDropSQL(sl, QString());
        ClosePhase(sl);
        ExternalFunction.WriteDropSQL(sl, QString());
        Exceptions.WriteDropSQL(sl, QString());
        // The temporary tables are replaced at this point because the triggers, views and
        // procedures of the model that refer to them have been dropped by now.
        HistoryTables.WriteDropReCreated(sl);
        Table.WriteDropReCreated(sl);
        Table.WriteTables(sl, false, TTableSelection::ReCreated);
        HistoryTables.WriteTables(sl, false, TTableSelection::ReCreated);
    }
    ClosePhase(sl);
    // These collections are written with full set in both modes. In the partial form their objects
    // were dropped above, but the catalog read during the build still lists them, and a comparison
    // would take them for existing and leave them out.
    Exceptions.WriteCreateOrAlterSQL(sl, QString(), true);
    ExternalFunction.WriteCreateOrAlterSQL(sl, QString(), true);
    HistoryProcedures.WriteCreateOrAlterSQL(sl, QString(), true);
    StoredProcedure.WriteCreateOrAlterSQL(sl, QString(), true);
    View.WriteCreateOrAlterSQL(sl, QString(), true);
    // Triggers may call procedures and use views, so they follow them. The history trigger is
    // written for each table right after the table's own triggers.
    for (int i = 0; i < Table.Count(); ++i) {
        TTableItem *t = Table[i];
        for (int k = 0; k < t->Triggers.Count(); ++k)
            t->Triggers[k]->WriteCreateSQL(sl);
        WriteHistoryTrigger(sl, *t);
    }
    for (int i = 0; i < DBTrigger.Count(); ++i)
        DBTrigger[i]->WriteCreateSQL(sl);
    // A grant needs its table or procedure to exist, which is why users come this late.
    for (int i = 0; i < User.Count(); ++i)
        User[i]->WriteCreateSQL(sl);
    // These lines are part of both scripts, so they run when the file is created and again with
    // each upgrade.
    for (const QString &l : InitSql)
        if (!l.trimmed().isEmpty())
            sl << l;
    ClosePhase(sl);
}

void THvsIBDef::RaiseIfNotConnected(TibDBOpenResult code)
{
    if (!IsConnected())
        throw EhvsIBDefException(OpenResultMessage(code), code);
}

// Connects, decides between nothing, creation and upgrade, and carries that out. The order is
// built on one rule: whatever can refuse an upgrade, such as the date, exclusive use, building the
// script and the backup, comes before the first write. Failures arrive as EhvsIBDefException with
// the result code.
TibDBOpenResult THvsIBDef::Open(kv::TDateTime programDate)
{
    if (programDate.isNull())
        programDate = ExecutableDate();
    CheckDatabase();
    TibDBOpenResult result = ConnectOrCreate();
    if (IsConnected()) {
        // Nothing is written yet: the database stays as it was.
        auto refuse = [this](const QString &message, const std::exception *cause = nullptr) {
            Disconnect();
            EhvsIBDefException refused(OpenResultMessage(iboScriptError) + QStringLiteral(":\n") + message, iboScriptError);
            // A dynamic_cast of a null pointer gives null, so a call without a cause simply leaves
            // the codes empty. Otherwise the engine codes are carried over, as the new exception
            // replaces the one that held them.
            if (const auto *engine = dynamic_cast<const kv::fb::Error *>(cause))
                refused.EngineCodes = engine->codes();
            else if (const auto *inner = dynamic_cast<const EhvsIBDefException *>(cause))
                refused.EngineCodes = inner->EngineCodes;
            return refused;
        };
        QStringList full;
        BuildScript(full, true);
        // A new file runs the full script unchanged; an upgrade replaces this list with the
        // partial one.
        QStringList run = full;
        bool tableExists = result == iboNone;
        kv::TDateTime stored = programDate;
        // A newly created file is not asked for a stored script, since the first condition already
        // ends the test.
        if (result == iboNone && ReadStoredScript(full.join(QLatin1String("\r\n")) + QLatin1String("\r\n"), stored, tableExists)) {
            // The database was last written by a newer program, and this one must not turn it back
            // to its own older model.
            if (stored > programDate) {
                result = iboOldExe;
                Disconnect();
            } else if (IsExclusive()) {
                result = iboChange;
                if (OnBeforeChangeDatabase)
                    OnBeforeChangeDatabase(this);
                try {
                    // Building can throw as well, for example when a NOT NULL column without a
                    // default would be added to a table with rows. At this point nothing from the
                    // script has run.
                    BuildScript(run, false);
                } catch (const std::exception &e) {
                    throw refuse(QString::fromUtf8(e.what()), &e);
                }
            } else {
                result = iboNotExclusive;
                Disconnect();
            }
        }
        QString wayBack;
        // The backup is taken after the script was built, so an upgrade that is refused by the
        // build does not produce one. If the backup fails, the upgrade does not start.
        if (IsConnected() && result == iboChange && OnBackupBeforeChange) {
            try {
                wayBack = OnBackupBeforeChange(this);
            } catch (const std::exception &e) {
                throw refuse(QStringLiteral("Die Sicherung vor der Anpassung ist fehlgeschlagen, die Datenbank ist unverändert:\n") +
                             QString::fromUtf8(e.what()));
            }
        }
        if (IsConnected() && result != iboNone) {
            try {
                if (!tableExists)
                    ExecuteScript({UpdateTableSQL});
                BeginUpgrade(programDate);
                ExecuteScript(run);
                // The full script is stored even after an upgrade that ran the partial one,
                // because the next start passes its full script to the comparison.
                StoreScript(full, programDate);
                if (result == iboNewFile)
                    CreationDone();
            } catch (const std::exception &e) {
                // A new file is removed, so that the next start creates it again. An upgrade
                // committed in part stays marked as begun: older programs refuse it and this
                // one completes it at its next start.
                if (result == iboNewFile) {
                    try {
                        DropCreatedDatabase();
                    } catch (const std::exception &) {
                        // the message of the script is the one to show
                    }
                }
                // Without a backup wayBack is empty and adds nothing to the message, which is also
                // the case for a new file.
                throw refuse(QString::fromUtf8(e.what()) + WayBackMessage(wayBack), &e);
            }
        }
        // This also runs after the branches above that have disconnected, so the handler has to go
        // by the result code before it uses the connection.
        if (OnAfterOpenDatabase)
            OnAfterOpenDatabase(this, result);
    }
    // Results such as iboOldExe or iboNotExclusive have closed the connection and become
    // exceptions here. A normal return therefore means that the database is open.
    RaiseIfNotConnected(result);
    return result;
}
