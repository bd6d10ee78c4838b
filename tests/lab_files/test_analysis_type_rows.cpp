// The analysis-type table refuses a bad row where it is compiled: a scratch copy of its header
// with one more row is compiled as the program compiles it. A type marked by a kind that every
// file carries (barcode, dates, sample number, part switch) would take over every file.
#include "database/product/kvAnalysisTypes.h"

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

TEST(AnalysisTypeRows, AKeyKindMarkingAFilesStructureDoesNotCompile)
{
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
        {"a freezing-point type of its own", 8, true},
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
        scratch.insert(end, QStringLiteral("\n    {5, 9, \"GP-Datei\", %1, \"GP\", \"GP-Dateien\", 6, \"GP\", \"Import/GP\"},")
                                .arg(c.keyKind)
                                .toUtf8());
        write(root + QStringLiteral("/database/product/kvAnalysisTypes.h"), scratch);
        // the row is in the table the program reads
        write(root + QStringLiteral("/row.cpp"),
              QStringLiteral("#include \"database/product/kvAnalysisTypes.h\"\n"
                             "#include <iterator>\n"
                             "static_assert(std::size(kvAnalysisTypes::kTypes) == %1);\n"
                             "static_assert(kvAnalysisTypes::OfType(5)->KeyKind == %2);\n")
                  .arg(std::size(kvAnalysisTypes::kTypes) + 1)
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
