#pragma once
// Delphi-style formatting of numbers and dates with fixed format settings. The desktop program
// formats with the German settings regardless of the machine's locale; files and JSON use the
// locale-independent ones.
#include "platform/core/kv_datetime.h"
#include "platform/core/kv_error.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <variant>

namespace kv {

struct FormatSettings {
    QChar decimalSeparator;
    QChar thousandSeparator;
    QChar dateSeparator;
    QChar timeSeparator;
    QString shortDateFormat;
    QString longDateFormat;
    QString shortTimeFormat;
    QString longTimeFormat;
    QString timeAMString;
    QString timePMString;
    QStringList shortMonthNames; // January first
    QStringList longMonthNames;
    QStringList shortDayNames;   // Sunday first, as Delphi's
    QStringList longDayNames;
    QString currencyString;
    int currencyFormat = 3;      // 0 "€1", 1 "1€", 2 "€ 1", 3 "1 €"
    int negCurrFormat = 8;       // 8 "-1 €"; others fall back to a leading minus
    int currencyDecimals = 2;
    int twoDigitYearCenturyWindow = 50;
};

// The program-wide German settings (decimal comma, short date "dd.mm.yy", long date
// "dd.mm.yyyy", German month and day names). A program block may adjust them once at start.
FormatSettings &germanSettings();
// Decimal point ".", thousands ",", date "yyyy/MM/dd" with "/", time "hh:nn:ss" with ":".
const FormatSettings &invariantSettings();

// One argument of Format: an integer, a floating-point number or a text.
class FormatArg {
public:
    template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> &&
                                               !std::is_same_v<T, char>, int> = 0>
    FormatArg(T v) : v_(int64_t(v)) {}
    FormatArg(double v) : v_(v) {}
    FormatArg(float v) : v_(double(v)) {}
    FormatArg(const QString &v) : v_(v) {}
    FormatArg(const char *v) : v_(QString::fromUtf8(v)) {}
    FormatArg(QChar v) : v_(QString(v)) {}
    FormatArg(QStringView v) : v_(v.toString()) {}
    FormatArg(QLatin1StringView v) : v_(QString(v)) {}

    bool isInt() const { return std::holds_alternative<int64_t>(v_); }
    bool isFloat() const { return std::holds_alternative<double>(v_); }
    bool isString() const { return std::holds_alternative<QString>(v_); }
    int64_t toInt() const { return std::get<int64_t>(v_); }
    double toFloat() const { return std::get<double>(v_); }
    const QString &toString() const { return std::get<QString>(v_); }

private:
    std::variant<int64_t, double, QString> v_;
};

// Delphi's Format: %[index:][-][width][.precision]type with the types d u e f g n m s x (p is
// not supported); "*" takes width or precision from the arguments; "%%" is a percent sign.
// A specifier that does not fit its argument throws EConvertError.
QString Format(const QString &format, std::initializer_list<FormatArg> args);
QString Format(const QString &format, std::initializer_list<FormatArg> args, const FormatSettings &fs);
QString Format(const QString &format, const std::vector<FormatArg> &args, const FormatSettings &fs);

// Delphi's FormatFloat: sections "positive;negative;zero" of 0 # . , E+ E- and quoted literals.
// Digits are rounded half away from zero.
QString FormatFloat(const QString &format, double value, const FormatSettings &fs = germanSettings());

// Delphi's FormatDateTime: c d dd ddd dddd ddddd dddddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz
// t tt am/pm a/p ampm / : and quoted literals; "m" right after an hour is minutes.
QString FormatDateTime(const QString &format, TDateTime value, const FormatSettings &fs = germanSettings());

QString DateToStr(TDateTime value, const FormatSettings &fs = germanSettings());
QString TimeToStr(TDateTime value, const FormatSettings &fs = germanSettings());
QString DateTimeToStr(TDateTime value, const FormatSettings &fs = germanSettings());
// General format with 15 significant digits, as Delphi's FloatToStr.
QString FloatToStr(double value, const FormatSettings &fs = germanSettings());

// Date text in the order of the short date format with the date separator; the year may be
// left out (this year) or given with two digits (century window). Time "hh:nn[:ss]" may follow
// in StrToDateTime.
TDateTime StrToDate(const QString &text, const FormatSettings &fs = germanSettings()); // EConvertError
bool TryStrToDate(const QString &text, TDateTime &out, const FormatSettings &fs = germanSettings());
TDateTime StrToDateTime(const QString &text, const FormatSettings &fs = germanSettings());
bool TryStrToDateTime(const QString &text, TDateTime &out, const FormatSettings &fs = germanSettings());
bool TryStrToTime(const QString &text, TDateTime &out, const FormatSettings &fs = germanSettings());
// Number with the settings' decimal separator, optional sign and exponent, surrounding blanks.
double StrToFloat(const QString &text, const FormatSettings &fs = germanSettings()); // EConvertError
bool TryStrToFloat(const QString &text, double &out, const FormatSettings &fs = germanSettings());
// Integer text (optional sign, decimal digits or "$"/"0x" hex), surrounding blanks allowed.
int64_t StrToInt(const QString &text); // EConvertError
bool TryStrToInt(const QString &text, int64_t &out);
int64_t StrToIntDef(const QString &text, int64_t def);

} // namespace kv
