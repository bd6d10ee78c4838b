#pragma once
// An XML document in memory: a root with its tree, a flat list of all elements in the order of
// their creation, extra header lines and the choice of the extended written form.
#include "connection/hvs_XmlObjects.h"

#include <QList>
#include <QString>
#include <QStringList>

class ThvsXMLFile;

class ThvsXMLElementFile : public ThvsXmlElement {
public:
    ThvsXMLElementFile(ThvsXMLElementFile *aParent, ThvsXMLFile *aOwner);
    ~ThvsXMLElementFile() override;

    int GetChildCount() const override { return int(FChilds.size()); }
    ThvsXmlElement *GetChildElement(int Index) const override;
    ThvsXmlElement *GetParent() const override { return FParent; }
    void Clear() override;
    ThvsXmlElement *AddChild(const QString &ElementName) override;
    void DeleteChild(int Index) override;

private:
    friend class ThvsXMLFile;
    // Frees the whole subtree without recursion, so that deep documents cannot exhaust the stack.
    void FreeChildren();

    QList<ThvsXMLElementFile *> FChilds;
    ThvsXMLElementFile *FParent;
    ThvsXMLFile *FOwner;
};

class ThvsXMLFile {
public:
    explicit ThvsXMLFile(const QString &RootName);
    virtual ~ThvsXMLFile();
    ThvsXMLFile(const ThvsXMLFile &) = delete;
    ThvsXMLFile &operator=(const ThvsXMLFile &) = delete;

    ThvsXMLElementFile *Root() const { return FRoot; }
    bool ExtVersion() const { return FExtVersion; }
    void SetExtVersion(bool Value) { FExtVersion = Value; }
    int Count() const { return int(FItems.size()); }
    ThvsXmlElement *GetElements(int Index) const { return FItems.at(Index); }
    const QStringList &Header() const { return FHeader; }

    // Owner nullptr means the root.
    ThvsXmlElement *Add(ThvsXmlElement *Owner, const QString &ElementName);
    void Delete(ThvsXmlElement *Element);
    ThvsXmlElement *Element(ThvsXmlElement *aOwner, const QString &aName, bool CreateElement);
    ThvsXmlElement *ElementByName(const QString &Name) const;
    void GetAllElementNames(QStringList &List) const;
    void AddHeader(const QString &HeaderText) { FHeader.append(HeaderText); }
    void Clear();

    // A missing file raises only with Error_FileExists; otherwise the root stays empty.
    void LoadFromFile(const QString &FileName, bool Error_FileExists);
    void LoadFromStream(QIODevice &Stream);
    void LoadFromStrings(const QStringList &L);
    // A memo field holding a document; a null field leaves an empty root.
    void LoadFromField(const TField &Field);
    void SaveToFile(const QString &FileName, const QString &XSLName = {}, const QString &Kommentar = {}) const;
    void SaveToStream(QIODevice &Stream) const;
    // Declaration and root in the normal form; nothing at all for an empty root.
    void SaveToStrings(QStringList &L) const;
    // Puts the field's dataset into edit mode; an empty root makes the field null.
    void SaveToField(TField &Field) const;

private:
    friend class ThvsXMLElementFile;
    void Forget(const ThvsXMLElementFile *Element);

    ThvsXMLElementFile *FRoot = nullptr;
    QString FRootName;
    QList<ThvsXMLElementFile *> FItems;
    QStringList FHeader;
    bool FExtVersion = false;
};

class ThvsXMLFileReader : public TCustomXmlReader {
public:
    explicit ThvsXMLFileReader(ThvsXMLFile *aFile) : FFile(aFile) {}

protected:
    ThvsXmlElement *CreateElement(ThvsXmlElement *Owner, const QString &Name) override;

private:
    ThvsXMLFile *FFile;
};

class ThvsXMLFileWriter : public TCustomXmlWriter {
public:
    explicit ThvsXMLFileWriter(const ThvsXMLFile *aFile) : FFile(aFile) {}

protected:
    ThvsXmlElement *GetRoot() const override { return FFile->Root(); }

private:
    const ThvsXMLFile *FFile;
};
