// The analysis-type table refuses a bad row where it is compiled: a scratch copy of its header
// with one more row is compiled as the program compiles it. A type marked by a kind that every
// file carries (barcode, dates, sample number, part switch) would take over every file.
#include "database/product/kvAnalysisTypes.h"
#include "database/product/kvTools.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iterator>

namespace {

void write(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << file.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The scratch row's numbers, each the first one no row and no other user takes, so that the
// table's next real row does not make the scratch row refused.
struct FreeRow {
    int type = 0, code = 0, keyKind = 0, folderKind = 0;
};

FreeRow freeRow()
{
    namespace at = kvAnalysisTypes;
    FreeRow r;
    auto keyKindTaken = [](int kind) {
        for (const at::TAnalysisType &t : at::All())
            if (t.KeyKind == kind)
                return true;
        for (int structure : at::kStructureKinds)
            if (structure == kind)
                return true;
        return false;
    };
    for (r.type = 1; at::OfType(r.type); ++r.type) {
    }
    // the import's own result codes
    for (r.code = 3; at::OfRefusedCode(r.code) || r.code == 7 || r.code == at::kUnknownCode; ++r.code) {
    }
    for (r.keyKind = 1; keyKindTaken(r.keyKind); ++r.keyKind) {
    }
    for (r.folderKind = 0; !kvTools::VerzeichnisKey(r.folderKind).Key.isEmpty(); ++r.folderKind) {
    }
    return r;
}

TEST(AnalysisTypeRows, AKeyKindMarkingAFilesStructureDoesNotCompile)
{
    const FreeRow free = freeRow();
    QFile header(QStringLiteral(KV_SOURCE_DIR "/database/product/kvAnalysisTypes.h"));
    ASSERT_TRUE(header.open(QIODevice::ReadOnly));
    const QByteArray text = header.readAll();
    const qsizetype table = text.indexOf("kTypes[] = {");
    ASSERT_GE(table, 0);
    const qsizetype end = text.indexOf("\n};", table);
    ASSERT_GT(end, table);
    const struct {
        const char *what;
        int keyKind;
        bool compiles;
    } cases[] = {
        {"a type with a key kind of its own", free.keyKind, true},
        {"the barcode", 22, false},
        {"the sampling date", 24, false},
        {"the examination date", 25, false},
        {"the sample number of the run", 27, false},
        {"the part switch", 28, false},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString root = dir.filePath(QString::number(c.keyKind));
        ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/database/product")));
        QByteArray scratch = text;
        scratch.insert(end, QStringLiteral("\n    {%1, %2, \"Zeilenprobe-Datei\", %3, \"Zeilenprobe\", \"Zeilenprobe-Dateien\", %4, "
                                           "\"Zeilenprobe\", \"Import/Zeilenprobe\"},")
                                .arg(free.type)
                                .arg(free.code)
                                .arg(c.keyKind)
                                .arg(free.folderKind)
                                .toUtf8());
        write(root + QStringLiteral("/database/product/kvAnalysisTypes.h"), scratch);
        // the row is in the table the program reads
        write(root + QStringLiteral("/row.cpp"),
              QStringLiteral("#include \"database/product/kvAnalysisTypes.h\"\n"
                             "#include <iterator>\n"
                             "static_assert(std::size(kvAnalysisTypes::kTypes) == %1);\n"
                             "static_assert(kvAnalysisTypes::OfType(%2)->KeyKind == %3);\n")
                  .arg(std::size(kvAnalysisTypes::kTypes) + 1)
                  .arg(free.type)
                  .arg(c.keyKind)
                  .toUtf8());
        QProcess cc;
        cc.setWorkingDirectory(root);
        cc.start(QStringLiteral(KV_CXX_COMPILER),
                 {QStringLiteral("-std=c++20"), QStringLiteral("-fsyntax-only"), QStringLiteral("-I"), root, QStringLiteral("row.cpp")});
        ASSERT_TRUE(cc.waitForStarted(-1)) << cc.errorString().toStdString();
        ASSERT_TRUE(cc.waitForFinished(-1));
        const QByteArray said = cc.readAllStandardError();
        EXPECT_EQ(cc.exitStatus() == QProcess::NormalExit && cc.exitCode() == 0, c.compiles) << said.toStdString();
        // refused by the table's own check, not by some other fault of the copy
        if (!c.compiles) {
            EXPECT_TRUE(said.contains("a key kind marks a file's structure")) << said.toStdString();
        }
    }
}

} // namespace
