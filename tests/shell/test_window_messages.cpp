// The main window's messages on small test windows registered as entry routines.
#include "foundation/ui/HvsForm.h"
#include "foundation/kvWindowMessages.h"
#include "shell/ui/kvMainMessages.h"
#include "shell_env.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace kvWindowMessages;

// Windows named like the ones WM_FORM_OFFEN asks about, counting "data changed".
class TfmInfoLieferant : public THvsForm {
    Q_OBJECT
public:
    using THvsForm::THvsForm;
    int refreshed = 0;
};
class TfmErfLieferant : public THvsForm {
    Q_OBJECT
public:
    using THvsForm::THvsForm;
    int refreshed = 0;
};

namespace {

// One recorded call of a registered entry, holding both parameters as they arrived so that they
// can be compared with the ones sent.
struct Call {
    TEntry entry;
    qintptr w, l;
};

// Registration is process-wide, so it is cleared before and after each test and no entry outlives
// the fixture that its lambda points to.
class WindowMessages : public ::testing::Test {
protected:
    void SetUp() override
    {
        UnregisterAll();
        main = std::make_unique<THvsForm>();
        // The mode goes in as a callback and not as a value, so a test can flip tourModus between
        // two sends and see the change.
        kvMainMessages::Install(main.get(), [this] { return tourModus; });
    }
    void TearDown() override { UnregisterAll(); }
    // Registers an entry that logs its call and answers with result. The lambda keeps this, so
    // calls must only be read while the fixture lives.
    void record(TEntry e, qintptr result = 0)
    {
        Register(e, [this, e, result](qintptr w, qintptr l) {
            calls.push_back({e, w, l});
            return result;
        });
    }
    // A template because refreshed is declared separately in each window class and THvsForm is not
    // shown to share it. The handler also checks that both parameters arrive as 0.
    template <class T>
    static void counting(T *form)
    {
        form->Messages.On(WM_AKTUALISIEREN, [form](kvui::TMessage &m) {
            EXPECT_EQ(m.WParam, 0);
            EXPECT_EQ(m.LParam, 0);
            ++form->refreshed;
        });
    }
    std::unique_ptr<THvsForm> main;
    std::vector<Call> calls;
    bool tourModus = true;
};

TEST_F(WindowMessages, EachMessageOpensItsRegisteredWindowWithItsParameters)
{
    const struct {
        int msg;
        qintptr w, l;
        TEntry entry;
    } cases[] = {
        {WM_ERF_STAMMDATEN, 0, 7, TEntry::ErfMolkerei},      {WM_ERF_STAMMDATEN, 1, 0, TEntry::ErfLieferant},
        {WM_ERF_STAMMDATEN, 0x102, 9, TEntry::ErfIEmpf},     {WM_INFO_LIEFERANT, 5, 45000, TEntry::InfoLieferant},
        {WM_AUSW_TOUR, 3, 11, TEntry::AuswTour},             {WM_AUSW_LABBATCH, 2, 0, TEntry::AuswLabBatch},
        {WM_LABORWERTE, 17, 2, TEntry::Laborwerte},          {WM_BEW_STATUS, 4, 46000, TEntry::BewStatus},
        {WM_LST_EINZELDRUCK, 8, 3, TEntry::LstEinzeldruck},  {WM_TOUR_BEARB, 12, 1, TEntry::TourBearb},
        {WM_FREIGABEPROBEN, 6, 0, TEntry::Freigabeproben},   {WM_BRIEFE_ERSTELLEN, 0, 0, TEntry::BriefeErstellen},
        {WM_LST_SAMMELDRUCK, 4, 0, TEntry::LstSammeldruck},  {WM_INFO_TOUR, 21, 3, TEntry::InfoTour},
        {WM_INFO_LABBATCH, 22, 4, TEntry::InfoLabBatch},     {WM_FIND_BARCODE, 123456, 2, TEntry::FindBarcode},
        {WM_ERF_UERGEBNIS_GR, 30, 7, TEntry::ErfUErgebnisGr},
    };
    for (const auto &c : cases) {
        // Entries and log are emptied for each row, so the first post proves that a message
        // without a registered target is dropped quietly and does not reach the previous row's
        // entry.
        UnregisterAll();
        calls.clear();
        kvui::PostMessage(main.get(), c.msg, c.w, c.l);
        QApplication::processEvents();
        EXPECT_TRUE(calls.empty()) << "unregistered target of " << c.msg << " does nothing";

        // The answer 42 differs from the default 0, so the last check of the loop can tell a
        // passed-on result from no answer.
        record(c.entry, 42);
        kvui::PostMessage(main.get(), c.msg, c.w, c.l);
        EXPECT_TRUE(calls.empty()) << "a posted message waits for the event loop";
        QApplication::processEvents();
        // ASSERT and not EXPECT, because the next lines index calls[0], which must exist.
        ASSERT_EQ(calls.size(), 1u) << c.msg;
        EXPECT_EQ(calls[0].entry, c.entry);
        EXPECT_EQ(calls[0].w, c.w);
        EXPECT_EQ(calls[0].l, c.l);
        EXPECT_EQ(kvui::SendMessage(main.get(), c.msg, c.w, c.l), 42) << "the sender gets the window's answer";
    }
}

TEST_F(WindowMessages, SampleTakeOverGetsTheWorkingModeOfTheDatabase)
{
    record(TEntry::ProbenUebernehmen);
    kvui::SendMessage(main.get(), WM_PROBEN_UEBERNEHMEN);
    // The handler asks for the mode at each send: the first call carries w 1, the second w 0.
    tourModus = false;
    kvui::SendMessage(main.get(), WM_PROBEN_UEBERNEHMEN);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].w, 1);
    EXPECT_EQ(calls[1].w, 0);
    // Kind 3 belongs to no entry, so the sender gets 0.
    EXPECT_EQ(kvui::SendMessage(main.get(), WM_ERF_STAMMDATEN, 3, 0), 0) << "unknown kind";
}

TEST_F(WindowMessages, FormOffenAnswersForVisibleWindowsOfTheAskedClass)
{
    TfmInfoLieferant info;
    TfmErfLieferant erf;
    const auto ask = [this](qintptr w, qintptr l) { return kvui::SendMessage(main.get(), WM_FORM_OFFEN, w, l); };
    EXPECT_EQ(ask(1, 1), 0);
    // The object exists, but only visibility counts; after show() the same question yields 1, and
    // after hide() 0 again.
    EXPECT_EQ(ask(3, 0), 0) << "created, not shown";
    info.show();
    erf.show();
    EXPECT_EQ(ask(1, 1), 1);
    EXPECT_EQ(ask(1, 0), 0) << "supplier information only with lParam 1";
    EXPECT_EQ(ask(3, 0), 1);
    EXPECT_EQ(ask(2, 0), 0);
    EXPECT_EQ(ask(4, 0), 0);
    EXPECT_EQ(ask(9, 1), 0);
    erf.hide();
    EXPECT_EQ(ask(3, 0), 0);
}

TEST_F(WindowMessages, DataChangedReachesEveryVisibleWindowButTheMainWindow)
{
    // The main window is visible as well, so a forwarding that included it could go round again
    // and push the count beyond 1.
    main->show();
    TfmInfoLieferant shown;
    TfmErfLieferant hidden;
    counting(&shown);
    counting(&hidden);
    shown.show();
    // a visible window that posts it receives it back
    kvui::PostMessage(main.get(), WM_AKTUALISIEREN, 0, 0);
    QApplication::processEvents();
    // The second round delivers what was posted while the first was being handled; the count must
    // still be exactly 1.
    QApplication::processEvents();
    EXPECT_EQ(shown.refreshed, 1);
    EXPECT_EQ(hidden.refreshed, 0) << "hidden windows are left out";
    main->hide();
}

} // namespace

#include "test_window_messages.moc"
