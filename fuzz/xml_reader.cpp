// Any bytes must end in a tree or in the one syntax error with an emptied root, never in a crash
// or a hang; whatever was read must survive being written and read again, at any depth.
#include "connection/hvs_XMLFile.h"
#include "platform/core/kv_ansi.h"

#include <QBuffer>
#include <functional>
#include <cstdint>
#include <cstdlib>

namespace {

// Every element of the tree is in the flat list once, and knows its parent.
void checkTree(const ThvsXMLFile &f)
{
    QList<const ThvsXmlElement *> todo{f.Root()};
    int seen = 0;
    while (!todo.isEmpty()) {
        const ThvsXmlElement *e = todo.takeLast();
        ++seen;
        for (int i = 0; i < e->ChildCount(); ++i) {
            const ThvsXmlElement *c = e->GetChildElement(i);
            if (c->Parent() != e)
                std::abort();
            todo.append(c);
        }
    }
    if (seen != f.Count() || (f.Count() > 0 && f.GetElements(0) != f.Root()))
        std::abort();
}

bool load(ThvsXMLFile &f, const std::function<void()> &read)
{
    try {
        read();
        return true;
    } catch (const EhvsXmlException &e) {
        if (e.message() != QLatin1String("Das XML-Dokument ist fehlerhaft") || f.Root()->ChildCount() != 0 ||
            f.Root()->AttrCount() != 0)
            std::abort();
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    ThvsXMLFile f(QStringLiteral("Daten"));
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    if (!load(f, [&] { f.LoadFromStream(in); }))
        load(f, [&] { f.LoadFromStrings(kv::fromAnsi(bytes).split(QLatin1Char('\n'))); });
    checkTree(f);
    QStringList names;
    f.GetAllElementNames(names);
    for (const QString &n : names)
        if (!f.ElementByName(n))
            std::abort();

    for (bool ext : {false, true}) {
        f.SetExtVersion(ext);
        QBuffer out;
        out.open(QIODevice::ReadWrite);
        f.SaveToStream(out);
        // Deep nesting must not make the output grow faster than the input.
        if (out.size() > 64 * (qint64(size) + 64))
            std::abort();
        out.seek(0);
        ThvsXMLFile g(QStringLiteral("Wieder"));
        load(g, [&] { g.LoadFromStream(out); });
        checkTree(g);
    }
    return 0;
}
