/*
 * Checks the list that keeps HTTP sessions by their identifier and drops those left unused. Add
 * builds an object of the class the list was made with, and Find returns it and sets its idle
 * count back to 0. Tick adds one to the idle counts and removes the sessions whose count then
 * exceeds the given limit. The last test covers the random identifiers and the short label that
 * stands for them in messages.
 */
#include "httpserver/hvs_HTTPTools.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// The extra field lets a test tell an untouched session object from one that was replaced.
class TLoginSession : public ThvsHTTPSession {
public:
    QString User;
};

class SessionsTest : public ::testing::Test {
protected:
    ThvsHTTPSessions sessions{ThvsHTTPSessions::ClassOf<TLoginSession>()};
};

TEST_F(SessionsTest, AddCreatesTheSessionClassWithIdAndZeroIdle)
{
    ThvsHTTPSession *s = sessions.Add("abc");
    // The list returns the base type, so only a dynamic_cast can show that the object really has
    // the class passed to ClassOf.
    ASSERT_NE(dynamic_cast<TLoginSession *>(s), nullptr);
    EXPECT_EQ(s->SessionID, "abc");
    EXPECT_EQ(s->IdleCount, 0);
    EXPECT_EQ(sessions.Count(), 1);
    EXPECT_EQ(sessions.Items(0), s);
}

TEST_F(SessionsTest, SecondAddOfAnIdRaisesAndKeepsTheFirst)
{
    auto *first = static_cast<TLoginSession *>(sessions.Add("abc"));
    first->User = "mueller";
    // Raises the idle count to 1, so that the 0 expected at the end can only come from the failed
    // Add.
    sessions.Tick(600);
    try {
        sessions.Add("abc");
        FAIL() << "no EListError";
    } catch (const EListError &e) {
        // The identifier is a credential: the message names it only by its log label.
        EXPECT_EQ(e.message(), QStringLiteral("Es ist schon eine Session für %1 vorhanden")
                                   .arg(hvs_HTTPTools::SessionLogLabel("abc")));
        EXPECT_FALSE(e.message().contains("abc"));
    }
    ASSERT_EQ(sessions.Count(), 1);
    EXPECT_EQ(static_cast<TLoginSession *>(sessions.Items(0))->User, "mueller");
    EXPECT_EQ(sessions.Items(0)->IdleCount, 0) << "the failed add looked the session up";
}

TEST_F(SessionsTest, AnEmptyIdIsRefused)
{
    EXPECT_THROW(sessions.Add(""), EListError);
    EXPECT_EQ(sessions.Count(), 0);
    EXPECT_EQ(sessions.Find(""), nullptr);
}

// Many sessions, removed and expired in a mixed order: every look-up still finds exactly its own.
TEST_F(SessionsTest, LookUpsStayRightThroughRemovalsAndExpiry)
{
    for (int i = 0; i < 2000; ++i)
        sessions.Add(QString::number(i));
    // Removes 0, 3, 6 up to 1998, which is 667 of the 2000 sessions.
    for (int i = 0; i < 2000; i += 3)
        sessions.Remove(QString::number(i));
    // The remaining counts go to 1, which equals the limit, so nothing is dropped yet. The
    // look-ups that follow set 1, 4, 7 up to 1999 back to 0; at the second tick those reach 1
    // while the others reach 2 and go. That leaves 667.
    sessions.Tick(1);
    for (int i = 1; i < 2000; i += 3)
        ASSERT_NE(sessions.Find(QString::number(i)), nullptr);
    sessions.Tick(1); // drops all but those found above
    ASSERT_EQ(sessions.Count(), 667);
    for (int i = 0; i < 2000; ++i) {
        ThvsHTTPSession *s = sessions.Find(QString::number(i));
        ASSERT_EQ(s != nullptr, i % 3 == 1) << i;
        if (s) {
            ASSERT_EQ(s->SessionID, QString::number(i));
        }
    }
    EXPECT_NE(sessions.Add("0"), nullptr) << "a removed id can log in again";
}

TEST_F(SessionsTest, IdsDifferingInCaseAreDifferentSessions)
{
    sessions.Add("Abc");
    sessions.Add("abc");
    EXPECT_EQ(sessions.Count(), 2);
    EXPECT_EQ(sessions.Find("ABC"), nullptr);
    EXPECT_EQ(sessions.Find("Abc")->SessionID, "Abc");
}

TEST_F(SessionsTest, UnknownIdIsNotFoundAndRemoveLeavesTheListAlone)
{
    sessions.Add("a");
    sessions.Add("b");
    EXPECT_EQ(sessions.Find("c"), nullptr);
    sessions.Remove("c");
    EXPECT_EQ(sessions.Count(), 2);
    sessions.Remove("a");
    ASSERT_EQ(sessions.Count(), 1);
    EXPECT_EQ(sessions.Items(0)->SessionID, "b");
}

TEST_F(SessionsTest, AnUnusedSessionLivesSixHundredTicksAndGoesAtTheNext)
{
    ThvsHTTPSession *s = sessions.Add("a");
    for (int i = 1; i <= 600; ++i) {
        sessions.Tick(600);
        ASSERT_EQ(sessions.Count(), 1) << "tick " << i;
        // Reading through the pointer from Add is valid only while the session is in the list; the
        // tick after this loop removes it.
        ASSERT_EQ(s->IdleCount, i);
    }
    sessions.Tick(600);
    EXPECT_EQ(sessions.Count(), 0);
}

TEST_F(SessionsTest, ALookupGivesAFullSixHundredTicksAgain)
{
    sessions.Add("used");
    sessions.Add("idle");
    for (int i = 0; i < 400; ++i)
        sessions.Tick(600);
    // Both sessions stand at 400 here, and the look-up sets only "used" back to 0. After 201 more
    // ticks "idle" is at 601 and gone, while "used" is at 201.
    ASSERT_NE(sessions.Find("used"), nullptr);
    for (int i = 0; i < 201; ++i)
        sessions.Tick(600);
    ASSERT_EQ(sessions.Count(), 1);
    EXPECT_EQ(sessions.Items(0)->SessionID, "used");
    // Reading through Items doesn't count as use, unlike Find, so the idle count is still 201.
    // Another 400 ticks bring it to 601, past the limit.
    EXPECT_EQ(sessions.Items(0)->IdleCount, 201);
    for (int i = 0; i < 400; ++i)
        sessions.Tick(600);
    EXPECT_EQ(sessions.Count(), 0);
}

// With "a", "b" and "d" expiring in the same tick, the walk has to remove two neighbours and the
// last entry without skipping one.
TEST_F(SessionsTest, TickDropsSeveralExpiredSessionsInOneWalk)
{
    for (const char *id : {"a", "b", "c", "d"})
        sessions.Add(id);
    sessions.Tick(1);
    sessions.Find("c");
    sessions.Tick(1);
    ASSERT_EQ(sessions.Count(), 1);
    EXPECT_EQ(sessions.Items(0)->SessionID, "c");
}

TEST(SessionIdTest, IdsAreLongRandomHexAndTheLogLabelHidesThem)
{
    static const QRegularExpression hex32("^[0-9a-f]{32}$");
    // A set drops repeated values, so a size of 1000 at the end means that no identifier came
    // twice.
    QSet<QString> seen;
    for (int i = 0; i < 1000; ++i) {
        const QString id = hvs_HTTPTools::NewSessionID();
        ASSERT_TRUE(hex32.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 1000);

    const QString id = *seen.begin();
    const QString label = hvs_HTTPTools::SessionLogLabel(id);
    // The label has to be the same on each call, or messages about one session could not be
    // matched with each other.
    EXPECT_EQ(label, hvs_HTTPTools::SessionLogLabel(id));
    EXPECT_EQ(label.size(), 8);
    EXPECT_FALSE(id.contains(label));
}

} // namespace
