/*
 * Checks the window helpers in hvs_tools against real widgets: keeping a window's place in an ini
 * file, switching controls together with their labels, and running a dialog modally. The position
 * tests share a fixture whose ini file lies in a temporary directory, so each starts without
 * stored positions. They save from one widget and restore into a second, or write the stored
 * values by hand. The other tests build their own widgets and need no fixture.
 */
#include "foundation/Hvs_ini.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "support/kv_test.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class WindowPositionTest : public ::testing::Test {
protected:
    kvtest::TempDir dir;
    ThvsIniFile ini{dir.file("Korvanel.ini")};
};

TEST_F(WindowPositionTest, NormalWindowRoundTrip)
{
    QWidget form;
    form.move(30, 40);
    form.resize(320, 200);
    // The section is the given name plus "_Position", which is why the checks below read "Auswahl
    // Tour_1_Position".
    hvs_tools::SaveFormPosition(&form, "Auswahl Tour_1", &ini);
    EXPECT_EQ(ini.ReadInteger("Auswahl Tour_1_Position", "Left", -1), 30);
    EXPECT_EQ(ini.ReadInteger("Auswahl Tour_1_Position", "Width", -1), 320);

    QWidget next;
    ASSERT_TRUE(hvs_tools::RestoreFormPosition(&next, "Auswahl Tour_1", &ini));
    EXPECT_EQ(next.pos(), QPoint(30, 40));
    EXPECT_EQ(next.size(), QSize(320, 200));
    // Nothing was saved under this name, so restoring must report false.
    EXPECT_FALSE(hvs_tools::RestoreFormPosition(&next, "nie", &ini));
}

TEST_F(WindowPositionTest, ClassNameWhenNoNameAndTheScreenFit)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ini.WriteInteger("QWidget_Position", "Top", screen.top() + 10);
    // The stored window cannot fit: on a screen 1920 wide starting at 0 it has left 1870 and width
    // 2420. The width is cut to 1920, and then only left 0 fits.
    ini.WriteInteger("QWidget_Position", "Left", screen.left() + screen.width() - 50);
    ini.WriteInteger("QWidget_Position", "Height", 100);
    ini.WriteInteger("QWidget_Position", "Width", screen.width() + 500);
    QWidget form;
    // With an empty name the widget's class name takes its place, hence the section
    // "QWidget_Position" above.
    ASSERT_TRUE(hvs_tools::RestoreFormPosition(&form, QString(), &ini));
    EXPECT_EQ(form.x(), screen.left());
    EXPECT_EQ(form.width(), screen.width());
    EXPECT_EQ(form.y(), screen.top() + 10);
}

TEST_F(WindowPositionTest, MaximisedWindow)
{
    QWidget form;
    form.resize(200, 100);
    form.showMaximized();
    hvs_tools::SaveFormPosition(&form, "Haupt", &ini);
    QStringList idents;
    ini.ReadSection("Haupt_Position", idents);
    // A maximised window stores this one entry and no geometry.
    EXPECT_EQ(idents, QStringList{"Maximum"});
    QWidget next;
    ASSERT_TRUE(hvs_tools::RestoreFormPosition(&next, "Haupt", &ini));
    EXPECT_TRUE(next.windowState() & Qt::WindowMaximized);
}

TEST(EnableControls, TreeWithLabels)
{
    QWidget form;
    auto *panel = new QWidget(&form);
    auto *edit = new QLineEdit(panel);
    auto *label = new QLabel("&Name", panel);
    label->setBuddy(edit);
    auto *inner = new QWidget(panel);
    auto *deep = new QLineEdit(inner);
    auto *deepLabel = new QLabel("&Ort", inner);
    deepLabel->setBuddy(deep);
    auto *outside = new QLineEdit(&form);
    auto *panelLabel = new QLabel("&Panel", &form);
    // This label lies outside the panel, yet it is switched with it because the panel is its
    // buddy.
    panelLabel->setBuddy(panel);

    hvs_tools::EnableControlTree(panel, false);
    for (QWidget *w : std::initializer_list<QWidget *>{panel, edit, label, inner, deep, deepLabel, panelLabel})
        EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
    EXPECT_TRUE(outside->isEnabled());

    // The list may hold a null entry, which is passed over.
    hvs_tools::EnableControlTrees({panel, nullptr}, true);
    EXPECT_TRUE(deep->isEnabled());
    EXPECT_TRUE(deepLabel->isEnabled());

    hvs_tools::EnableWithLabel(edit, false);
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_FALSE(label->isEnabled());
    EXPECT_TRUE(deepLabel->isEnabled());
    EXPECT_TRUE(inner->isEnabled());
}

class OkDialog : public QDialog {
public:
    explicit OkDialog(QWidget *parent) : QDialog(parent)
    {
        ++alive;
        // The zero timer fires once the modal event loop runs, so the dialog accepts itself
        // without a user.
        QTimer::singleShot(0, this, &QDialog::accept);
    }
    ~OkDialog() override { --alive; }
    static inline int alive = 0;
};

TEST(ShowFormModal, ResultAndFreed)
{
    EXPECT_EQ(hvs_tools::ShowFormModal<OkDialog>(), QDialog::Accepted);
    EXPECT_EQ(OkDialog::alive, 0);
}

} // namespace
