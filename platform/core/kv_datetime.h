#pragma once
// TDateTime: days since 1899-12-30 as a double, the fraction the time of day; 0 means "no date".
// Databases, files and forms exchange dates in this form, so its arithmetic must match.
#include <QDate>
#include <QDateTime>
#include <QTime>

namespace kv {

class TDateTime {
public:
    constexpr TDateTime() = default;
    constexpr explicit TDateTime(double value) : v_(value) {}

    static TDateTime fromDate(const QDate &date);          // invalid date → 0
    static TDateTime fromTime(const QTime &time);          // fraction of a day only
    static TDateTime fromDateTime(const QDateTime &dt);    // local date and time, invalid → 0
    // Throws EConvertError for a date or time that does not exist.
    static TDateTime encode(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                            int msec = 0);
    static bool tryEncode(int year, int month, int day, TDateTime &out);
    static TDateTime now();
    static TDateTime today();

    constexpr double value() const { return v_; }
    constexpr bool isNull() const { return v_ == 0; }
    // Whole days (the date part), like Delphi's Trunc.
    int days() const;
    TDateTime datePart() const;
    TDateTime timePart() const;

    QDate date() const;
    QTime time() const;
    QDateTime toDateTime() const;
    void decodeDate(int &year, int &month, int &day) const;
    void decodeTime(int &hour, int &minute, int &second, int &msec) const;

    TDateTime addDays(double days) const { return TDateTime(v_ + days); }
    friend constexpr bool operator==(TDateTime a, TDateTime b) { return a.v_ == b.v_; }
    friend constexpr auto operator<=>(TDateTime a, TDateTime b) { return a.v_ <=> b.v_; }
    friend constexpr double operator-(TDateTime a, TDateTime b) { return a.v_ - b.v_; }

private:
    double v_ = 0;
};

// Julian day of 1899-12-30, the zero of TDateTime.
inline constexpr qint64 kDelphiEpochJd = 2415019;

bool isLeapYear(int year);
int daysInMonth(int year, int month);

} // namespace kv
