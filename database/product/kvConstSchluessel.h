#pragma once
// The standard key groups with their keys, and the supplier status flags of a tour sample.
// Texts are "short|long": the part before the first "|" is the short sign.
#include <QString>

namespace kvConstSchluessel {

struct TSchlRec {
    int Gruppe;
    int Schluessel;
    const char *Text; // UTF-8, "short|long"
    int Status;       // 0 active, 1 inactive, 2 counts as active
};

constexpr int GroupCount = 17;
constexpr int KeyCount = 97;
extern const char *const GroupNames[GroupCount + 1]; // index = group number; 0 unused
extern const TSchlRec Keys[KeyCount];

QString GroupName(int group);
QString KeyText(const TSchlRec &key);
// The standard key of the group; none for a key the group does not have.
const TSchlRec *FindKey(int group, int key);

// Mean kinds (group 5) the rating computes a mean with: 1 "R", 2 "A", 3 "GE". Any other ("GM"
// among them) gives the rating the mean 0.
bool MittelwertartRechnet(int mw);
// "GM - geometrischer MW"; the number for a kind without key.
QString MittelwertartText(int mw);
// The refusal of such a kind, naming the three that compute.
QString KeineMittelwertartText(int mw);

// "short|long" of status flag 1 to 5; empty for any other number.
QString StatusText(int flag);
// Short signs of the flags 1 to 5 set in the bit set (bit n for flag n), ascending, "/"-joined.
QString StatusKurz(int bits);
// Long texts of the flags set, descending, "/"-joined.
QString StatusLang(int bits);
bool HasFlag(int bits, int flag);
bool HasBit(int bits, int bit);
int ValidOperator(int value);
int ValidVerknuepfung(int value);
int ValidNotifizierung(int value);
bool IsNotifiziert(int value);
bool IsLiefersperre(int value);
bool IsKonsumqualitaet(int value);

} // namespace kvConstSchluessel
