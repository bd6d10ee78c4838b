/*
 * Keeps the named field lists of a data set, moves them to and from the settings file and checks
 * required fields. A container owns its items, and an item points back to it for the data set, the
 * settings file and the section name. Loaded takes the designed fields as the default and then
 * lays the user's stored fields over them. Edit hands the item to the container's EditListe and,
 * once confirmed, stores the result with SaveToIni. Lists are stored as comma text, written by
 * CommaText and read by FromCommaText.
 */
#include "foundation/hvsListe.h"
#include "foundation/Hvs_ini.h"
#include "platform/data/kv_dataset.h"

#include <QCoreApplication>

namespace hvsListe {

QString CommaText(const QStringList &list)
{
    // A single empty name is written as two quotes; joined plainly it would give an empty text,
    // which reads back as no entries at all.
    if (list.size() == 1 && list.first().isEmpty())
        return QStringLiteral("\"\"");
    QStringList parts;
    for (const QString &s : list) {
        bool quote = false;
        for (QChar c : s)
            if (c.unicode() <= ' ' || c == QLatin1Char('"') || c == QLatin1Char(','))
                quote = true;
        if (quote) {
            QString q = s;
            q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            parts << QLatin1Char('"') + q + QLatin1Char('"');
        } else {
            parts << s;
        }
    }
    return parts.join(QLatin1Char(','));
}

// Blanks here are the characters 1 to 32. The text "a b",c gives the two entries a b and c, while
// a,,b keeps its empty middle entry.
QStringList FromCommaText(const QString &text)
{
    QStringList out;
    const qsizetype n = text.size();
    qsizetype p = 0;
    auto blank = [&](qsizetype i) { return i < n && text.at(i).unicode() >= 1 && text.at(i).unicode() <= ' '; };
    while (blank(p))
        ++p;
    while (p < n) {
        QString s;
        if (text.at(p) == QLatin1Char('"')) {
            ++p;
            while (p < n) {
                if (text.at(p) == QLatin1Char('"')) {
                    // A doubled quote stands for one quote and the entry goes on; a lone one ends
                    // it. Without a closing quote the entry runs to the end of the text.
                    if (p + 1 < n && text.at(p + 1) == QLatin1Char('"')) {
                        s += QLatin1Char('"');
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                s += text.at(p++);
            }
        } else {
            const qsizetype start = p;
            while (p < n && text.at(p).unicode() > ' ' && text.at(p) != QLatin1Char(','))
                ++p;
            s = text.mid(start, p - start);
        }
        out << s;
        while (blank(p))
            ++p;
        if (p < n && text.at(p) == QLatin1Char(',')) {
            // The outer loop stops at the end of the text and could not read an entry behind a
            // last comma, so it is added here: "a," gives a and an empty name.
            if (p + 1 == n)
                out << QString();
            do
                ++p;
            while (blank(p));
        }
    }
    return out;
}

} // namespace hvsListe

// ---- item ----------------------------------------------------------------------------------

ThvsListeItem::ThvsListeItem(ThvsCustomListenContainer *container) : container_(container) {}

int ThvsListeItem::Index() const { return container_ ? container_->IndexOf(this) : -1; }

QString ThvsListeItem::DisplayName() const
{
    return Caption.isEmpty() ? QStringLiteral("ThvsListeItem") : Caption;
}

// True first clears the flag on the container's whole list, this item included, so that at most
// one item keeps it. False touches this item alone.
void ThvsListeItem::SetStandard(bool on)
{
    if (on && container_)
        for (int i = 0; i < container_->ListenCount(); ++i)
            container_->GetListe(i)->standard_ = false;
    standard_ = on;
}

bool ThvsListeItem::Edit()
{
    if (!container_ || !container_->EditListe(*this))
        return false;
    SaveToIni();
    return true;
}

// The order of the tests is the precedence: a field named as both required and disabled gives 5,
// not 1. Without a data set no field is found and the result is 0.
int ThvsListeItem::FieldState(const QString &name) const
{
    if (!container_ || !container_->FindField(name))
        return 0;
    if (container_->RequiredFields.contains(name, Qt::CaseInsensitive))
        return 5;
    if (container_->DisableFields.contains(name, Qt::CaseInsensitive))
        return 1;
    if (container_->EnableFields.contains(name, Qt::CaseInsensitive))
        return 4;
    if (VisibleFields.contains(name, Qt::CaseInsensitive))
        return 3;
    return 2;
}

int ThvsListeItem::FieldState(const TField *field) const { return field ? FieldState(field->FieldName()) : 0; }

// Without an IniItem the key is the position, so the third list is stored as Item2. Such a key
// changes its meaning when lists are inserted, removed or reordered; a set IniItem does not.
void ThvsListeItem::GetIniKey(QString &section, QString &ident) const
{
    section = container_ ? container_->GetIniSection() : QString();
    ident = IniItem.trimmed();
    if (ident.isEmpty())
        ident = QStringLiteral("Item%1").arg(Index());
}

void ThvsListeItem::LoadFromIni()
{
    if (!UseIni || !container_)
        return;
    QString section, ident;
    GetIniKey(section, ident);
    ThvsIniFile &ini = container_->Settings();
    const QString value = ini.ReadString(section, ident, QString());
    // A missing or empty value leaves the designed fields in place.
    if (!value.isEmpty())
        VisibleFields = hvsListe::FromCommaText(value);
    // The grid colours belong to the container, not to one list, so they are read just once, along
    // with the first item.
    if (Index() == 0)
        container_->GridColors = hvsListe::FromCommaText(ini.ReadString(section, QStringLiteral("FarbenFuerGrid"), QString()));
}

void ThvsListeItem::SaveToIni()
{
    if (!UseIni || !container_)
        return;
    QString section, ident;
    GetIniKey(section, ident);
    ThvsIniFile &ini = container_->Settings();
    // A list equal to its default has its key deleted, so the user keeps following the designed
    // list even when that changes later. Otherwise the added comma keeps the value from being
    // empty: a list without fields is stored as "," and LoadFromIni does not take it for a missing
    // one. It also keeps the value from ending in a quote, as the settings file drops matching
    // quotes around a value.
    if (IsDefault())
        ini.DeleteKey(section, ident);
    else
        ini.WriteString(section, ident, hvsListe::CommaText(VisibleFields) + QLatin1Char(','));
    ini.WriteString(section, QStringLiteral("FarbenFuerGrid"), hvsListe::CommaText(container_->GridColors));
}

void ThvsListeItem::StoreDefault()
{
    default_ = VisibleFields;
    hasDefault_ = true;
}

// False while no default has been stored, so that SaveToIni then writes the list instead of
// deleting its key.
bool ThvsListeItem::IsDefault() const
{
    if (!hasDefault_ || default_.size() != VisibleFields.size())
        return false;
    for (const QString &name : default_)
        if (!VisibleFields.contains(name, Qt::CaseInsensitive))
            return false;
    return true;
}

// Changes the list in memory only; the user's stored key stays until SaveToIni runs.
void ThvsListeItem::RestoreDefault()
{
    if (hasDefault_)
        VisibleFields = default_;
}

// ---- container -----------------------------------------------------------------------------

ThvsCustomListenContainer::ThvsCustomListenContainer(QObject *owner) : QObject(owner) {}
ThvsCustomListenContainer::~ThvsCustomListenContainer() = default;

// Ini is not owned here. It has to be set before Loaded, which reads the lists through this
// method.
ThvsIniFile &ThvsCustomListenContainer::Settings() const { return Ini ? *Ini : Hvs_ini::IniFile(); }

std::unique_ptr<ThvsListeItem> ThvsCustomListenContainer::CreateItem() { return std::make_unique<ThvsListeItem>(this); }

// The container keeps ownership. The returned pointer stays valid while more lists are added,
// since the vector moves only the owning pointers, and ends with DeleteListe.
ThvsListeItem *ThvsCustomListenContainer::AddListe()
{
    items_.push_back(CreateItem());
    return items_.back().get();
}

void ThvsCustomListenContainer::DeleteListe(int index)
{
    if (index < 0 || index >= ListenCount())
        return;
    items_.erase(items_.begin() + index);
    // Keeps the active index inside the list; deleting the only list gives -1.
    if (active_ >= ListenCount())
        active_ = ListenCount() - 1;
}

ThvsListeItem *ThvsCustomListenContainer::GetListe(int index) const
{
    return index >= 0 && index < ListenCount() ? items_[size_t(index)].get() : nullptr;
}

int ThvsCustomListenContainer::IndexOf(const ThvsListeItem *item) const
{
    for (int i = 0; i < ListenCount(); ++i)
        if (items_[size_t(i)].get() == item)
            return i;
    return -1;
}

// An unknown index changes nothing. While AssignToView runs, ActiveIndex still gives the former
// list; OnAssignToGrid already sees the new one.
void ThvsCustomListenContainer::AssignListe(int index)
{
    ThvsListeItem *item = GetListe(index);
    if (!item)
        return;
    AssignToView(*item);
    active_ = index;
    if (OnAssignToGrid)
        OnAssignToGrid(*this);
}

void ThvsCustomListenContainer::AssignToTabControl(ThvsTabTarget &tabs) { tabs.SetTabs(Captions()); }

QString ThvsCustomListenContainer::GetIniSection() const
{
    const QString group = IniGroup.trimmed();
    if (!group.isEmpty())
        return group;
    // The nearest owner that is a window names the section by its class, so all windows of one
    // class share their stored lists. Without such an owner the object name serves.
    for (QObject *o = parent(); o; o = o->parent())
        if (o->inherits("THvsForm") || o->inherits("ThvsFrame") || o->inherits("QDialog") || o->inherits("QMainWindow") ||
            (o->isWidgetType() && !o->parent()))
            return QString::fromLatin1(o->metaObject()->className());
    return objectName();
}

TField *ThvsCustomListenContainer::FindField(const QString &name) const
{
    TDataSet *ds = GetDataSet();
    return ds ? ds->FindField(name) : nullptr;
}

void ThvsCustomListenContainer::GetFieldNames(QStringList &list) const
{
    list.clear();
    if (TDataSet *ds = GetDataSet())
        for (int i = 0; i < ds->FieldCount(); ++i)
            list << ds->Fields(i)->FieldName();
}

void ThvsCustomListenContainer::FocusField(TField *field)
{
    if (field)
        field->FocusControl();
}

// Names the data set does not know are skipped, and without a data set the check passes. The focus
// is set before the error is thrown, because nothing after the throw would run.
bool ThvsCustomListenContainer::CheckRequiredFields(bool raiseError)
{
    if (!GetDataSet())
        return true;
    for (const QString &name : RequiredFields) {
        TField *f = FindField(name);
        if (!f || !f->IsNull())
            continue;
        if (raiseError) {
            FocusField(f);
            throw EDatabaseError(QStringLiteral("Feld '%1' muss einen Wert haben").arg(f->DisplayName()));
        }
        return false;
    }
    return true;
}

QStringList ThvsCustomListenContainer::Captions() const
{
    QStringList out;
    for (const auto &item : items_)
        out << item->Caption;
    return out;
}

// The order matters. OnAfterLoad may still add or change lists, and StoreDefault must run before
// LoadFromIni, or the user's fields would become the default and RestoreDefault could not bring
// back the designed ones.
void ThvsCustomListenContainer::Loaded()
{
    if (OnAfterLoad)
        OnAfterLoad(*this);
    for (const auto &item : items_) {
        item->StoreDefault();
        item->LoadFromIni();
    }
}

// One chooser for the whole program, returned by reference so that it can be installed by
// assignment. It is empty until then, and EditListe returns false.
ThvsCustomListenContainer::TChooser &ThvsCustomListenContainer::PlainChooser()
{
    static TChooser chooser;
    return chooser;
}

bool ThvsCustomListenContainer::EditListe(ThvsListeItem &item)
{
    if (!PlainChooser())
        return false;
    QStringList offered;
    if (TDataSet *ds = GetDataSet())
        for (int i = 0; i < ds->FieldCount(); ++i) {
            const int state = item.FieldState(ds->Fields(i));
            // Only fields the user may add or remove are offered; disabled, required and always
            // shown ones are left out.
            if (state == 2 || state == 3)
                offered << ds->Fields(i)->FieldName();
        }
    // The chosen names keep the list's own order and lose those not offered. With A, B and C
    // offered, a list of C, A, X goes to the chooser as C, A. If the user cancels, the item stays
    // as it was.
    QStringList chosen;
    for (const QString &name : item.VisibleFields)
        if (offered.contains(name, Qt::CaseInsensitive))
            chosen << name;
    if (!PlainChooser()(offered, chosen))
        return false;
    item.VisibleFields = chosen;
    return true;
}
