/*
 * Keeps an XML document in two structures: a tree in which each element owns its children, and the
 * flat list FItems, which serves name searches over the whole document. Add enters an element in
 * both, so whatever deletes one must take it out of both. Loading empties the root first and then
 * passes the document to a reader, which gets its elements through CreateElement; saving goes
 * through a writer that asks for the root. The constructor makes the root once, and it is reused
 * until the destructor.
 */
#include "connection/hvs_XMLFile.h"

#include "platform/core/kv_lines.h"
#include "platform/data/kv_dataset.h"

#include <QFile>
#include <QSet>

// ---- ThvsXMLElementFile ---------------------------------------------------------------------

ThvsXMLElementFile::ThvsXMLElementFile(ThvsXMLElementFile *aParent, ThvsXMLFile *aOwner)
    : FParent(aParent), FOwner(aOwner)
{
}

// Does not detach the element from its parent's FChilds: the caller must do that first, as
// DeleteChild and ThvsXMLFile::Delete do, or the parent keeps a dangling pointer.
ThvsXMLElementFile::~ThvsXMLElementFile()
{
    FreeChildren();
    if (FOwner)
        FOwner->Forget(this);
}

ThvsXmlElement *ThvsXMLElementFile::GetChildElement(int Index) const { return FChilds.at(Index); }

void ThvsXMLElementFile::FreeChildren()
{
    if (FChilds.isEmpty())
        return;
    QList<ThvsXMLElementFile *> all;
    for (qsizetype i = 0; i < FChilds.size(); ++i)
        all.append(FChilds[i]);
    FChilds.clear();
    // The list grows while it is walked, level by level, so the loop needs an index and a fresh
    // size() on each pass. With FChilds emptied and FOwner null, each destructor finds nothing to
    // descend into and skips Forget.
    for (qsizetype i = 0; i < all.size(); ++i) {
        all.append(all[i]->FChilds);
        all[i]->FChilds.clear();
        all[i]->FOwner = nullptr;
    }
    if (FOwner) {
        // One pass against a set replaces a search of FItems for every freed element.
        const QSet<const ThvsXMLElementFile *> gone(all.cbegin(), all.cend());
        FOwner->FItems.removeIf([&](const ThvsXMLElementFile *e) { return gone.contains(e); });
    }
    qDeleteAll(all);
}

void ThvsXMLElementFile::Clear()
{
    FreeChildren();
    ThvsXmlElement::Clear();
}

ThvsXmlElement *ThvsXMLElementFile::AddChild(const QString &ElementName) { return FOwner->Add(this, ElementName); }

void ThvsXMLElementFile::DeleteChild(int Index) { delete FChilds.takeAt(Index); }

// ---- ThvsXMLFile ----------------------------------------------------------------------------

ThvsXMLFile::ThvsXMLFile(const QString &RootName) : FRootName(RootName)
{
    FRoot = static_cast<ThvsXMLElementFile *>(Add(nullptr, RootName));
}

ThvsXMLFile::~ThvsXMLFile()
{
    Clear();
    FRoot->FOwner = nullptr;
    delete FRoot;
}

ThvsXmlElement *ThvsXMLFile::Add(ThvsXmlElement *Owner, const QString &ElementName)
{
    // During the constructor FRoot is still null, so the first element gets no parent and becomes
    // the root.
    auto *parent = static_cast<ThvsXMLElementFile *>(Owner ? Owner : FRoot);
    auto *e = new ThvsXMLElementFile(parent, this);
    FItems.append(e);
    if (parent)
        parent->FChilds.append(e);
    e->SetName(ElementName);
    return e;
}

void ThvsXMLFile::Delete(ThvsXmlElement *Element)
{
    auto *e = static_cast<ThvsXMLElementFile *>(Element);
    if (!e || e == FRoot || !e->FParent)
        return;
    e->FParent->FChilds.removeOne(e);
    delete e;
}

ThvsXmlElement *ThvsXMLFile::Element(ThvsXmlElement *aOwner, const QString &aName, bool CreateElement)
{
    ThvsXmlElement *owner = aOwner ? aOwner : FRoot;
    if (ThvsXmlElement *e = owner->GetChildByName(aName))
        return e;
    return CreateElement ? Add(owner, aName) : nullptr;
}

ThvsXmlElement *ThvsXMLFile::ElementByName(const QString &Name) const
{
    const QString wanted = Name.toUpper();
    for (ThvsXMLElementFile *e : FItems)
        if (e->Name().toUpper() == wanted)
            return e;
    return nullptr;
}

// Appends to List without clearing it. Names differing only in case count once, in the spelling
// created first: "Item" then "ITEM" adds just "Item".
void ThvsXMLFile::GetAllElementNames(QStringList &List) const
{
    QSet<QString> seen;
    for (ThvsXMLElementFile *e : FItems) {
        const QString key = e->Name().toUpper();
        if (!seen.contains(key)) {
            seen.insert(key);
            List.append(e->Name());
        }
    }
}

void ThvsXMLFile::Clear()
{
    FHeader.clear();
    FItems.clear();
    FRoot->Clear();
    FRoot->SetName(FRootName);
}

void ThvsXMLFile::Forget(const ThvsXMLElementFile *Element) { FItems.removeOne(Element); }

// The old tree is gone before reading starts, so a failed load does not bring it back.
void ThvsXMLFile::LoadFromFile(const QString &FileName, bool Error_FileExists)
{
    FRoot->Clear();
    if (Error_FileExists || QFile::exists(FileName))
        ThvsXMLFileReader(this).LoadFromFile(FileName);
}

void ThvsXMLFile::LoadFromStream(QIODevice &Stream)
{
    FRoot->Clear();
    if (Stream.size() > 0)
        ThvsXMLFileReader(this).LoadFromStream(Stream);
}

void ThvsXMLFile::LoadFromStrings(const QStringList &L)
{
    FRoot->Clear();
    if (!L.isEmpty())
        ThvsXMLFileReader(this).LoadFromStrings(L);
}

void ThvsXMLFile::SaveToFile(const QString &FileName, const QString &XSLName, const QString &Kommentar) const
{
    ThvsXMLFileWriter(this).SaveToFile(FileName, XSLName, Kommentar, FHeader, FExtVersion);
}

void ThvsXMLFile::SaveToStream(QIODevice &Stream) const { ThvsXMLFileWriter(this).SaveToStream(Stream, FHeader, FExtVersion); }

// Header lines and the extended form are left out here, whatever FHeader and FExtVersion hold.
void ThvsXMLFile::SaveToStrings(QStringList &L) const
{
    L.clear();
    if (FRoot->ChildCount() > 0 || FRoot->AttrCount() > 0)
        ThvsXMLFileWriter(this).SaveToStrings(L, {}, false);
}

void ThvsXMLFile::LoadFromField(const TField &Field)
{
    FRoot->Clear();
    if (!Field.IsNull())
        ThvsXMLFileReader(this).LoadFromStrings(kv::splitLines(Field.AsString()));
}

void ThvsXMLFile::SaveToField(TField &Field) const
{
    TDataSet *ds = Field.DataSet();
    // A dataset already in edit or insert state is left as it is; posting the change is up to the
    // caller.
    if (ds && ds->State() != dsEdit && ds->State() != dsInsert)
        ds->Edit();
    QStringList L;
    SaveToStrings(L);
    if (L.isEmpty())
        Field.Clear();
    else
        Field.SetAsString(L.join(QLatin1String("\r\n")));
}

// ---- reader ---------------------------------------------------------------------------------

ThvsXmlElement *ThvsXMLFileReader::CreateElement(ThvsXmlElement *Owner, const QString &Name)
{
    // Without an owner the existing root is returned and Name goes unused; Add with a null owner
    // would hang a second element below the root.
    return Owner ? FFile->Add(Owner, Name) : FFile->Root();
}
