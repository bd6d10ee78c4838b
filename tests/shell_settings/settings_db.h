#pragma once
// The settings dialog on a product database: a fresh seeded copy per test, opened through the
// central data module as the program does, a settings file of its own, recorded message boxes and
// a logged-in user.
#include "database/data/kvMessages.h"
#include "database/dm/dm_DB.h"
#include "database/product/kvSchema.h"
#include "database/product/kvTools.h"
#include "database/product_db.h"
#include "foundation/Hvs_ini.h"
#include "platform/core/kv_services.h"

#include <QImage>
#include <QStyle>
#include <QTableView>
#include <QWidget>
#include <memory>

namespace kvtest {

struct Boxes {
    QStringList shown; // "I: text", "E: text", "Q: text"
    bool answer = true;
    Boxes()
    {
        auto &p = kvMessages::Presenter();
        p.Info = [this](const QString &t) { shown << QStringLiteral("I: ") + t; };
        p.Error = [this](const QString &t) { shown << QStringLiteral("E: ") + t; };
        p.YesNo = [this](const QString &t) {
            shown << QStringLiteral("Q: ") + t;
            return answer;
        };
        // the error box of event handlers and the exception boundary
        kv::Services().ShowError = [this](const QString &t) { shown << QStringLiteral("E: ") + t; };
    }
    ~Boxes()
    {
        kvMessages::Presenter() = {};
        kv::Services().ShowError = nullptr;
    }
    bool has(const QString &line) const { return shown.contains(line); }
};

class SettingsTest : public ::testing::TestWithParam<FbMode> {
protected:
    void SetUp() override
    {
        if (GetParam() == FbMode::Server) {
            KV_REQUIRE_SERVER_OR_SKIP();
        }
        static int counter = 0;
        fb_ = std::make_unique<FbDatabase>(GetParam());
        const QString path = freshProductDatabase(*fb_, QStringLiteral("settings%1").arg(++counter));
        kvTools::SetSettings(&ini_);
        // folders not set would read as the documents folder, which a test machine may lack
        for (int kind : {0, 1, 2, 3, 4, 5, 10, 17})
            kvTools::SetVerzeichnis(1, kind, QString());
        login(QStringLiteral("ADM"));
        dm_ = std::make_unique<TdmDB>();
        dm_->db.ConfigFile().SetOptions(cfoNotConfigFile);
        fb_->configure(dm_->db, path);
        dm_->SetSchemaFiller(kvSchema::Fill);
        dm_->ProgramDate = kProductDate;
        ASSERT_TRUE(dm_->DataModuleCreate()) << dm_->Messages.join('\n').toStdString();
        other_ = std::make_unique<ProductDb>(*fb_, path);
        other_->db.open();
    }
    void TearDown() override
    {
        other_.reset();
        dm_.reset();
        kvTools::SetSettings(nullptr);
        fb_.reset();
    }
    void login(const QString &signum) { ini_.WriteString("Nutzer", "Signum", signum); }
    // A user of the rights level (1 to 3), logged in.
    void loginLevel(int level)
    {
        exec(QStringLiteral("insert into KV_NUTZER(ID,SIGNUM,NAME,RECHTE,JOB) values(%1,'LV%2','Stufe %2',%2,0)")
                 .arg(level + 100)
                 .arg(level));
        login(QStringLiteral("LV%1").arg(level));
    }
    // Statements of another connection (what the dialog's transactions must see or not).
    void exec(const QString &sql) { other_->exec(sql); }
    QVariant scalar(const QString &sql) { return other_->scalar(sql); }
    int count(const QString &sql) { return scalar(sql).toInt(); }
    // The first column of a select committed at once (a row made by a procedure).
    int make(const QString &sql)
    {
        kv::fb::Transaction t(other_->db, "test", "t");
        kv::fb::Statement q(other_->db, t, sql);
        const int id = q.scalar().toInt();
        q.close();
        t.commit();
        return id;
    }

    TempDir home_;
    ThvsIniFile ini_{home_.file(QStringLiteral("Korvanel.ini"))};
    Boxes boxes_;
    std::unique_ptr<FbDatabase> fb_;
    std::unique_ptr<TdmDB> dm_;
    std::unique_ptr<ProductDb> other_;
};

// Keeps the picture of a window when KV_UI_SHOTS names a folder.
inline void KeepPicture(QWidget *w, const QString &name)
{
    const QImage img = w->grab().toImage();
    EXPECT_FALSE(img.isNull());
    if (const QString dir = qEnvironmentVariable("KV_UI_SHOTS"); !dir.isEmpty())
        img.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// A picture's name from a table case's name: its letters and digits, the rest as '_'.
inline QString PictureName(const char *prefix, const char *caseName)
{
    QString name = QString::fromUtf8(caseName);
    for (QChar &c : name)
        if (!c.isLetterOrNumber() || c.unicode() > 127)
            c = QLatin1Char('_');
    return QString::fromLatin1(prefix) + QLatin1Char('_') + name;
}

// "<text> <width>/<room>" when the view's cell cuts its text: the column's width, less the margin
// the style keeps either side of a cell's text, is narrower than the text; else "".
inline QString CutCell(const QTableView *view, const QModelIndex &at)
{
    const QString text = at.data(Qt::DisplayRole).toString();
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const int room = view->columnWidth(at.column()) - 2 * margin;
    const int width = view->fontMetrics().horizontalAdvance(text);
    return width <= room ? QString() : QStringLiteral("%1 %2/%3").arg(text).arg(width).arg(room);
}

} // namespace kvtest
