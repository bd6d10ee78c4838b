#pragma once
// The kinds of analyser file the laboratory takes over, one row each. The file import (its result
// codes and texts, the check for a file taken over already, the archive), its wizard's check
// boxes, the folder settings and the page "Verzeichnisse" all read this table: a new kind is a row
// here and, when its files have a format of their own, a reader in lab/files.
#include <span>
#include <string_view>

namespace kvAnalysisTypes {

struct TAnalysisType {
    int Type;                   // what a reader reports; a wizard request holds bit 1 << Type
    int RefusedCode;            // the import's result code for a file of this type not asked for
    const char *RefusedText;    // that result's text
    int KeyKind;                // the sample-value kind that marks the type: found in a file's head, and
                                // the kind by which a file taken over already is recognised
    const char *ArchiveFolder;  // below "Labor" in the archive
    const char *Caption;        // the wizard's check box and the folder's label on "Verzeichnisse"
    int FolderKind;             // the folder's kind in kvTools::GetVerzeichnis
    const char *FolderKey;      // its key in the settings file, section "Verzeichnis"
    const char *FolderStandard; // its folder in the program's data folder when none is set
};

inline constexpr TAnalysisType kTypes[] = {
    {1, 3, "MSC-Datei", 1, "MSC", "MSC-Dateien", 1, "MSC", "Import/MSC"},
    {2, 4, "BSC-Datei", 7, "BSC", "BSC-Dateien", 2, "BSC", "Import/BSC"},
    {3, 5, "Harnstoff-Datei", 10, "Harnst", "Harnstoffdateien", 3, "Harnst", "Import/Harnstoff"},
    {4, 6, "ZZ-Datei", 5, "ZZ", "ZZ-Dateien", 4, "ZZ", "Import/ZZ"},
};

// Kinds that mark a file's structure, found in files of every type: barcode, sampling and
// examination date, sample number of the run, the part switch. A type marked by one of them would
// take over every file.
inline constexpr int kStructureKinds[] = {22, 24, 25, 27, 28};

// A file whose type could not be told, and the archive folder of such files.
inline constexpr int kUnknownCode = 8;
inline constexpr const char *kUnknownArchiveFolder = "Fremd";

inline constexpr std::span<const TAnalysisType> All() { return kTypes; }

// A new row must not reuse a number or a name of another: the import, the reader, the wizard and
// the settings tell the types apart by each of them. Its key kind must be a value's.
inline constexpr bool Distinct(std::span<const TAnalysisType> table = kTypes)
{
    auto same = [](const char *a, const char *b) { return std::string_view(a) == std::string_view(b); };
    for (const TAnalysisType &a : table) {
        if (a.Type < 1 || a.Type > 30 || a.KeyKind < 1 || a.KeyKind > 30 || a.RefusedCode == kUnknownCode ||
            same(a.ArchiveFolder, kUnknownArchiveFolder))
            return false;
        for (int kind : kStructureKinds)
            if (a.KeyKind == kind)
                return false;
        for (const TAnalysisType &b : table)
            if (&a != &b &&
                (a.Type == b.Type || a.RefusedCode == b.RefusedCode || a.KeyKind == b.KeyKind || a.FolderKind == b.FolderKind ||
                 same(a.RefusedText, b.RefusedText) || same(a.ArchiveFolder, b.ArchiveFolder) || same(a.Caption, b.Caption) ||
                 same(a.FolderKey, b.FolderKey) || same(a.FolderStandard, b.FolderStandard)))
                return false;
    }
    return true;
}
static_assert(Distinct(), "two analysis types share a type, result code, key kind, folder kind or name, or a key kind marks a file's structure");

inline constexpr const TAnalysisType *OfType(int type)
{
    for (const TAnalysisType &t : kTypes)
        if (t.Type == type)
            return &t;
    return nullptr;
}

inline constexpr const TAnalysisType *OfRefusedCode(int code)
{
    for (const TAnalysisType &t : kTypes)
        if (t.RefusedCode == code)
            return &t;
    return nullptr;
}

inline constexpr const TAnalysisType *OfFolderKind(int kind)
{
    for (const TAnalysisType &t : kTypes)
        if (t.FolderKind == kind)
            return &t;
    return nullptr;
}

} // namespace kvAnalysisTypes
