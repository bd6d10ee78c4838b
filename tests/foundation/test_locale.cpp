// The text helpers follow the program's German settings, never the machine's locale.
#include "foundation/DatumMake.h"
#include "foundation/HVS_Str.h"
#include "foundation/Hvs_date.h"
#include "foundation/hvs_euro.h"

#include "platform/core/kv_format.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

namespace {

using kv::TDateTime;

// Runs each test with the environment, the C library and Qt's default all switched to the locale
// named by the parameter, and puts the old state back afterwards.
class UnderLocale : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override
    {
        savedLang_ = envOf("LANG");
        savedAll_ = envOf("LC_ALL");
        // A null argument only asks for the current setting. The returned text can be overwritten
        // by the next setlocale call, so it is copied into a std::string.
        savedC_ = std::setlocale(LC_ALL, nullptr);
        ::setenv("LANG", GetParam(), 1);
        ::setenv("LC_ALL", GetParam(), 1);
        std::setlocale(LC_ALL, GetParam()); // may be missing on the machine; Qt's default still changes
        QLocale::setDefault(QLocale(QString::fromLatin1(GetParam())));
    }
    void TearDown() override
    {
        restore("LANG", savedLang_);
        restore("LC_ALL", savedAll_);
        std::setlocale(LC_ALL, savedC_.c_str());
        QLocale::setDefault(savedQt_);
    }

private:
    // An unset variable gives nullopt and stays distinct from one set to an empty text, so
    // restore() can remove it again.
    static std::optional<std::string> envOf(const char *name)
    {
        const char *v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    }
    static void restore(const char *name, const std::optional<std::string> &v)
    {
        if (v)
            ::setenv(name, v->c_str(), 1);
        else
            ::unsetenv(name);
    }
    std::optional<std::string> savedLang_, savedAll_;
    std::string savedC_;
    // A default-constructed QLocale takes Qt's current default. The fixture is built before SetUp
    // runs, so this holds the earlier default.
    QLocale savedQt_;
};

TEST_P(UnderLocale, NumbersKeepTheGermanComma)
{
    EXPECT_EQ(HVS_Str::FixDecimalSeparator(QStringLiteral("12.5")), QStringLiteral("12,5"));
    EXPECT_DOUBLE_EQ(HVS_Str::StrToFloatDefPoint(QStringLiteral("12,5"), -1), 12.5);
    EXPECT_DOUBLE_EQ(HVS_Str::StrToFloatDefPoint(QStringLiteral("12.5"), -1), 12.5);
    // A point and a comma together are not read as a grouped number, so the default -1 comes back.
    EXPECT_DOUBLE_EQ(HVS_Str::StrToFloatDefPoint(QStringLiteral("1.234,5"), -1), -1);
    // 10 net plus 19 percent is 11.90, which kv::Format must print with a comma.
    const kv::Fixed4 gross = hvs_euro::GrossFromNet(kv::Fixed4::fromInt(10), 19.0);
    EXPECT_EQ(kv::Format(QStringLiteral("%.2f"), {gross.toDouble()}), QStringLiteral("11,90"));
}

TEST_P(UnderLocale, DatesKeepDayMonthYearWithDots)
{
    EXPECT_FALSE(Hvs_date::IsMonthFirst());
    EXPECT_EQ(Hvs_date::DDMMYYToDate(QStringLiteral("050326")), TDateTime::encode(2026, 3, 5));
    const TDateTime today = TDateTime::encode(2026, 12, 14);
    // With true, 5 March 2026 lies before 14 December 2026, so the year moves on to 2027; with
    // false it stays 2026.
    EXPECT_EQ(Hvs_date::CompleteDate(QStringLiteral("5.3"), true, today), TDateTime::encode(2027, 3, 5));
    EXPECT_EQ(Hvs_date::CompleteDate(QStringLiteral("5.3"), false, today), TDateTime::encode(2026, 3, 5));
    EXPECT_EQ(kv::DateToStr(Hvs_date::LastOfMonth(today)), QStringLiteral("31.12.26"));
    // The build date changes, so only its two dots can be checked.
    EXPECT_EQ(kv::DateToStr(DatumMake::BuildDate()).count(u'.'), 2);
}

INSTANTIATE_TEST_SUITE_P(Locales, UnderLocale, ::testing::Values("C", "en_US.UTF-8", "de_DE.UTF-8"));

} // namespace
