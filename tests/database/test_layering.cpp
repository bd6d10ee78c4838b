// The layers run downward only: every #include "..." of the source tree names a header of its own
// folder or of a folder below it. The include paths of the targets do not stop an upward
// include (every target sees the whole tree), so this test does. The link lists of CMakeLists.txt
// follow the same table, and their outside libraries the #include <...> of the sources.
// ARCHITECTURE.md draws the table, the pages name only folders and files the tree holds, and
// docs/BEHAVIOUR.md keeps its form.
#include "support/kv_test.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace {

// Each folder with sources and the folders it includes directly; what they include is allowed
// too. A folder missing here fails the test, so that a new folder gets its place in the order.
const std::map<QString, std::set<QString>> kDirect = {
    {"platform/core", {}},
    {"platform/fb", {"platform/core"}},
    {"platform/data", {"platform/core", "platform/fb"}},
    {"platform/net", {"platform/core"}},
    {"platform/report", {"platform/core"}},
    {"platform/ui", {"platform/core", "platform/data", "platform/report"}},
    {"foundation", {"platform/core", "platform/fb", "platform/data"}},
    {"foundation/ui", {"foundation", "platform/ui"}},
    {"connection", {"foundation"}},
    {"database/schema", {"platform/core", "platform/fb"}},
    {"database/data", {"connection", "platform/fb", "platform/data"}},
    {"database/product", {"database/schema", "database/data"}},
    {"database/product/procedures", {"database/product"}},
    {"database/ui", {"database/product", "foundation/ui"}},
    {"database/dm", {"database/product"}},
    {"database/dm/ui", {"database/dm", "database/ui"}},
    {"database/tools", {"database/dm"}},
    {"database/tools/ui", {"database/tools", "database/dm/ui"}},
    {"interchange", {"database/dm"}},
    {"interchange/ui", {"interchange", "database/dm/ui"}},
    {"lab/rating", {"database/dm"}},
    // shell/addresses: the delivery-block dialog's interface, which the rating registers at start
    {"lab/rating/ui", {"lab/rating", "database/dm/ui", "printing/lists", "shell/addresses"}},
    {"lab/samples", {"database/dm"}},
    {"lab/files", {"lab/samples", "interchange"}},
    {"lab/files/ui", {"lab/files", "interchange/ui"}},
    {"lab/samples/ui", {"lab/samples", "foundation/ui", "database/dm/ui"}},
    {"lab/tours", {"lab/samples"}},
    {"lab/tours/ui", {"lab/tours", "lab/samples/ui", "database/dm/ui", "printing/modules/ui"}},
    {"lab/batches", {"lab/tours"}},
    {"lab/batches/ui", {"lab/batches", "lab/tours/ui", "lab/samples/ui", "printing/modules/ui"}},
    {"lab/suppliers", {"lab/rating", "lab/samples"}},
    {"lab/suppliers/ui", {"lab/suppliers", "lab/rating/ui", "lab/samples/ui", "printing/modules/ui"}},
    {"lab/results", {"lab/rating", "lab/samples"}},
    {"lab/results/ui", {"lab/results", "lab/rating/ui", "lab/files/ui", "lab/samples/ui", "printing/modules"}},
    {"printing", {"database/dm", "platform/report"}},
    {"printing/ui", {"printing", "database/dm/ui"}},
    {"printing/lists", {"printing"}},
    {"printing/lists/ui", {"printing/lists", "printing/ui"}},
    {"printing/modules", {"printing/lists", "database/product/procedures", "lab/samples"}},
    {"printing/modules/ui", {"printing/modules", "printing/lists/ui"}},
    {"shell", {"foundation"}},
    {"shell/ui", {"shell", "printing/ui"}},
    {"shell/settings", {"database/dm"}},
    {"shell/settings/ui", {"shell/settings", "database/dm/ui", "shell/month/ui"}},
    {"shell/addresses", {"database/dm"}},
    {"shell/addresses/ui", {"shell/addresses", "database/dm/ui", "shell/month/ui"}},
    {"shell/month/ui", {"database/dm/ui"}},
    {"shell/admin", {"database/dm"}},
    {"shell/admin/ui", {"shell/admin", "shell/month/ui", "shell/addresses/ui"}},
    // the procedure bodies: the server builds the whole schema (kvSchema::Fill) to check its database
    {"httpserver", {"foundation", "connection", "database/dm", "database/product/procedures", "interchange", "platform/net"}},
};
// The programs put the layers together and may include any of them.
const QString kPrograms = QStringLiteral("apps");
// Windows link the data access and the product constants, never the procedure bodies.
const QString kProcedures = QStringLiteral("database/product/procedures");
// Not part of the layers.
const QStringList kOutside = {QStringLiteral("tests"), QStringLiteral("benchmarks"), QStringLiteral("fuzz"),
                              QStringLiteral("cmake"), QStringLiteral("scripts")};

std::set<QString> allowed(const QString &folder)
{
    std::set<QString> out{folder};
    QStringList todo{folder};
    while (!todo.isEmpty()) {
        const auto it = kDirect.find(todo.takeLast());
        if (it == kDirect.end())
            continue;
        for (const QString &d : it->second)
            if (out.insert(d).second)
                todo << d;
    }
    return out;
}

bool isWindowFolder(const QString &folder) { return folder == QLatin1String("platform/ui") || folder.endsWith(QLatin1String("/ui")); }

// The layer folder a header belongs to: the longest known folder that holds it; empty for
// headers outside the layers (generated files, test support).
QString layerOf(const QString &headerDir)
{
    QString best;
    for (const auto &[folder, deps] : kDirect)
        if ((headerDir == folder || headerDir.startsWith(folder + QLatin1Char('/'))) && folder.size() > best.size())
            best = folder;
    return best;
}

// Every upward include and every folder without a place in the order, as readable lines.
QStringList violations(const QString &root)
{
    static const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s*"([^"]+)")re"));
    QStringList found;
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    std::set<QString> unknownFolders;
    while (it.hasNext()) {
        const QString file = it.next();
        const QString rel = QDir(root).relativeFilePath(file);
        const QString folder = QFileInfo(rel).path();
        const QString top = folder.section(QLatin1Char('/'), 0, 0);
        if (folder == QLatin1String(".") || top.startsWith(QLatin1String("build")) || top.startsWith(QLatin1Char('.')) ||
            kOutside.contains(top) || top == kPrograms)
            continue;
        if (!kDirect.count(folder)) {
            unknownFolders.insert(folder);
            continue;
        }
        const std::set<QString> ok = allowed(folder);
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        int line = 0;
        while (!f.atEnd()) {
            ++line;
            const QRegularExpressionMatch m = include.match(QString::fromUtf8(f.readLine()));
            if (!m.hasMatch())
                continue;
            const QString header = m.captured(1);
            if (!header.contains(QLatin1Char('/')))
                continue; // beside the file
            const QString layer = layerOf(QFileInfo(header).path());
            if (layer.isEmpty())
                continue;
            const bool windowToProcedures = isWindowFolder(folder) && layer == kProcedures;
            if (!ok.count(layer) || windowToProcedures)
                found << QStringLiteral("%1:%2 includes %3").arg(rel).arg(line).arg(header);
        }
    }
    for (const QString &folder : unknownFolders)
        found << QStringLiteral("%1 has no place in the layer order").arg(folder);
    return found;
}

QString sourceRoot() { return QDir(QStringLiteral(KV_TEST_DATA_DIR "/../..")).canonicalPath(); }

// The drawing of the table on ARCHITECTURE.md: the headless folders, then the window folders,
// each bottom to top (by the longest chain of includes below a folder, then by name); folders
// that include the same folders share a line. `A → B, C`: A may include B and C.
QString drawing()
{
    std::map<QString, int> level;
    const std::function<int(const QString &)> levelOf = [&](const QString &folder) {
        if (const auto it = level.find(folder); it != level.end())
            return it->second;
        int l = 0;
        for (const QString &d : kDirect.at(folder))
            l = std::max(l, levelOf(d) + 1);
        return level[folder] = l;
    };
    QString out;
    for (const bool windows : {false, true}) {
        std::vector<std::pair<int, QString>> order;
        for (const auto &[folder, deps] : kDirect)
            if (isWindowFolder(folder) == windows)
                order.emplace_back(levelOf(folder), folder);
        std::sort(order.begin(), order.end());
        std::vector<std::pair<QStringList, const std::set<QString> *>> lines;
        for (const auto &[l, folder] : order) {
            const std::set<QString> &deps = kDirect.at(folder);
            const auto same = std::find_if(lines.begin(), lines.end(), [&](const auto &line) { return *line.second == deps; });
            if (same != lines.end())
                same->first << folder;
            else
                lines.push_back({{folder}, &deps});
        }
        out += windows ? QStringLiteral("\nWindow folders, bottom to top:\n\n") : QStringLiteral("Headless folders, bottom to top:\n\n");
        for (const auto &[folders, deps] : lines) {
            out += QStringLiteral("    ") + folders.join(QStringLiteral(", "));
            if (!deps->empty())
                out += QStringLiteral(" → ") + QStringList(deps->begin(), deps->end()).join(QStringLiteral(", "));
            out += QLatin1Char('\n');
        }
    }
    return out;
}

// The link lists of CMakeLists.txt (kv_module: DEPS of kv_<folder>, UI_DEPS of kv_<folder>_ui)
// against the order: a library links only what its folder may include, and links every folder
// that the order names below it, so that the link graph and kDirect are one graph. A module
// without sources of its own (database, lab, shell/month) stands for what it links.
QStringList linkViolations(const QString &cmake)
{
    struct Module {
        QStringList deps, uiDeps;
    };
    std::map<QString, Module> modules; // by folder
    std::map<QString, QString> folderOfTarget;
    static const QRegularExpression comment(QStringLiteral("#[^\n]*"));
    static const QRegularExpression call(QStringLiteral(R"(\bkv_module\(([^)]*)\))"));
    QString text = cmake;
    text.remove(comment);
    for (auto it = call.globalMatch(text); it.hasNext();) {
        const QStringList words = it.next().captured(1).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        Module m;
        QStringList *into = nullptr;
        for (qsizetype i = 1; i < words.size(); ++i) {
            const QString &w = words[i];
            if (w == QLatin1String("DEPS"))
                into = &m.deps;
            else if (w == QLatin1String("UI_DEPS"))
                into = &m.uiDeps;
            else if (w == QLatin1String("LIBS") || w == QLatin1String("PRIVATE_LIBS") || w == QLatin1String("UI_LIBS") ||
                     w == QLatin1String("GUI") || w == QLatin1String("PCH"))
                into = nullptr;
            else if (into && w.startsWith(QLatin1String("kv_")))
                *into << w;
        }
        QString name = words[0];
        name.replace(QLatin1Char('/'), QLatin1Char('_'));
        folderOfTarget[QStringLiteral("kv_") + name] = words[0];
        folderOfTarget[QStringLiteral("kv_") + name + QStringLiteral("_ui")] = words[0] + QStringLiteral("/ui");
        modules[words[0]] = m;
    }
    QStringList found;
    // What a target's own link list names; a window target also links its headless module.
    auto ownLinks = [&](const QString &target) {
        const QString folder = folderOfTarget.count(target) ? folderOfTarget.at(target) : QString();
        QStringList links;
        if (modules.count(folder))
            links = modules.at(folder).deps;
        else if (folder.endsWith(QLatin1String("/ui")) && modules.count(folder.chopped(3))) {
            QString headless = folder.chopped(3);
            links = modules.at(headless).uiDeps;
            links << QStringLiteral("kv_") + headless.replace(QLatin1Char('/'), QLatin1Char('_'));
        }
        return links;
    };
    // The folders of the order a target stands for: its own, or for a module without sources
    // those of what it links.
    const std::function<std::set<QString>(const QString &)> folders = [&](const QString &target) {
        std::set<QString> out;
        if (!folderOfTarget.count(target))
            return out;
        const QString folder = folderOfTarget.at(target);
        if (kDirect.count(folder))
            return std::set<QString>{folder};
        for (const QString &l : ownLinks(target))
            out.merge(folders(l));
        return out;
    };
    // Everything a target reaches through its links.
    auto reached = [&](const QString &target) {
        std::set<QString> out, seen;
        QStringList todo = ownLinks(target);
        while (!todo.isEmpty()) {
            const QString t = todo.takeLast();
            if (!seen.insert(t).second)
                continue;
            out.merge(folders(t));
            todo << ownLinks(t);
        }
        return out;
    };
    for (const auto &[name, folder] : folderOfTarget) {
        if (!kDirect.count(folder))
            continue;
        const std::set<QString> ok = allowed(folder);
        for (const QString &link : ownLinks(name))
            for (const QString &f : folders(link))
                if (f != folder && (!ok.count(f) || (isWindowFolder(folder) && f == kProcedures)))
                    found << QStringLiteral("%1 links %2 (%3), which %4 may not include").arg(name, link, f, folder);
        const std::set<QString> linked = reached(name);
        for (const QString &d : kDirect.at(folder))
            if (!linked.count(d))
                found << QStringLiteral("%1 does not link %2, which the order puts below %3").arg(name, d, folder);
    }
    for (const auto &[folder, deps] : kDirect) {
        bool built = false;
        for (const auto &[name, f] : folderOfTarget)
            built = built || f == folder;
        if (!built)
            found << QStringLiteral("%1 has no library in CMakeLists.txt").arg(folder);
    }
    return found;
}

// A kv_module call of CMakeLists.txt with all its words.
struct ModuleCall {
    QString folder, pch;
    bool gui = false;
    std::map<QString, QStringList> lists; // DEPS, LIBS, PRIVATE_LIBS, UI_DEPS, UI_LIBS
};

std::vector<ModuleCall> moduleCalls(const QString &cmake)
{
    static const QRegularExpression comment(QStringLiteral("#[^\n]*"));
    static const QRegularExpression call(QStringLiteral(R"(\bkv_module\(([^)]*)\))"));
    static const QStringList keys = {QStringLiteral("DEPS"), QStringLiteral("LIBS"), QStringLiteral("PRIVATE_LIBS"),
                                     QStringLiteral("UI_DEPS"), QStringLiteral("UI_LIBS")};
    std::vector<ModuleCall> out;
    QString text = cmake;
    text.remove(comment);
    for (auto it = call.globalMatch(text); it.hasNext();) {
        const QStringList words = it.next().captured(1).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        ModuleCall m;
        m.folder = words[0];
        QString into;
        for (qsizetype i = 1; i < words.size(); ++i) {
            if (words[i] == QLatin1String("GUI"))
                m.gui = true;
            else if (words[i] == QLatin1String("PCH") && i + 1 < words.size())
                m.pch = words[++i];
            else if (keys.contains(words[i]))
                into = words[i];
            else if (!into.isEmpty())
                m.lists[into] << words[i];
        }
        out.push_back(m);
    }
    return out;
}

// What cmake/kv.cmake links without being asked: every library, a GUI folder's, every window
// library's; and the libraries each shared precompiled header's host links (its users' flags must
// match them, so a user links them too).
struct ImplicitLinks {
    QStringList always, gui, windows;
    std::map<QString, QStringList> pchHosts;
};

ImplicitLinks implicitLinks(const QString &kvCmake)
{
    ImplicitLinks out;
    auto words = [](const QString &list) {
        QStringList w = list.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        w.removeIf([](const QString &x) { return x.startsWith(QLatin1Char('$')); });
        return w;
    };
    out.always = words(QRegularExpression(QStringLiteral(R"(target_link_libraries\(\$\{tgt\} PUBLIC ([^)]*)\))")).match(kvCmake).captured(1));
    out.gui = words(QRegularExpression(QStringLiteral(R"(if\(A_GUI\)\s*list\(APPEND A_LIBS ([^)]*)\))")).match(kvCmake).captured(1));
    out.windows = words(QRegularExpression(QStringLiteral(R"(target_link_libraries\(\$\{tgt\}_ui PUBLIC ([^)]*)\))")).match(kvCmake).captured(1));
    for (auto it = QRegularExpression(QStringLiteral(R"(\bkv_pch_host\((\w+)[^)]*?\bLIBS\s+([^)]*)\))")).globalMatch(kvCmake); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out.pchHosts[m.captured(1)] = words(m.captured(2));
    }
    return out;
}

// The libraries an outside library's own headers bring along (what its package's target links).
const std::map<QString, QStringList> kBrings = {
    {"Qt6::Gui", {"Qt6::Core"}},
    {"Qt6::Widgets", {"Qt6::Gui"}},
    {"Qt6::PrintSupport", {"Qt6::Widgets"}},
    {"Poco::Net", {"Poco::Foundation"}},
    {"Poco::Util", {"Poco::Foundation"}},
    {"Poco::Crypto", {"Poco::Foundation", "OpenSSL::SSL"}},
    {"Poco::NetSSL", {"Poco::Net", "Poco::Util", "Poco::Crypto"}},
    {"OpenSSL::SSL", {"OpenSSL::Crypto"}},
};

std::set<QString> withWhatTheyBring(std::set<QString> libs)
{
    QStringList todo(libs.begin(), libs.end());
    while (!todo.isEmpty())
        if (const auto it = kBrings.find(todo.takeLast()); it != kBrings.end())
            for (const QString &l : it->second)
                if (libs.insert(l).second)
                    todo << l;
    return libs;
}

// The outside library a header of #include <...> belongs to; empty for the C++ and C libraries
// and the system's headers. Qt's and Poco's headers are looked up where they are installed.
QString libraryOfHeader(const QString &header)
{
    static const QString qtHeaders = QLibraryInfo::path(QLibraryInfo::HeadersPath);
    static const QStringList qtModules = [] {
        QStringList m{QStringLiteral("QtCore"), QStringLiteral("QtGui"), QStringLiteral("QtWidgets"), QStringLiteral("QtPrintSupport")};
        for (const QString &d : QDir(qtHeaders).entryList({QStringLiteral("Qt*")}, QDir::Dirs | QDir::NoDotAndDotDot))
            if (!m.contains(d))
                m << d;
        return m;
    }();
    const QString top = header.section(QLatin1Char('/'), 0, 0);
    if (header.startsWith(QLatin1Char('Q'))) {
        if (header.contains(QLatin1Char('/')))
            return QStringLiteral("Qt6::") + top.mid(2);
        for (const QString &m : qtModules)
            if (QFileInfo::exists(qtHeaders + QLatin1Char('/') + m + QLatin1Char('/') + header))
                return QStringLiteral("Qt6::") + m.mid(2);
        return QString();
    }
    if (top == QLatin1String("Poco")) {
        QFile f(QStringLiteral(KV_POCO_INCLUDE "/") + header);
        const QByteArray text = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        for (const char *lib : {"NetSSL", "Crypto", "Util", "JSON", "XML", "Net"})
            if (text.contains(QByteArray("\"Poco/") + (QByteArray(lib) == "NetSSL" ? "Net" : lib) + "/" + lib + ".h\"") ||
                header.startsWith(QStringLiteral("Poco/%1/").arg(QLatin1String(lib))))
                return QStringLiteral("Poco::") + QLatin1String(lib);
        return QStringLiteral("Poco::Foundation");
    }
    if (top == QLatin1String("openssl")) {
        static const QStringList ssl = {QStringLiteral("ssl.h"), QStringLiteral("ssl2.h"), QStringLiteral("ssl3.h"),
                                        QStringLiteral("tls1.h"), QStringLiteral("dtls1.h")};
        return ssl.contains(header.section(QLatin1Char('/'), 1)) ? QStringLiteral("OpenSSL::SSL") : QStringLiteral("OpenSSL::Crypto");
    }
    if (header == QLatin1String("ibase.h") || top == QLatin1String("firebird"))
        return QStringLiteral("kv_fbclient");
    if (header == QLatin1String("zlib.h"))
        return QStringLiteral("ZLIB::ZLIB");
    if (header == QLatin1String("zip.h"))
        return QStringLiteral("PkgConfig::LIBZIP");
    if (top == QLatin1String("gtest") || top == QLatin1String("gmock"))
        return QStringLiteral("GTest::gtest");
    return QString();
}

// The outside libraries whose headers the sources of one folder (not those below it) include,
// each with the first file and header that does.
std::map<QString, QString> librariesIncluded(const QString &root, const QString &folder)
{
    static const QRegularExpression include(QStringLiteral(R"(^\s*#\s*include\s*<([^>]+)>)"), QRegularExpression::MultilineOption);
    std::map<QString, QString> out;
    const QDir dir(QDir(root).filePath(folder));
    for (const QString &name : dir.entryList({QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        for (auto it = include.globalMatch(text); it.hasNext();) {
            const QString header = it.next().captured(1);
            if (const QString lib = libraryOfHeader(header); !lib.isEmpty() && !out.count(lib))
                out[lib] = QStringLiteral("%1/%2 includes <%3>").arg(folder, name, header);
        }
    }
    return out;
}

// The outside links of each library against its sources: a library links only outside libraries
// whose headers its sources include (or that the precompiled header it reuses needs), reuses a
// precompiled header only for what it includes, and links (itself or through the libraries it
// links) every outside library whose headers it includes.
QStringList externalLinkViolations(const QString &cmake, const QString &kvCmake, const QString &root)
{
    const std::vector<ModuleCall> calls = moduleCalls(cmake);
    const ImplicitLinks implicit = implicitLinks(kvCmake);
    QStringList found;
    if (implicit.always.isEmpty() || implicit.windows.isEmpty() || implicit.gui.isEmpty() || !implicit.pchHosts.count(QStringLiteral("kv_pch_core")) ||
        !implicit.pchHosts.count(QStringLiteral("kv_pch_ui")))
        return {QStringLiteral("cmake/kv.cmake no longer reads as this test expects: teach implicitLinks() its new form")};
    struct Target {
        QString folder, pch;
        QStringList links, publicLinks, deps; // outside links (all; those that dependants see too), kv_ links
    };
    std::map<QString, Target> targets;
    auto split = [](const QStringList &words, QStringList &kv, QStringList &outside) {
        for (const QString &w : words)
            (w.startsWith(QLatin1String("kv_")) && w != QLatin1String("kv_fbclient") ? kv : outside) << w;
    };
    for (const ModuleCall &m : calls) {
        auto list = [&](const char *key) { return m.lists.count(QLatin1String(key)) ? m.lists.at(QLatin1String(key)) : QStringList(); };
        QString name = m.folder;
        name = QStringLiteral("kv_") + name.replace(QLatin1Char('/'), QLatin1Char('_'));
        Target headless{m.folder, m.pch.isEmpty() ? (m.gui ? QStringLiteral("kv_pch_ui") : QStringLiteral("kv_pch_core"))
                                                  : QStringLiteral("kv_pch_") + m.pch, {}, {}, {}};
        split(implicit.always + (m.gui ? implicit.gui : QStringList()) + list("LIBS") + list("DEPS"), headless.deps, headless.publicLinks);
        headless.links = headless.publicLinks;
        split(list("PRIVATE_LIBS"), headless.deps, headless.links);
        Target window{m.folder + QStringLiteral("/ui"), QStringLiteral("kv_pch_ui"), {}, {}, {name}};
        split(implicit.windows + list("UI_DEPS") + list("UI_LIBS"), window.deps, window.publicLinks);
        window.links = window.publicLinks;
        targets[name] = headless;
        targets[name + QStringLiteral("_ui")] = window;
    }
    // What a library's dependants get of outside libraries: its public links and those of its kv_ links.
    std::map<QString, std::set<QString>> seen;
    const std::function<std::set<QString>(const QString &)> publicOf = [&](const QString &name) {
        if (const auto it = seen.find(name); it != seen.end())
            return it->second;
        std::set<QString> out;
        seen[name] = out; // a cycle ends here
        if (const auto t = targets.find(name); t != targets.end()) {
            out.insert(t->second.publicLinks.begin(), t->second.publicLinks.end());
            for (const QString &d : t->second.deps)
                out.merge(publicOf(d));
        }
        return seen[name] = out;
    };
    const QDir rootDir(root);
    for (const auto &[name, t] : targets) {
        if (QDir(rootDir.filePath(t.folder)).entryList({QStringLiteral("*.cpp")}, QDir::Files).isEmpty())
            continue; // no library of its own, only what it stands for
        const std::map<QString, QString> included = librariesIncluded(root, t.folder);
        std::set<QString> uses;
        for (const auto &[lib, where] : included)
            uses.insert(lib);
        const std::set<QString> usesAll = withWhatTheyBring(uses);
        const QStringList hostLibs = implicit.pchHosts.count(t.pch) ? implicit.pchHosts.at(t.pch) : QStringList();
        if (!implicit.pchHosts.count(t.pch))
            found << QStringLiteral("%1 reuses the precompiled header of %2, which cmake/kv.cmake does not make").arg(name, t.pch);
        for (const QString &lib : t.links)
            if (!uses.count(lib) && !hostLibs.contains(lib))
                found << QStringLiteral("%1 links %2, which no source of %3 includes").arg(name, lib, t.folder);
        // the header is for what a host links beyond the plain one's
        const QStringList plain = implicit.pchHosts.at(QStringLiteral("kv_pch_core"));
        QStringList purpose;
        for (const QString &lib : hostLibs)
            if (!plain.contains(lib))
                purpose << lib;
        if (!purpose.isEmpty() && std::none_of(purpose.begin(), purpose.end(), [&](const QString &l) { return usesAll.count(l) > 0; }))
            found << QStringLiteral("%1 reuses the precompiled header of %2 (%3), which no source of %4 includes")
                         .arg(name, t.pch, purpose.join(QStringLiteral(", ")), t.folder);
        std::set<QString> reached(t.links.begin(), t.links.end());
        for (const QString &d : t.deps)
            reached.merge(publicOf(d));
        reached = withWhatTheyBring(reached);
        for (const auto &[lib, where] : included)
            if (!reached.count(lib) && lib != QLatin1String("GTest::gtest"))
                found << QStringLiteral("%1 (%2), which %3 does not link").arg(where, lib, name);
    }
    return found;
}

// The lines between which ARCHITECTURE.md holds the drawing.
const QString kDrawingBegin = QStringLiteral("<!-- the drawing of kDirect (tests/database/test_layering.cpp); KV_UPDATE_GOLDEN=1 redraws it -->\n");
const QString kDrawingEnd = QStringLiteral("<!-- end of the drawing -->\n");

TEST(Layering, EveryIncludeOfTheTreeRunsDownward)
{
    const QStringList v = violations(sourceRoot());
    EXPECT_TRUE(v.isEmpty()) << v.join(QLatin1Char('\n')).toStdString();
}

TEST(Layering, EveryFolderOfTheOrderHoldsSources)
{
    const QDir root(sourceRoot());
    for (const auto &[folder, deps] : kDirect)
        EXPECT_FALSE(QDir(root.filePath(folder)).entryList({QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files).isEmpty())
            << folder.toStdString() << " holds no sources: drop it from the order";
}

TEST(Layering, TheArchitecturePageDrawsTheOrder)
{
    const QString path = QDir(sourceRoot()).filePath(QStringLiteral("ARCHITECTURE.md"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    const QString page = QString::fromUtf8(f.readAll());
    f.close();
    const qsizetype begin = page.indexOf(kDrawingBegin), end = page.indexOf(kDrawingEnd);
    ASSERT_TRUE(begin >= 0 && end > begin) << "ARCHITECTURE.md lost the lines around its drawing";
    const qsizetype from = begin + kDrawingBegin.size();
    const QString drawn = page.mid(from, end - from);
    if (qEnvironmentVariableIntValue("KV_UPDATE_GOLDEN") == 1) {
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write((page.left(from) + drawing() + page.mid(end)).toUtf8());
        return;
    }
    EXPECT_EQ(drawn.toStdString(), drawing().toStdString())
        << "kDirect and the drawing on ARCHITECTURE.md differ: redraw it with KV_UPDATE_GOLDEN=1 and say on the page what changed";
}

// A folder or file the pages name (a path beginning with a folder of the tree) exists.
TEST(Layering, ThePagesNameOnlyPathsThatExist)
{
    const QDir root(sourceRoot());
    QStringList tops;
    for (const QString &d : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (!d.startsWith(QLatin1String("build")))
            tops << QRegularExpression::escape(d);
    // a path stops before a placeholder ("tests/<folder>") or a pattern ("bench_*")
    const QRegularExpression path(QStringLiteral(R"re((?<![\w/.~<>-])((?:%1)(?:/[\w.-]+)+)(?![\w.<*-]|/[\w<*]))re").arg(tops.join(QLatin1Char('|'))));
    for (const QString &name : {QStringLiteral("ARCHITECTURE.md"), QStringLiteral("README.md")}) {
        QFile f(root.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        const QString text = QString::fromUtf8(f.readAll());
        for (auto it = path.globalMatch(text); it.hasNext();) {
            QString p = it.next().captured(1);
            while (p.endsWith(QLatin1Char('.')))
                p.chop(1);
            EXPECT_TRUE(QFileInfo::exists(root.filePath(p))) << name.toStdString() << " names " << p.toStdString();
        }
    }
}

// docs/BEHAVIOUR.md stays findable: every entry stands under the heading of its subsystem (each heading
// once), holds at most kMaxEntry characters and opens, in its bold words, with where a user meets it:
// the name of a program, or texts in double quotes the program shows (a window's caption, a menu
// entry, a file name), each found in the sources ("&" of an access key left out). A colon ends the
// opening, after at most one parenthesis.
const QRegularExpression kProgram(QStringLiteral(R"(\b(Korvanel|kvHTTPServer|Brevikon)\b)"));
constexpr qsizetype kMaxEntry = 500;

QStringList behaviourFaults(const QString &page, const QString &sources)
{
    static const QRegularExpression opening(QStringLiteral(R"(^- \*\*(.+?)\*\*(?: (?<p>\((?:[^()]|(?&p))*\)))?: )"));
    static const QRegularExpression quoted(QStringLiteral(R"re("([^"]+)")re"));
    struct Entry {
        int line;
        QString heading, text;
    };
    std::vector<Entry> entries;
    QStringList faults, headings;
    QString heading;
    bool inEntry = false;
    const QStringList lines = page.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString &l = lines[i];
        if (l.startsWith(QLatin1String("## "))) {
            heading = l.mid(3).trimmed();
            if (headings.contains(heading))
                faults << QStringLiteral("line %1: the heading \"%2\" again").arg(i + 1).arg(heading);
            headings << heading;
            inEntry = false;
        } else if (l.startsWith(QLatin1String("- "))) {
            entries.push_back({i + 1, heading, l});
            inEntry = true;
        } else if (inEntry && l.startsWith(QLatin1String("  "))) {
            entries.back().text += QLatin1Char(' ') + l.trimmed();
        } else {
            inEntry = false;
        }
    }
    for (const Entry &e : entries) {
        const QString at = QStringLiteral("line %1: ").arg(e.line);
        if (e.heading.isEmpty())
            faults << at + QStringLiteral("an entry above the first heading");
        if (e.text.size() - 2 > kMaxEntry)
            faults << at + QStringLiteral("%1 characters, more than %2").arg(e.text.size() - 2).arg(kMaxEntry);
        const QRegularExpressionMatch m = opening.match(e.text);
        if (!m.hasMatch()) {
            faults << at + QStringLiteral("no bold opening ended by a colon");
            continue;
        }
        const QString open = m.captured(1);
        bool names = kProgram.match(open).hasMatch();
        for (auto it = quoted.globalMatch(open); it.hasNext();) {
            const QString text = it.next().captured(1).remove(QLatin1Char('&'));
            names = true;
            if (!sources.contains(text))
                faults << at + QStringLiteral("\"%1\" is nowhere in the sources").arg(text);
        }
        if (!names)
            faults << at + QStringLiteral("\"%1\" names no program and no window, list or file").arg(open);
    }
    for (const QString &h : headings)
        if (std::none_of(entries.begin(), entries.end(), [&](const Entry &e) { return e.heading == h; }))
            faults << QStringLiteral("the heading \"%1\" has no entry").arg(h);
    return faults;
}

// The texts of the programs' own sources, "&" left out.
QString programTexts(const QString &root)
{
    QString out;
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString top = QDir(root).relativeFilePath(file).section(QLatin1Char('/'), 0, 0);
        if (top.startsWith(QLatin1String("build")) || top.startsWith(QLatin1Char('.')) || kOutside.contains(top))
            continue;
        QFile f(file);
        if (f.open(QIODevice::ReadOnly))
            out += QString::fromUtf8(f.readAll()).remove(QLatin1Char('&')) + QLatin1Char('\n');
    }
    return out;
}

TEST(BehaviourPage, EveryEntryIsShortUnderItsSubsystemAndOpensWithWhereAUserMeetsIt)
{
    const QString path = QDir(sourceRoot()).filePath(QStringLiteral("docs/BEHAVIOUR.md"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    const QStringList faults = behaviourFaults(QString::fromUtf8(f.readAll()), programTexts(sourceRoot()));
    EXPECT_TRUE(faults.isEmpty()) << "docs/BEHAVIOUR.md:\n" << faults.join(QLatin1Char('\n')).toStdString();
}

TEST(BehaviourPage, EntriesOutOfFormAreFound)
{
    const QString sources = QStringLiteral(R"(setWindowTitle(QStringLiteral("Tour bearbeiten")); {"acAuswTour", "&Tour ", 2})");
    const QString longText = QString(kMaxEntry, QLatin1Char('x'));
    struct Case {
        QString page;
        bool fault;
    };
    const Case cases[] = {
        {QStringLiteral("## Tours\n\n- **\"Tour bearbeiten\"**: keeps each sample's time.\n"), false},
        {QStringLiteral("## Tours\n\n- **Korvanel, every tour**: one\n  two.\n- **Brevikon's window**: three.\n"), false},
        {QStringLiteral("## Tours\n\n- **\"Tour\" > \"Neu\"**: four.\n"), true},  // "Neu" is not shown
        {QStringLiteral("## Tours\n\n- **Tour editor**: keeps each sample's time.\n"), true},
        {QStringLiteral("## Tours\n\n- **Korvanelbox**: five.\n"), true},
        {QStringLiteral("## Tours\n\n- The tour editor keeps each sample's time.\n"), true},
        {QStringLiteral("## Tours\n\n- **Korvanel** keeps each sample's time.\n"), true},
        {QStringLiteral("## Tours\n\n- **Korvanel** (`f(x)`, rights 3): keeps each sample's time.\n"), false},
        {QStringLiteral("## Tours\n\n- **Korvanel** (rights 3) (menu): keeps each sample's time.\n"), true},
        {QStringLiteral("- **\"Tour bearbeiten\"**: above every heading.\n\n## Tours\n\n- **Korvanel**: six.\n"), true},
        {QStringLiteral("## Tours\n\n- **Korvanel**: seven.\n\n## Tours\n\n- **Korvanel**: eight.\n"), true},
        {QStringLiteral("## Tours\n\n## Files\n\n- **Korvanel**: nine.\n"), true},
        {QStringLiteral("## Tours\n\n- **Korvanel**: ") + longText.left(kMaxEntry - 15) + QStringLiteral("\n"), false},
        {QStringLiteral("## Tours\n\n- **Korvanel**: ") + longText.left(kMaxEntry - 15) + QStringLiteral("\n  y\n"), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(!behaviourFaults(c.page, sources).isEmpty(), c.fault) << c.page.toStdString();
}

// A window folder registers its entry routines in one pair <folder>/kv<Name>Entries.h/.cpp (Name:
// the folder's own name) with kv<Name>Entries::RegisterEntries(), which the desktop program's
// table calls once; a newcomer finds every registration by the same name.
TEST(Layering, EntriesAreRegisteredInOneForm)
{
    const QDir root(sourceRoot());
    static const QRegularExpression declaration(QStringLiteral(R"(\bvoid\s+RegisterEntries\s*\()"));
    QFile all(root.filePath(QStringLiteral("apps/entries/kvAllEntries.cpp")));
    ASSERT_TRUE(all.open(QIODevice::ReadOnly));
    const QString table = QString::fromUtf8(all.readAll());
    int registering = 0;
    for (const auto &[folder, deps] : kDirect) {
        const QDir dir(root.filePath(folder));
        for (const QString &header : dir.entryList({QStringLiteral("*.h")}, QDir::Files)) {
            QFile f(dir.filePath(header));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << header.toStdString();
            const QString text = QString::fromUtf8(f.readAll());
            if (!declaration.match(text).hasMatch())
                continue;
            ++registering;
            QString name = folder.section(QLatin1Char('/'), -2, -2);
            name = QStringLiteral("kv%1%2Entries").arg(name.left(1).toUpper(), name.mid(1));
            const std::string where = (folder + QLatin1Char('/') + header).toStdString();
            EXPECT_TRUE(isWindowFolder(folder) && folder != QLatin1String("platform/ui")) << where;
            EXPECT_EQ(header, name + QStringLiteral(".h")) << where;
            EXPECT_TRUE(text.contains(QStringLiteral("namespace %1 {").arg(name))) << where;
            EXPECT_TRUE(QFileInfo::exists(dir.filePath(name + QStringLiteral(".cpp")))) << where;
            EXPECT_EQ(table.count(name + QStringLiteral("::RegisterEntries(")), 1) << where;
        }
    }
    EXPECT_EQ(table.count(QStringLiteral("::RegisterEntries(")), registering) << "apps/entries/kvAllEntries.cpp calls other routines";
}

TEST(Layering, TheLinkListsFollowTheOrder)
{
    QFile f(QDir(sourceRoot()).filePath(QStringLiteral("CMakeLists.txt")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList v = linkViolations(QString::fromUtf8(f.readAll()));
    EXPECT_TRUE(v.isEmpty()) << v.join(QLatin1Char('\n')).toStdString();
}

TEST(Layering, LinksAgainstTheOrderAreFound)
{
    QFile f(QDir(sourceRoot()).filePath(QStringLiteral("CMakeLists.txt")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString tree = QString::fromUtf8(f.readAll());
    struct Case {
        const char *what, *from, *to; // the tree's line from, replaced by to
        const char *found;            // a part of the violation; nullptr: none
    };
    const Case cases[] = {
        {"a headless library linking the laboratory", "kv_module(shell             PCH net DEPS kv_foundation",
         "kv_module(shell             PCH net DEPS kv_foundation kv_lab_samples", "kv_shell links kv_lab_samples (lab/samples)"},
        {"through a module without sources", "kv_module(connection        DEPS kv_foundation",
         "kv_module(connection        DEPS kv_foundation kv_database", "kv_connection links kv_database (database/data)"},
        {"a window linking the procedure bodies", "kv_module(shell/month       DEPS kv_database kv_database_dm",
         "kv_module(shell/month       DEPS kv_database kv_database_dm UI_DEPS kv_database_product_procedures",
         "kv_shell_month_ui links kv_database_product_procedures"},
        {"a folder below not linked", "kv_module(connection        DEPS kv_foundation", "kv_module(connection        DEPS kv_platform_core",
         "kv_connection does not link foundation"},
        {"a comment is no link", "kv_module(connection        DEPS kv_foundation", "# kv_module(connection DEPS kv_lab_samples)\nkv_module(connection        DEPS kv_foundation", nullptr},
    };
    ASSERT_TRUE(linkViolations(tree).isEmpty());
    for (const Case &c : cases) {
        ASSERT_TRUE(tree.contains(QLatin1String(c.from))) << c.what;
        QString changed = tree;
        changed.replace(QLatin1String(c.from), QLatin1String(c.to));
        const QString v = linkViolations(changed).join(QLatin1Char('\n'));
        if (c.found)
            EXPECT_TRUE(v.contains(QLatin1String(c.found))) << c.what << ": " << v.toStdString();
        else
            EXPECT_TRUE(v.isEmpty()) << c.what << ": " << v.toStdString();
    }
}

QString treeFile(const QString &name)
{
    QFile f(QDir(sourceRoot()).filePath(name));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST(Layering, TheOutsideLinksFollowTheSources)
{
    const QString cmake = treeFile(QStringLiteral("CMakeLists.txt")), kvCmake = treeFile(QStringLiteral("cmake/kv.cmake"));
    ASSERT_FALSE(cmake.isEmpty() || kvCmake.isEmpty());
    const QStringList v = externalLinkViolations(cmake, kvCmake, sourceRoot());
    EXPECT_TRUE(v.isEmpty()) << v.join(QLatin1Char('\n')).toStdString();
}

TEST(Layering, OutsideLinksAgainstTheSourcesAreFound)
{
    const QString tree = treeFile(QStringLiteral("CMakeLists.txt")), kvCmake = treeFile(QStringLiteral("cmake/kv.cmake"));
    struct Case {
        const char *what, *from, *to; // the tree's text from, replaced by to
        const char *found;            // a part of the violation; nullptr: none
    };
    const Case cases[] = {
        {"Poco linked by a folder that includes none of it", "kv_module(platform/net      DEPS kv_platform_core PRIVATE_LIBS OpenSSL::SSL",
         "kv_module(platform/net      DEPS kv_platform_core PRIVATE_LIBS OpenSSL::SSL Poco::Net",
         "kv_platform_net links Poco::Net, which no source of platform/net includes"},
        {"Poco's precompiled header without Poco", "kv_module(platform/net      DEPS", "kv_module(platform/net      PCH net DEPS",
         "kv_platform_net reuses the precompiled header of kv_pch_net (Poco::Foundation)"},
        {"a Qt module a window folder does not use", "kv_module(shell/month       DEPS kv_database kv_database_dm",
         "kv_module(shell/month       DEPS kv_database kv_database_dm UI_LIBS Qt6::Network", "kv_shell_month_ui links Qt6::Network"},
        {"the Firebird client above the access layer", "kv_module(connection        DEPS kv_foundation",
         "kv_module(connection        DEPS kv_foundation LIBS kv_fbclient", "kv_connection links kv_fbclient"},
        {"windows of a headless folder", "kv_module(connection        DEPS", "kv_module(connection        GUI DEPS",
         "kv_connection links Qt6::Gui"},
        {"an included library not linked", "LIBS PkgConfig::LIBZIP ZLIB::ZLIB", "LIBS ZLIB::ZLIB",
         "(PkgConfig::LIBZIP), which kv_foundation does not link"},
        {"a library the sources include, linked privately", "PRIVATE_LIBS OpenSSL::SSL", "PRIVATE_LIBS OpenSSL::Crypto OpenSSL::SSL", nullptr},
    };
    ASSERT_TRUE(externalLinkViolations(tree, kvCmake, sourceRoot()).isEmpty());
    for (const Case &c : cases) {
        ASSERT_TRUE(tree.contains(QLatin1String(c.from))) << c.what;
        QString changed = tree;
        changed.replace(QLatin1String(c.from), QLatin1String(c.to));
        const QString v = externalLinkViolations(changed, kvCmake, sourceRoot()).join(QLatin1Char('\n'));
        if (c.found)
            EXPECT_TRUE(v.contains(QLatin1String(c.found))) << c.what << ": " << v.toStdString();
        else
            EXPECT_TRUE(v.isEmpty()) << c.what << ": " << v.toStdString();
    }
}

TEST(Layering, UpwardIncludesAndUnknownFoldersAreFound)
{
    struct Case {
        const char *file, *include; // the include's header; nullptr: the file alone
        bool violation;
    };
    const Case cases[] = {
        {"database/schema/a.cpp", "platform/fb/kv_fb_database.h", false},
        {"database/schema/a.cpp", "database/data/hvsFIBQuery.h", true},
        {"database/schema/a.cpp", "foundation/hvs_tools.h", true},
        {"database/product/a.cpp", "database/schema/hvsIBDef.h", false},
        {"database/product/a.cpp", "database/product/procedures/kvProc_Text.h", true},
        {"database/ui/a.cpp", "database/product/procedures/kvProc_Text.h", true},
        {"lab/tours/ui/a.cpp", "database/product/procedures/kvProc_Text.h", true},
        {"lab/tours/ui/a.cpp", "database/data/hvsFIBQuery.h", false},
        {"lab/results/ui/a.cpp", "lab/samples/ui/fm_SampleGrid.h", false},
        {"shell/a.cpp", "lab/samples/dm_Probe.h", true},
        {"foundation/a.cpp", "platform/ui/kv_grid.h", true},
        {"connection/a.cpp", "database/data/hvsFIBQuery.h", true},
        {"httpserver/a.cpp", "platform/report/kv_document.h", true},
        {"httpserver/a.cpp", "database/data/hvsFIBQuery.h", false},
        {"apps/korvanel/main.cpp", "database/product/procedures/kvProc_Text.h", false},
        {"database/product/a.cpp", "kv_build_info.h", false},
        {"database/neu/a.cpp", nullptr, true},
    };
    for (const Case &c : cases) {
        kvtest::TempDir tmp;
        const QString path = tmp.file(QString::fromLatin1(c.file));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        if (c.include)
            f.write(QByteArray("#include \"") + c.include + "\"\n");
        f.close();
        EXPECT_EQ(!violations(tmp.path()).isEmpty(), c.violation) << c.file << " " << (c.include ? c.include : "");
    }
}

} // namespace
