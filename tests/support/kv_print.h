#pragma once
// How a failing check shows the values of Qt's text types: as the text, not as the bytes of the
// object. gtest finds these by the type's namespace; every test program has them through its
// precompiled header.
#include <QString>
#include <ostream>
#include <string>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
