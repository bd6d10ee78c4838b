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

// The project's CMake files that build the programs and their libraries (not those of the tests,
// benchmarks and fuzzers), each after a line "#@folder <its folder>".
QString projectCmake(const QString &root)
{
    QStringList files;
    for (QDirIterator it(root, {QStringLiteral("CMakeLists.txt")}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString rel = QDir(root).relativeFilePath(it.next());
        const QString top = rel.section(QLatin1Char('/'), 0, 0);
        if (rel.contains(QLatin1Char('/')) && (top.startsWith(QLatin1String("build")) || top.startsWith(QLatin1Char('.')) ||
                                               kOutside.contains(top)))
            continue;
        files << rel;
    }
    std::sort(files.begin(), files.end(), [](const QString &a, const QString &b) { return a.count(QLatin1Char('/')) < b.count(QLatin1Char('/')) || (a.count(QLatin1Char('/')) == b.count(QLatin1Char('/')) && a < b); });
    QString out;
    for (const QString &rel : files) {
        QFile f(QDir(root).filePath(rel));
        if (f.open(QIODevice::ReadOnly))
            out += QStringLiteral("#@folder %1\n").arg(QFileInfo(rel).path()) + QString::fromUtf8(f.readAll()) + QLatin1Char('\n');
    }
    return out;
}

// One CMake file of projectCmake(): its folder ("." for the top) and its text without comments.
struct CmakeFile {
    QString folder, text;
};

std::vector<CmakeFile> cmakeFiles(const QString &cmake)
{
    static const QRegularExpression marker(QStringLiteral(R"(^#@folder (\S+)$)"), QRegularExpression::MultilineOption);
    static const QRegularExpression comment(QStringLiteral("#[^\n]*"));
    std::vector<CmakeFile> out;
    qsizetype from = 0;
    QString folder = QStringLiteral(".");
    for (auto it = marker.globalMatch(cmake); ; ) {
        const bool more = it.hasNext();
        const QRegularExpressionMatch m = more ? it.next() : QRegularExpressionMatch();
        const qsizetype end = more ? m.capturedStart() : cmake.size();
        QString text = cmake.mid(from, end - from);
        text.remove(comment);
        if (!text.trimmed().isEmpty())
            out.push_back({folder, text});
        if (!more)
            break;
        folder = m.captured(1);
        from = m.capturedEnd();
    }
    return out;
}

// The plain target_link_libraries calls: target, scope word (empty when none) and the items.
struct LinkCall {
    QString folder, target;
    QStringList publicItems, privateItems;
};

std::vector<LinkCall> linkCalls(const QString &cmake)
{
    static const QRegularExpression call(QStringLiteral(R"(\btarget_link_libraries\(([^)]*)\))"));
    std::vector<LinkCall> out;
    for (const CmakeFile &file : cmakeFiles(cmake))
        for (auto it = call.globalMatch(file.text); it.hasNext();) {
            const QStringList words = it.next().captured(1).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
            if (words.isEmpty())
                continue;
            LinkCall c{file.folder, words[0], {}, {}};
            bool priv = false;
            for (qsizetype i = 1; i < words.size(); ++i) {
                if (words[i] == QLatin1String("PRIVATE"))
                    priv = true;
                else if (words[i] == QLatin1String("PUBLIC") || words[i] == QLatin1String("INTERFACE"))
                    priv = false;
                else
                    (priv ? c.privateItems : c.publicItems) << words[i];
            }
            out.push_back(c);
        }
    return out;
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

// The link lists of the project's CMake files (kv_module: DEPS, LIBS and PRIVATE_LIBS of
// kv_<folder>, UI_DEPS and UI_LIBS of kv_<folder>_ui; and every target_link_libraries call naming
// one of these libraries) against the order: a library links only what its folder may include,
// and links every folder that the order names below it, so that the link graph and kDirect are one
// graph. A module without sources of its own (database, lab, shell/month) stands for what it
// links. The programs' own libraries (apps) may link any library of the tree.
QStringList linkViolations(const QString &cmake)
{
    struct Module {
        QStringList deps, uiDeps;
    };
    std::map<QString, Module> modules; // by folder
    std::map<QString, QString> folderOfTarget;
    for (ModuleCall &c : moduleCalls(cmake)) {
        Module m;
        for (const char *key : {"DEPS", "LIBS", "PRIVATE_LIBS", "UI_DEPS", "UI_LIBS"}) {
            QStringList &into = QByteArray(key).startsWith("UI_") ? m.uiDeps : m.deps;
            for (const QString &w : c.lists[QLatin1String(key)])
                if (w.startsWith(QLatin1String("kv_")))
                    into << w;
        }
        QString name = c.folder;
        name.replace(QLatin1Char('/'), QLatin1Char('_'));
        folderOfTarget[QStringLiteral("kv_") + name] = c.folder;
        folderOfTarget[QStringLiteral("kv_") + name + QStringLiteral("_ui")] = c.folder + QStringLiteral("/ui");
        modules[c.folder] = m;
    }
    for (const LinkCall &c : linkCalls(cmake)) {
        const auto it = folderOfTarget.find(c.target);
        if (it == folderOfTarget.end())
            continue;
        const bool window = !modules.count(it->second);
        QStringList &into = window ? modules[it->second.chopped(3)].uiDeps : modules[it->second].deps;
        for (const QString &w : c.publicItems + c.privateItems)
            if (w.startsWith(QLatin1String("kv_")))
                into << w;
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
        if (!kDirect.count(folder)) {
            // windows of a folder that has none (an empty kv_<folder>_ui): what its folder's
            // windows could include, were there any
            const QString headless = folder.endsWith(QLatin1String("/ui")) ? folder.chopped(3) : QString();
            if (!kDirect.count(headless))
                continue;
            std::set<QString> ok;
            for (const QString &f : allowed(headless)) {
                ok.insert(f);
                ok.insert(f + QStringLiteral("/ui"));
            }
            for (const QString &link : ownLinks(name))
                for (const QString &f : folders(link))
                    if (f != folder && f != headless && (!ok.count(f) || f == kProcedures))
                        found << QStringLiteral("%1 links %2 (%3), which %4 may not include").arg(name, link, f, folder);
            continue;
        }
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

// What libraryOfHeader() says of a header it does not know: a new outside library is to be mapped
// there, and its links then checked, not passed over.
const QString kUnknownLibrary = QStringLiteral("?");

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
        return kUnknownLibrary;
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
    if (top == QLatin1String("benchmark"))
        return QStringLiteral("benchmark::benchmark");
    // the C++ library's headers have no suffix; the C library's and the system's are listed
    static const QStringList system = {
        "assert.h", "complex.h", "ctype.h", "errno.h", "fenv.h", "float.h", "inttypes.h", "limits.h", "locale.h", "math.h",
        "setjmp.h", "signal.h", "stdarg.h", "stdbool.h", "stddef.h", "stdint.h", "stdio.h", "stdlib.h", "string.h", "time.h",
        "uchar.h", "wchar.h", "wctype.h", "cxxabi.h", "dirent.h", "dlfcn.h", "execinfo.h", "fcntl.h", "glob.h", "grp.h",
        "ifaddrs.h", "malloc.h", "netdb.h", "poll.h", "pthread.h", "pwd.h", "sched.h", "spawn.h", "strings.h", "syslog.h",
        "termios.h", "unistd.h", "utime.h"};
    static const QStringList systemFolders = {"sys", "netinet", "arpa", "net", "linux", "bits"};
    // the C++ library's headers, as the compiler has them
    static const QStringList cxx = [] {
        QStringList found;
        for (const QString &version : QDir(QStringLiteral("/usr/include/c++")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            found += QDir(QStringLiteral("/usr/include/c++/") + version).entryList(QDir::Files);
        return found;
    }();
    if (!header.contains(QLatin1Char('.')) && !header.contains(QLatin1Char('/')))
        return cxx.contains(header) ? QString() : kUnknownLibrary;
    if (system.contains(header) || (header.contains(QLatin1Char('/')) && systemFolders.contains(top)))
        return QString();
    return kUnknownLibrary;
}

// The outside libraries whose headers the given sources include, each with the first file and
// header that does.
std::map<QString, QString> librariesIncluded(const QString &root, const QStringList &files)
{
    static const QRegularExpression include(QStringLiteral(R"(^\s*#\s*include\s*<([^>]+)>)"), QRegularExpression::MultilineOption);
    std::map<QString, QString> out;
    for (const QString &name : files) {
        QFile f(QDir(root).filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        for (auto it = include.globalMatch(text); it.hasNext();) {
            const QString header = it.next().captured(1);
            if (const QString lib = libraryOfHeader(header); !lib.isEmpty() && !out.count(lib + (lib == kUnknownLibrary ? header : QString())))
                out[lib + (lib == kUnknownLibrary ? header : QString())] = QStringLiteral("%1 includes <%2>").arg(name, header);
        }
    }
    return out;
}

// The sources of one folder (not those below it), relative to root.
QStringList sourcesOf(const QString &root, const QString &folder, const QStringList &patterns = {QStringLiteral("*.h"), QStringLiteral("*.cpp")})
{
    QStringList out;
    const QDir dir(QDir(root).filePath(folder));
    for (const QString &name : dir.entryList(patterns, QDir::Files, QDir::Name))
        out << (folder == QLatin1String(".") ? name : folder + QLatin1Char('/') + name);
    return out;
}

// The outside links of each library against its sources: a library links only outside libraries
// whose headers its sources include (or that the precompiled header it reuses needs), reuses a
// precompiled header only for what it includes, and links (itself or through the libraries it
// links) every outside library whose headers it includes. The links are those of kv_module and of
// every target_link_libraries call of the project's CMake files, the programs and their libraries
// (apps) among them; a library without sources links no outside library beyond what cmake/kv.cmake
// gives every one; a header of an outside library libraryOfHeader() does not know is named.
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
        QStringList files;                    // its sources, relative to root
        QStringList given;                    // outside links cmake/kv.cmake gives it unasked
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
                                                  : QStringLiteral("kv_pch_") + m.pch, {}, {}, {}, {}, {}};
        split(implicit.always + (m.gui ? implicit.gui : QStringList()) + list("LIBS") + list("DEPS"), headless.deps, headless.publicLinks);
        headless.links = headless.publicLinks;
        split(list("PRIVATE_LIBS"), headless.deps, headless.links);
        headless.files = sourcesOf(root, m.folder);
        headless.given = implicit.always + (m.gui ? implicit.gui : QStringList());
        Target window{m.folder + QStringLiteral("/ui"), QStringLiteral("kv_pch_ui"), {}, {}, {name}, {}, {}};
        split(implicit.windows + list("UI_DEPS") + list("UI_LIBS"), window.deps, window.publicLinks);
        window.links = window.publicLinks;
        window.files = sourcesOf(root, window.folder);
        window.given = implicit.windows;
        targets[name] = headless;
        targets[name + QStringLiteral("_ui")] = window;
    }
    // the programs and their libraries: their sources from add_library, add_executable or the
    // file(GLOB) they name, and kv_program(<name> <folder> <links>); their precompiled header
    for (const CmakeFile &file : cmakeFiles(cmake)) {
        const QDir here(QDir(root).filePath(file.folder));
        auto words = [](const QString &list) { return list.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts); };
        auto relative = [&](const QString &w) {
            QString path = w;
            path.replace(QStringLiteral("${CMAKE_CURRENT_SOURCE_DIR}/"), QString());
            return QDir(root).relativeFilePath(here.filePath(path));
        };
        std::map<QString, QStringList> globs;
        for (auto it = QRegularExpression(QStringLiteral(R"(\bfile\(GLOB\s+(\w+)\s+([^)]*)\))")).globalMatch(file.text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            QStringList files;
            for (const QString &w : words(m.captured(2)))
                if (w != QLatin1String("CONFIGURE_DEPENDS") && !w.contains(QLatin1Char('$')))
                    files << sourcesOf(root, QFileInfo(relative(w)).path(), {QFileInfo(w).fileName()});
            globs[m.captured(1)] = files;
        }
        for (auto it = QRegularExpression(QStringLiteral(R"(\blist\(REMOVE_ITEM\s+(\w+)\s+([^)]*)\))")).globalMatch(file.text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            for (const QString &w : words(m.captured(2)))
                globs[m.captured(1)].removeAll(relative(w));
        }
        for (auto it = QRegularExpression(QStringLiteral(R"(\badd_(?:library|executable)\((\w+)\s+([^)]*)\))")).globalMatch(file.text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (targets.count(m.captured(1)))
                continue;
            Target t{file.folder, QString(), {}, {}, {}, {}, {}};
            for (const QString &w : words(m.captured(2))) {
                if (const QRegularExpressionMatch v = QRegularExpression(QStringLiteral(R"(^\$\{(\w+)\}$)")).match(w); v.hasMatch())
                    t.files << globs[v.captured(1)];
                else if (w.endsWith(QLatin1String(".cpp")) || w.endsWith(QLatin1String(".h")))
                    t.files << relative(w);
            }
            if (t.files.isEmpty())
                continue; // a library made of what it links (the Firebird client), no source of the tree
            t.folder = QFileInfo(t.files.first()).path();
            targets[m.captured(1)] = t;
        }
        for (auto it = QRegularExpression(QStringLiteral(R"(\bkv_program\((\w+)\s+(\S+)\s*([^)]*)\))")).globalMatch(file.text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            Target t{QDir(root).relativeFilePath(here.filePath(m.captured(2))), QString(), {}, {}, {}, {}, {}};
            t.files = sourcesOf(root, t.folder);
            split(words(m.captured(3)), t.deps, t.links);
            targets[m.captured(1)] = t;
        }
        for (auto it = QRegularExpression(QStringLiteral(R"(\btarget_precompile_headers\((\w+)\s+REUSE_FROM\s+(\w+)\s*\))")).globalMatch(file.text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (targets.count(m.captured(1)))
                targets[m.captured(1)].pch = m.captured(2);
        }
    }
    for (const LinkCall &c : linkCalls(cmake)) {
        const auto t = targets.find(c.target);
        if (t == targets.end())
            continue;
        QStringList outside;
        split(c.publicItems, t->second.deps, outside);
        t->second.publicLinks << outside;
        t->second.links << outside;
        outside.clear();
        split(c.privateItems, t->second.deps, outside);
        t->second.links << outside;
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
    for (const auto &[name, t] : targets) {
        if (std::none_of(t.files.begin(), t.files.end(), [](const QString &f) { return f.endsWith(QLatin1String(".cpp")); })) {
            // no library of its own, only what it stands for: no outside library of its own either
            for (const QString &lib : t.links)
                if (!t.given.contains(lib))
                    found << QStringLiteral("%1 links %2, but %3 has no sources of its own").arg(name, lib, t.folder);
            continue;
        }
        const std::map<QString, QString> included = librariesIncluded(root, t.files);
        std::set<QString> uses;
        for (const auto &[lib, where] : included) {
            if (lib.startsWith(kUnknownLibrary))
                found << QStringLiteral("%1, a header whose library libraryOfHeader() does not know: map it").arg(where);
            else
                uses.insert(lib);
        }
        const std::set<QString> usesAll = withWhatTheyBring(uses);
        const QStringList hostLibs = implicit.pchHosts.count(t.pch) ? implicit.pchHosts.at(t.pch) : QStringList();
        if (!t.pch.isEmpty() && !implicit.pchHosts.count(t.pch))
            found << QStringLiteral("%1 reuses the precompiled header of %2, which cmake/kv.cmake does not make").arg(name, t.pch);
        for (const QString &lib : t.links)
            if (!uses.count(lib) && !hostLibs.contains(lib))
                found << QStringLiteral("%1 links %2, which no source of %3 includes").arg(name, lib, t.folder);
        std::set<QString> reached(t.links.begin(), t.links.end());
        for (const QString &d : t.deps)
            reached.merge(publicOf(d));
        reached = withWhatTheyBring(reached);
        // the header is for what a host links beyond the plain one's: what the sources include, or
        // what the libraries it links bring anyway (their flags are the header's)
        const QStringList plain = implicit.pchHosts.at(QStringLiteral("kv_pch_core"));
        QStringList purpose;
        for (const QString &lib : hostLibs)
            if (!plain.contains(lib))
                purpose << lib;
        if (!purpose.isEmpty() && std::none_of(purpose.begin(), purpose.end(), [&](const QString &l) {
                return usesAll.count(l) > 0 || (t.links.isEmpty() && reached.count(l) > 0);
            }))
            found << QStringLiteral("%1 reuses the precompiled header of %2 (%3), which no source of %4 includes")
                         .arg(name, t.pch, purpose.join(QStringLiteral(", ")), t.folder);
        for (const auto &[lib, where] : included)
            if (!lib.startsWith(kUnknownLibrary) && !reached.count(lib) && lib != QLatin1String("GTest::gtest"))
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
    const QString cmake = projectCmake(sourceRoot());
    ASSERT_TRUE(cmake.contains(QStringLiteral("#@folder apps\n"))) << "the programs' CMake file is read";
    const QStringList v = linkViolations(cmake);
    EXPECT_TRUE(v.isEmpty()) << v.join(QLatin1Char('\n')).toStdString();
}

TEST(Layering, LinksAgainstTheOrderAreFound)
{
    const QString tree = projectCmake(sourceRoot());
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
        // every keyword that links, and a link made outside kv_module
        {"a library in PRIVATE_LIBS", "PRIVATE_LIBS Poco::Net Poco::NetSSL", "PRIVATE_LIBS kv_lab_samples Poco::Net Poco::NetSSL", "kv_shell links kv_lab_samples"},
        {"a library in LIBS", "kv_module(connection        DEPS kv_foundation", "kv_module(connection        DEPS kv_foundation LIBS kv_lab_samples",
         "kv_connection links kv_lab_samples"},
        {"a library in UI_LIBS", "kv_module(shell/month       DEPS kv_database kv_database_dm",
         "kv_module(shell/month       DEPS kv_database kv_database_dm UI_LIBS kv_lab_samples_ui", "kv_shell_month_ui links kv_lab_samples_ui"},
        {"target_link_libraries after the module", "kv_module(connection        DEPS kv_foundation)",
         "kv_module(connection        DEPS kv_foundation)\ntarget_link_libraries(kv_connection PUBLIC kv_lab_samples)", "kv_connection links kv_lab_samples"},
        {"target_link_libraries in the programs' file", "target_link_libraries(kv_brevikon PUBLIC",
         "target_link_libraries(kv_connection_ui PRIVATE kv_lab_samples_ui)\ntarget_link_libraries(kv_brevikon PUBLIC",
         "kv_connection_ui links kv_lab_samples_ui"},
        {"a program's library links what it likes", "target_link_libraries(kv_brevikon PUBLIC kv_connection",
         "target_link_libraries(kv_brevikon PUBLIC kv_lab_samples_ui kv_connection", nullptr},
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
    const QString cmake = projectCmake(sourceRoot()), kvCmake = treeFile(QStringLiteral("cmake/kv.cmake"));
    ASSERT_FALSE(cmake.isEmpty() || kvCmake.isEmpty());
    const QStringList v = externalLinkViolations(cmake, kvCmake, sourceRoot());
    EXPECT_TRUE(v.isEmpty()) << v.join(QLatin1Char('\n')).toStdString();
}

TEST(Layering, OutsideLinksAgainstTheSourcesAreFound)
{
    const QString tree = projectCmake(sourceRoot()), kvCmake = treeFile(QStringLiteral("cmake/kv.cmake"));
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
        {"linked by target_link_libraries", "kv_module(connection        DEPS kv_foundation)",
         "kv_module(connection        DEPS kv_foundation)\ntarget_link_libraries(kv_connection PRIVATE Poco::Net)", "kv_connection links Poco::Net"},
        {"UI_LIBS of a folder without windows", "kv_module(connection        DEPS kv_foundation)",
         "kv_module(connection        DEPS kv_foundation UI_LIBS Poco::Net)", "kv_connection_ui links Poco::Net, but connection/ui has no sources"},
        {"a program's library linking what its sources do not include", "target_link_libraries(kv_brevikon PUBLIC kv_connection",
         "target_link_libraries(kv_brevikon PUBLIC ZLIB::ZLIB kv_connection", "kv_brevikon links ZLIB::ZLIB, which no source of apps/brevikon includes"},
        {"a program linking what its sources do not include", "kv_program(kvHTTPServer kvhttpserver kv_httpserver",
         "kv_program(kvHTTPServer kvhttpserver kv_httpserver PkgConfig::LIBZIP", "kvHTTPServer links PkgConfig::LIBZIP, which no source of apps/kvhttpserver includes"},
        {"the program's entries linking an outside library", "target_link_libraries(kv_korvanel_entries PUBLIC",
         "target_link_libraries(kv_korvanel_entries PUBLIC Poco::Util", "kv_korvanel_entries links Poco::Util"},
        {"a program without the library its sources include", "target_link_libraries(kv_brevikon PUBLIC kv_connection kv_foundation_ui kv_platform_fb)",
         "target_link_libraries(kv_brevikon PUBLIC kv_platform_core)", "which kv_brevikon does not link"},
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

// Each outside header belongs to a library the link check knows; a header of a library it does not
// know is named, so that a new library is mapped rather than passed over.
TEST(Layering, EveryOutsideHeaderHasItsLibrary)
{
    const struct {
        const char *header, *library;
    } cases[] = {
        {"QString", "Qt6::Core"}, {"QtWidgets/QWidget", "Qt6::Widgets"}, {"Poco/Net/HTTPServer.h", "Poco::Net"},
        {"openssl/ssl.h", "OpenSSL::SSL"}, {"openssl/evp.h", "OpenSSL::Crypto"}, {"ibase.h", "kv_fbclient"},
        {"firebird/Interface.h", "kv_fbclient"}, {"zip.h", "PkgConfig::LIBZIP"}, {"zlib.h", "ZLIB::ZLIB"},
        {"vector", ""}, {"stdio.h", ""}, {"sys/socket.h", ""}, {"netinet/ip_icmp.h", ""}, {"unistd.h", ""},
        {"curl/curl.h", "?"}, {"yaml-cpp/yaml.h", "?"}, {"sqlite3.h", "?"}, {"QuaZip", "?"}, {"toml", "?"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(libraryOfHeader(QLatin1String(c.header)), QLatin1String(c.library)) << c.header;

    kvtest::TempDir tmp;
    ASSERT_TRUE(QDir().mkpath(tmp.file(QStringLiteral("platform/net"))));
    QFile f(tmp.file(QStringLiteral("platform/net/a.cpp")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#include <curl/curl.h>\n#include <vector>\n");
    f.close();
    const QString v = externalLinkViolations(QStringLiteral("kv_module(platform/net DEPS kv_platform_core)\n"),
                                             treeFile(QStringLiteral("cmake/kv.cmake")), tmp.path())
                          .join(QLatin1Char('\n'));
    EXPECT_TRUE(v.contains(QStringLiteral("platform/net/a.cpp includes <curl/curl.h>, a header whose library libraryOfHeader() does not know")))
        << v.toStdString();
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
