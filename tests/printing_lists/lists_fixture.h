#pragma once
// A list module on a product database (embedded or server) with the user ADM logged in, its
// folders (PDF, David with both job templates, fax staging under its own data folder) in a
// temporary folder, and the outputs recorded: the printer writes PDF files, the preview and the
// editor count their calls and render, the printer dialog answers as told.
#include "database_dm/dm_test.h"
#include "platform/data/kv_memdata.h"
#include "printing/hvsPrint.h"
#include "printing/hvsPrintStd.h"
#include "printing/lists/dm_Liste.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace liststest {

using namespace kvtest;

inline QByteArray readAll(const QString &file)
{
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

inline void writeFile(const QString &file, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(file).path());
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

// The text pdftotext reads from a PDF file (pages joined).
inline QString pdfText(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), file, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

inline QStringList filesOf(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}

// A layout with one text per page.
inline void textLayout(ThvsPrint &p, const QStringList &pages, bool landscape = false)
{
    p.ClearItems();
    p.Page.Orientation = landscape ? poLandscape : poPortrait;
    for (int i = 0; i < pages.size(); ++i) {
        if (i > 0)
            p.Page.Content.Add(std::make_unique<ThvsPrintBreak>(&p.Page.Content));
        auto *t = static_cast<ThvsPrintText *>(p.Page.Content.Add(std::make_unique<ThvsPrintText>(&p.Page.Content)));
        t->Text = pages[i];
        t->Width = 10;
        t->Height = 1;
    }
}

class ListsTest : public FbTest {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(FbTest);
        dataHome_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", tmp_.file(QStringLiteral("xdg")).toUtf8());
        QDir().mkpath(pdfDir());
        QDir().mkpath(davidDir());
        settings_.ini.WriteString(QStringLiteral("Nutzer"), QStringLiteral("Signum"), QStringLiteral("ADM"));
        kvTools::SetVerzeichnis(1, 10, pdfDir());
        kvTools::SetVerzeichnis(1, 11, davidDir());
        kvTools::SetVerzeichnis(1, 12, QString());
        writeFile(davidDir() + QStringLiteral("/david_mail.txt"), "To: [mail]\r\nAttach: [david]\\pdf\\[liste].pdf\r\n");
        writeFile(davidDir() + QStringLiteral("/david_fax.txt"), "Fax: [fax]\r\nPage: [seite]\r\nImage: [david]\\pdf\\[liste]_page[seite].pcx\r\n");
        path_ = freshProductDatabase(fb(), QStringLiteral("korvanel"));
        dm_ = std::make_unique<DmDB>(fb(), path_);
        ASSERT_TRUE((*dm_)->DataModuleCreate()) << boxes_.shown.join('\n').toStdString();
        // the standard lists and program-list defaults
        ASSERT_TRUE(kvInitialData::RunReorganisation(dm().db, 0).ok());
        boxes_.shown.clear();
        auto &h = dm_Liste::Hooks();
        h.PreparePrinter = [this](QPrinter &p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(tmp_.file(QStringLiteral("printer_%1.pdf").arg(++printed_)));
        };
        h.Preview = [this](ThvsPrint &p, QPrinter &) {
            ++previews_;
            p.RenderDocument();
        };
        h.Editor = [this](ThvsPrint &) {
            ++editors_;
            return true;
        };
        h.PrinterDialog = [this](QPrinter &) {
            ++dialogs_;
            return dialogAnswer_;
        };
    }
    void TearDown() override
    {
        dm_Liste::FreeListeModule();
        dm_Liste::Hooks() = {};
        dm_.reset();
        qputenv("XDG_DATA_HOME", dataHome_);
        FbTest::TearDown();
    }
    TdmDB &dm() { return *dm_->dm; }
    // PDF files the printer really wrote (a printer is also prepared for dialog and preview).
    int printedFiles() const { return int(QDir(tmp_.path()).entryList({QStringLiteral("printer_*.pdf")}, QDir::Files).size()); }
    TdmListe &module() { return *dm_Liste::GetListeModule(); }
    QString pdfDir() const { return tmp_.file(QStringLiteral("pdf")); }
    QString davidDir() const { return tmp_.file(QStringLiteral("david")); }
    QString hoch() const { return kvTools::FaxVerzeichnis(false); }
    QString quer() const { return kvTools::FaxVerzeichnis(true); }
    void exec(const QString &sql)
    {
        kv::fb::Transaction t(dm().db, "test", "t");
        kv::fb::Statement q(dm().db, t, sql);
        q.execute();
        t.commit();
    }
    QVariant scalar(const QString &sql)
    {
        kv::fb::Transaction t(dm().db, "test", "t");
        kv::fb::Statement q(dm().db, t, sql);
        return q.scalar();
    }
    // Stores a layout as the list's REPORT.
    void storeLayout(int liste, ThvsPrint &p, bool paper = false)
    {
        kv::fb::Transaction t(dm().db, "test", "t");
        kv::fb::Statement q(dm().db, t, QStringLiteral("update KV_LISTE set REPORT=:R where ID=:ID"));
        q.param(QStringLiteral("R")).setBytes(paper ? p.SavePaperToStream() : p.SaveToStream());
        q.param(QStringLiteral("ID")).setInteger(liste);
        q.execute();
        t.commit();
    }

    TempDir tmp_;
    OwnSettings settings_;
    RecordedBoxes boxes_;
    QString path_;
    QByteArray dataHome_;
    std::unique_ptr<DmDB> dm_;
    int printed_ = 0, previews_ = 0, editors_ = 0, dialogs_ = 0;
    bool dialogAnswer_ = true;
};

} // namespace liststest
