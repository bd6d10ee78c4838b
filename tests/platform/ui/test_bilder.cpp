// Pictures given by caption: tab pages, and glyph buttons that name their kind in caption or hint.
#include "platform/ui/kv_bilder.h"

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

TEST(Bilder, TabPagesAndGlyphButtonsShowThePictureTheirCaptionNames)
{
    QWidget window;
    auto *tabs = new QTabWidget(&window);
    tabs->addTab(new QWidget, QStringLiteral("&Einstellungen"));
    tabs->addTab(new QWidget, QStringLiteral("&Proben"));
    tabs->addTab(new QWidget, QStringLiteral("Sonstiges"));
    auto *back = new QToolButton(&window);
    back->setText(QStringLiteral("zurück"));
    auto *choose = new QToolButton(&window);
    choose->setText(QStringLiteral("..."));
    choose->setToolTip(QStringLiteral("Lieferant suchen"));
    auto *first = new QToolButton(&window);
    first->setText(QStringLiteral("|<"));
    // a caption that draws its own arrow gets no second one
    auto *wizardBack = new QPushButton(QStringLiteral("< &Zurück"), &window);
    auto *save = new QPushButton(QStringLiteral("&Speichern"), &window);
    auto *lay = new QVBoxLayout(&window);
    for (QWidget *w : std::initializer_list<QWidget *>{tabs, back, choose, first, wizardBack, save})
        lay->addWidget(w);
    window.show();
    QApplication::processEvents();

    EXPECT_EQ(tabs->tabIcon(0).name(), kvui::Bild(kvui::TkvBild::Einstellungen).name());
    EXPECT_EQ(tabs->tabIcon(1).name(), kvui::Bild(kvui::TkvBild::Probe).name());
    EXPECT_TRUE(tabs->tabIcon(2).isNull()) << "a caption naming no kind gets none";
    EXPECT_EQ(back->icon().name(), kvui::Bild(kvui::TkvBild::Zurueck).name());
    EXPECT_EQ(back->toolTip(), QStringLiteral("zurück"));
    EXPECT_EQ(choose->icon().name(), kvui::Bild(kvui::TkvBild::Suchen).name());
    EXPECT_EQ(choose->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(first->icon().name(), kvui::Bild(kvui::TkvBild::Erster).name());
    EXPECT_EQ(first->toolButtonStyle(), Qt::ToolButtonIconOnly) << "signs only: the picture says it";
    EXPECT_TRUE(wizardBack->icon().isNull());
    EXPECT_FALSE(save->icon().isNull());
    EXPECT_TRUE(kvui::ActionsWithoutBild(&window).isEmpty()) << kvui::ActionsWithoutBild(&window).join('\n').toStdString();
}

// A menu button captioned only after its tool bar measured it, and captioned anew when the
// laboratory works by tours or by analyser files: its picture and hint follow the caption; a
// picture the window chose itself stays.
TEST(Bilder, AGlyphButtonsPictureFollowsItsCaption)
{
    QWidget window;
    auto *bar = new QToolBar(&window);
    auto *samples = new QToolButton;
    samples->ensurePolished();
    bar->addWidget(samples);
    auto *own = new QToolButton;
    own->setIcon(kvui::Bild(kvui::TkvBild::Info));
    bar->addWidget(own);
    (new QVBoxLayout(&window))->addWidget(bar);
    samples->setText(QStringLiteral("Tour"));
    own->setText(QStringLiteral("Tour"));
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(samples->icon().name(), kvui::Bild(kvui::TkvBild::Tour).name());
    EXPECT_EQ(samples->toolTip(), QStringLiteral("Tour"));

    samples->setText(QStringLiteral("Labordatei"));
    own->setText(QStringLiteral("Labordatei"));
    QApplication::processEvents();
    EXPECT_EQ(samples->icon().name(), kvui::Bild(kvui::TkvBild::Probe).name());
    EXPECT_EQ(samples->toolTip(), QStringLiteral("Labordatei"));
    EXPECT_EQ(own->icon().name(), kvui::Bild(kvui::TkvBild::Info).name());
    EXPECT_TRUE(kvui::ActionsWithoutBild(&window).isEmpty()) << kvui::ActionsWithoutBild(&window).join('\n').toStdString();
}

} // namespace
