#pragma once
// Small text routines shared by the report engine, the import and export code and the forms.
// Positions are 1-based where a routine returns one. The message boxes live in foundation/ui.
#include <QList>
#include <QString>
#include <QStringList>
#include <initializer_list>

namespace HVS_Str {

// Not empty, digits only; the first character may be "+" or "-" instead ("-" alone counts).
bool IsInteger(const QString &S);

QString RightStr(const QString &S, int Count);
QString LeftStr(const QString &S, int Count);
// Never shortens S.
QString PadRight(const QString &S, int N);
QString PadZeroLeft(const QString &S, int N);
// "000" gives an empty text.
QString TrimLeadingZeros(const QString &S);
QString RepeatChar(QChar C, int N);
QString ReplaceChar(const QString &S, QChar Old, QChar New);
QString DeleteChar(QChar C, const QString &S);
// The characters of S that are not among the characters of Set.
QString RemoveChars(const QString &Set, const QString &S);
int CountChar(QChar C, const QString &S);
// 1-based position of the N-th C (N from 1), 0 when there are fewer.
int PosOfNthChar(QChar C, const QString &S, int N);
// Field N (from 0) between separators; empty when S has fewer than N separators.
QString GetField(QChar Sep, const QString &S, int N);
// Splits at the first Delimiter; without one Before and After both get the whole S.
void SplitAt(const QString &S, QString &Before, QString &After, const QString &Delimiter);
// Pieces between separators. With a two-character Quotes text (open, close) separators between
// the quotes do not split and the quotes stay in the piece. An empty last piece is dropped.
void SplitToList(const QString &S, QStringList &List, QChar Sep, const QString &Quotes = QString());
// Fields of one line of delimited text, trimmed and unquoted; OemFix repairs DOS umlauts.
void SplitCsvLine(const QString &Line, QStringList &List, QChar QuoteChar, QChar Sep, bool OemFix);
// Lines joined with Sep; blank lines at the end are left out.
QString JoinLines(const QStringList &List, const QString &Sep);
// A + Sep + B when both are non-empty, else A + B.
QString JoinWithSep(const QString &A, const QString &B, const QString &Sep);
bool Contains(const QString &S, const QString &Sub);
void ReplaceAllIn(const QString &Old, const QString &New, QString &S);
// Reads "1,5" and "1.5" alike, whatever the locale; Default for empty or malformed text.
double StrToFloatDefPoint(const QString &S, double Default);
// Turns the other decimal separator into the program's one.
QString FixDecimalSeparator(const QString &S);
// "1;2;3".
QString IntsToStr(std::initializer_list<int> Values);
QString IntsToStr(const QList<int> &Values);
// Repairs German letters of text written in DOS code page 850 and read as Windows-1252.
QString OemUmlautsToAnsi(const QString &S);

} // namespace HVS_Str
