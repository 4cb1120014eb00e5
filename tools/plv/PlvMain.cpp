// plv: builds, shows and checks the program's data files (global.plv, CHAPTERnn.PLV, learner .usr).
#include "data/CDATABase.h"
#include "data/ChapterDataManager.h"
#include "data/ImportReader.h"
#include "data/InfoManager.h"
#include "data/ListCatalog.h"

#include "platform/core/Cp1252.h"
#include "platform/core/Log.h"
#include "platform/core/WholeFile.h"
#include "platform/core/WindowsPath.h"
#include "platform/storage/CompoundFile.h"
#include "platform/storage/Storage.h"
#include "tools/ToolMain.h"

#include <cstdio>
#include <filesystem>
#include <algorithm>
#include <iostream>
#include <sstream>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Ends with the line that introduces the descriptors, because usage() prints the output of
// descriptorTable() between this text and kUsageEnd. Both are printed with fputs, so a per cent
// sign such as the one in %u needs no doubling.
const char* const kUsage = R"(usage:
  plv import [--kind global|chapter] [--prefix P] [--extra E] [--authoring DIR] [--grammars DIR] SRC OUT
  plv dump FILE
  plv check [--strict] FILE

plv import builds the data file OUT from the import tables in the folder SRC and replaces OUT.
  Each table is a file named after its data list with ".tsv" (Info.tsv, Courses.tsv,
  Vocabulary.tsv, ...): text in code page 1252, one record per line, the record's fields separated
  by tabs, in the import order of the list (one field per letter of its field descriptor: I a
  decimal number read as %u or %d as the list says, within that format's range, S a text,
  trimmed, B a yes/no flag, 0 or 1; an empty I or B field is 0). Empty lines and lines starting with "#" are skipped; a table
  starting with a UTF-8 byte-order mark is refused. A missing table leaves its list empty.
  Which kind of file OUT is (global or chapter) follows from the table names unless --kind says.
  --prefix and --extra are the first and second resource-name prefixes (SND_/ANI_ names built by
  the import: the first prefix's last two characters lead, so prefix EN01VS and extra EN01VSN
  give SND_VS_EN01VSS0012, ANI_VS_EN01VSP0012 and SND_VS_EN01VSNS0012). --authoring names the folder whose TXT
  subfolder holds the how-do-you-say answer texts and grammar sources; --grammars the folder that
  receives the chapter's speech grammar files (.bnf). Lists with a display order are sorted.
  Every error names the table and line. Descriptors of the lists:
)";

const char* const kUsageEnd = R"(
plv dump shows every save group, list and record of FILE, fields by name (texts as UTF-8).

plv check runs the authoring checks of every group of FILE and prints what they report; with
  --strict a reported problem makes the exit status 1.

Exit status: 0 done, 1 failed, 2 wrong usage.
)";

// Builds the lines from the same catalogs the import uses, so the help follows a change to a list
// without being edited. A list with an empty descriptor has no import fields to show and is passed
// over.
std::string descriptorTable() {
    std::string out;
    for (auto [kind, label] : {std::pair{DataFileKind::Global, "global"}, {DataFileKind::Chapter, "chapter"}}) {
        for (const ListSpec& spec : ListCatalog(kind)) {
            if (spec.fieldTypes[0] == '\0') {
                continue;
            }
            char line[160];
            // snprintf keeps to the 160 bytes of the buffer. Kind and list name are padded to 8
            // and 34 columns so that the descriptors line up.
            std::snprintf(line, sizeof line, "    %-8s %-34s %s\n", label, spec.listName, spec.fieldTypes);
            out += line;
        }
    }
    return out;
}

int usage() {
    std::fputs(kUsage, stderr);
    std::fputs(descriptorTable().c_str(), stderr);
    std::fputs(kUsageEnd, stderr);
    return 2;
}

// Keeps empty fields, since recordOf compares the field count with the descriptor: two tabs in
// "a\t\tb" give the three fields "a", "" and "b". An empty line gives one empty field.
std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) {
            return fields;
        }
        start = tab + 1;
    }
}

// The table file for a list (exact name, else the first name equal without regard to case).
std::optional<fs::path> findTable(const fs::path& folder, const std::string& listName) {
    // An exact match wins over one that differs in case. Among several that differ only in case,
    // the order in which the folder lists them decides.
    const std::string wanted = listName + ".tsv";
    if (fs::exists(folder / wanted)) {
        return folder / wanted;
    }
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        // The sizes are compared first because this form of std::equal reads as many characters
        // from `wanted` as `name` has, and would run past its end if `wanted` were shorter.
        if (name.size() == wanted.size() &&
            std::equal(name.begin(), name.end(), wanted.begin(),
                       [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); })) {
            return entry.path();
        }
    }
    return std::nullopt;
}

// The reference points into `im`, which must outlive it. The User case leaves the switch for the
// last return, so each path through the function returns a manager.
DataFileManager& managerFor(InfoManager& im, DataFileKind kind) {
    switch (kind) {
    case DataFileKind::Global: return im.m_GlobalDataManager;
    case DataFileKind::Chapter: return im.m_ChapterDataManager;
    case DataFileKind::User: break;
    }
    return im.m_UserDataManager;
}

void setPath(InfoManager& im, DataFileKind kind, const std::string& path) {
    switch (kind) {
    case DataFileKind::Global: im.m_strGlobalPath = path; break;
    case DataFileKind::Chapter: im.m_strChapterPath = path; break;
    case DataFileKind::User: im.m_strUserPath = path; break;
    }
}

// An empty folder stays empty, because empty means the option was not given; adding a slash would
// turn it into the root folder. Either slash counts as an ending already there.
std::string folderPrefix(std::string folder) {
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') {
        folder += '/';
    }
    return folder;
}

// What `plv import` was asked: the options, then the source folder and the output file.
struct ImportOptions {
    // Left unset unless --kind is given; runImport then works the kind out from the table names.
    std::optional<DataFileKind> kind;
    // Copied with `extra` into each record before its fields are parsed.
    std::string prefix;
    std::string extra;
    std::string authoring; // a folder, ending in '/', or empty
    std::string grammars;  // a folder, ending in '/', or empty
    // This and outPath are made absolute while the arguments are parsed, because runImport later
    // changes the current folder.
    fs::path source;
    fs::path outPath;
};

// False on wrong usage.
bool parseImportArguments(const std::vector<std::string>& args, ImportOptions& options) {
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option that comes last has no value. It then matches none of the branches that need
        // one, reaches the test for a leading "--" and is refused as wrong usage.
        const bool hasValue = i + 1 < args.size();
        if (a == "--prefix" && hasValue) {
            // Moving i on here takes the value out of the loop, so it is not read again as an
            // option or a folder name.
            options.prefix = args[++i];
        } else if (a == "--extra" && hasValue) {
            options.extra = args[++i];
        } else if (a == "--authoring" && hasValue) {
            options.authoring = folderPrefix(args[++i]);
        } else if (a == "--grammars" && hasValue) {
            options.grammars = folderPrefix(args[++i]);
        } else if (a == "--kind" && hasValue) {
            const std::string k = args[++i];
            if (k == "global") {
                options.kind = DataFileKind::Global;
            } else if (k == "chapter") {
                options.kind = DataFileKind::Chapter;
            } else {
                return false;
            }
        } else if (a.rfind("--", 0) == 0) {
            return false;
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() != 2) {
        return false;
    }
    // Relative paths are resolved now, against the folder the user started in. After runImport has
    // moved to the output's folder they would mean something else.
    options.source = fs::absolute(positional[0]);
    options.outPath = fs::absolute(positional[1]);
    if (!options.authoring.empty()) {
        options.authoring = folderPrefix(fs::absolute(options.authoring).string());
    }
    if (!options.grammars.empty()) {
        options.grammars = folderPrefix(fs::absolute(options.grammars).string());
    }
    return true;
}

// A chapter's tables name lists that a global file does not have.
DataFileKind kindOfTables(const fs::path& source) {
    // One table whose list is found in the chapter catalog but not in the global one is enough to
    // decide. Tables for lists that both kinds have say nothing, so a folder with only those, or
    // with no tables, counts as global.
    DataFileKind kind = DataFileKind::Global;
    for (const ListSpec& spec : ListCatalog(DataFileKind::Chapter)) {
        if (FindListSpec(DataFileKind::Global, spec.listName) == nullptr && findTable(source, spec.listName)) {
            kind = DataFileKind::Chapter;
        }
    }
    return kind;
}

// Tables that name no list of this kind of file are an error, not silently left out: how many.
int strayTables(const fs::path& source, DataFileKind kind) {
    // Goes on after a stray table, and runImport adds the count to the errors from the tables
    // themselves, so a single run reports them together.
    int errors = 0;
    for (const auto& entry : fs::directory_iterator(source)) {
        if (entry.is_regular_file() && entry.path().extension() == ".tsv" &&
            FindListSpec(kind, entry.path().stem().string()) == nullptr) {
            std::fprintf(stderr, "%s: no list of that name in a %s data file\n", entry.path().c_str(),
                         kind == DataFileKind::Global ? "global" : "chapter");
            ++errors;
        }
    }
    return errors;
}

// Null when no entry of the group has the list's name. importTable uses the pointer without a
// test, so the list names in the catalog must agree with the entry names the manager gives for
// that group.
DataList* listOf(DataFileManager& manager, const ListSpec& spec) {
    std::vector<SaveGroupEntry> entries;
    manager.GetGroupLists(spec.group, true, entries);
    DataList* list = nullptr;
    for (const auto& e : entries) {
        if (e.m_strName == spec.listName) {
            list = e.m_pList;
        }
    }
    return list;
}

// One table line as a record of the list, or null with the error reported (`where` is its
// "table:line").
std::unique_ptr<CDATABase> recordOf(const ListSpec& spec, const std::string& line, const std::string& where,
                                    const ImportOptions& options) {
    const std::vector<std::string> fields = splitTabs(line);
    // The descriptor has one letter per field, so its length is the number of fields a line must
    // have.
    const std::size_t wanted = std::char_traits<char>::length(spec.fieldTypes);
    // Tested before the field count, so a line of nothing but tabs or spaces is called empty
    // whatever its length. With the right number of tabs it could otherwise pass as a record,
    // since an empty number or flag counts as 0.
    if (std::all_of(fields.begin(), fields.end(), [](const std::string& f) { return TrimText(f).empty(); })) {
        std::fprintf(stderr, "%s: a row of empty fields\n", where.c_str());
        return nullptr;
    }
    if (fields.size() != wanted) {
        std::fprintf(stderr, "%s: %zu fields, the list %s takes %zu (%s)\n", where.c_str(), fields.size(),
                     spec.listName, wanted, spec.fieldTypes);
        return nullptr;
    }
    // Bad fields are gathered rather than stopping at the first, so one run names each of them.
    // Field numbers in the message start at 1.
    bool fieldsOk = true;
    for (std::size_t f = 0; f < fields.size(); ++f) {
        const std::string problem = CheckFieldText(spec.fieldTypes[f], fields[f]);
        if (!problem.empty()) {
            std::fprintf(stderr, "%s: field %zu \"%s\" %s\n", where.c_str(), f + 1, fields[f].c_str(), problem.c_str());
            fieldsOk = false;
        }
    }
    if (!fieldsOk) {
        return nullptr;
    }
    auto object = spec.RecordClass()->CreateObject();
    // Ownership moves from the created object to `record`. The static_cast is unchecked and relies
    // on the list's record class being derived from CDATABase.
    std::unique_ptr<CDATABase> record(static_cast<CDATABase*>(object.release()));
    // Both must be in place before ParseRecord runs, because the resource names that the import
    // builds start from them.
    record->m_strPrefix = options.prefix;
    record->m_strExtra = options.extra;
    // ParseRecord gets a span into this string, not a copy, so the string has to live until the
    // call is over.
    const std::string framed = FrameRecord(fields);
    try {
        record->ParseRecord(std::span(reinterpret_cast<const std::uint8_t*>(framed.data()), framed.size()));
    } catch (const RecordImportException& e) {
        std::fprintf(stderr, "%s: %s\n", where.c_str(), e.m_strMessage.c_str());
        return nullptr;
    }
    return record;
}

// Reads one table into its list, noting each record's "table:line" in `recordLines`; answers the
// number of errors reported.
int importTable(const ListSpec& spec, const fs::path& table, DataList* list, const ImportOptions& options,
                std::map<const CDATABase*, std::string>& recordLines) {
    std::string text;
    // A table that cannot be read, or that starts with the wrong mark, counts as a single error,
    // and none of its lines are looked at.
    if (const std::error_code failed = platform::readWholeFile(table, text)) {
        std::fprintf(stderr, "%s: the table %s\n", table.c_str(), platform::readErrorText(failed).c_str());
        return 1;
    }
    if (text.starts_with("\xEF\xBB\xBF")) {
        std::fprintf(stderr, "%s:1: starts with a UTF-8 byte-order mark; tables are text in code page 1252\n",
                     table.c_str());
        return 1;
    }
    int errors = 0;
    std::istringstream in(text);
    std::string line;
    // Remembers for each key the line that used it first, for the message about a duplicate.
    std::map<std::uint32_t, int> keyLines;
    // Counts skipped lines too, so the number reported is the one a text editor shows.
    for (int number = 1; std::getline(in, line); ++number) {
        // getline stops at the line feed, so a table with Windows line ends leaves a carriage
        // return that would otherwise become part of the last field.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // The '#' must be the very first character; a line with a space before it is read as a
        // record.
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const std::string where = table.string() + ":" + std::to_string(number);
        std::unique_ptr<CDATABase> record = recordOf(spec, line, where, options);
        if (!record) {
            ++errors;
            continue;
        }
        if (list->GetMode() == DataList::Keyed) {
            const auto [it, fresh] = keyLines.emplace(record->GetKey(), number);
            if (!fresh) {
                std::fprintf(stderr, "%s: key %u is already used by line %d\n", where.c_str(), record->GetKey(),
                             it->second);
                ++errors;
                continue;
            }
        }
        // The address has to be noted before the move, which leaves `record` null. The map holds
        // plain pointers and owns nothing: finishChapter uses them to turn a record with a problem
        // back into its table and line.
        recordLines[record.get()] = where;
        list->Add(std::move(record));
    }
    return errors;
}

// A chapter's authoring checks and its how-do-you-say answers; false when the file must not be
// written (what is wrong is reported).
bool finishChapter(ChapterDataManager& chapter, const ImportOptions& options,
                   const std::map<const CDATABase*, std::string>& recordLines) {
    int errors = 0;
    // A problem whose record was not read from a table has no line to name, so its message starts
    // with "plv import" instead.
    for (const auto& problem : chapter.CheckAuthoringNames()) {
        const auto line = recordLines.find(problem.record);
        std::fprintf(stderr, "%s: %s\n", line != recordLines.end() ? line->second.c_str() : "plv import",
                     problem.message.c_str());
        ++errors;
    }
    if (errors > 0) {
        std::fprintf(stderr, "plv import: %d error(s); %s not written\n", errors, options.outPath.c_str());
        return false;
    }
    // The answers are filled in only when an authoring folder was given and the chapter has such
    // items. The order of the tests matters, as FillHDSText must not run when either is missing.
    if (!options.authoring.empty() && chapter.m_dlHowDoYouSay.GetCount() > 0 && !chapter.FillHDSText()) {
        std::fprintf(stderr, "plv import: the how-do-you-say answers could not be filled; %s not written\n",
                     options.outPath.c_str());
        return false;
    }
    return true;
}

// The grammar files, then the data file `out` as a fresh file committed once: the commit's rename
// replaces the old file only when the new one is whole on disk, so a failed or interrupted import
// leaves the old file as it was. `reports` counts what the authoring path reported meanwhile.
int writeDataFile(DataFileManager& manager, DataFileKind kind, const std::string& out, const fs::path& outPath,
                  const int& reports) {
    // A chapter without how-do-you-say items has no grammar source for them: its group gets no
    // grammar, only its empty list (the program loads every group of a chapter and reports each
    // stream it misses).
    std::vector<std::uint32_t> grammarGroups = manager.GroupIds();
    // The cast is sound only because the kind is tested first: managerFor gives the chapter
    // manager for this kind.
    if (kind == DataFileKind::Chapter && static_cast<ChapterDataManager&>(manager).m_dlHowDoYouSay.GetCount() == 0) {
        // Takes the group out of the local list alone. The saving loop below asks for GroupIds()
        // afresh, so group 22 is still written to the data file.
        std::erase(grammarGroups, 22u);
    }
    // Sorting comes before the grammar files and the data file are written, so both are made from
    // lists in their final order.
    manager.SortLists();
    // `reports` is a reference to the counter that runImport's message handler raises, so it shows
    // what was reported during this very call. A message counts as failure even when the call
    // itself returns true.
    if (!manager.SaveAdditional(&grammarGroups) || reports > 0) {
        std::fprintf(stderr, "plv import: writing the grammar files failed; %s not written\n", outPath.c_str());
        return 1;
    }
    if (!manager.m_File.Create(out)) {
        std::fprintf(stderr, "plv import: %s cannot be written (error %u)\n", outPath.c_str(),
                     manager.m_File.GetLastError());
        return 1;
    }
    bool saved = true;
    for (std::uint32_t group : manager.GroupIds()) {
        // Once one group fails, the && keeps Save from being called for the rest, as the file will
        // be discarded anyway.
        saved = saved && manager.Save(group, true);
    }
    if (!saved || reports > 0) {
        manager.m_File.Discard();
        std::fprintf(stderr, "plv import: writing %s failed\n", outPath.c_str());
        return 1;
    }
    // Close does the commit, so its result decides whether the import succeeded; until then the
    // old file is still in place.
    if (!manager.m_File.Close()) {
        std::fprintf(stderr, "plv import: %s\n", manager.m_File.LastCommitError().c_str());
        return 1;
    }
    return 0;
}

// A file named on the command line (UTF-8) as the data files name theirs: in the code page, as the
// program writes a learner's file ("Ñandú.usr"). Nothing when the code page cannot hold the name.
std::optional<std::string> codePageName(const std::string& utf8) {
    // Converting there and back must give the same bytes. "Ñandú.usr" survives this, while a name
    // with a Greek omega, which code page 1252 lacks, does not and gives nothing.
    std::string name = platform::cp1252::fromUtf8(utf8);
    if (platform::cp1252::toUtf8(name) != utf8) return std::nullopt;
    return name;
}

int runImport(const std::vector<std::string>& args) {
    ImportOptions options;
    if (!parseImportArguments(args, options)) {
        return usage();
    }
    const fs::path& source = options.source;
    const fs::path& outPath = options.outPath;
    // The program finds a chapter's grammar names in its file name (the part after "Chapter"), so
    // the output is named as the program names it, relative to its own folder.
    const auto outName = codePageName(outPath.filename().string());
    if (!outName) {
        std::fprintf(stderr, "plv import: %s: the name holds a character that code page 1252 lacks\n", outPath.c_str());
        return 1;
    }
    // This relative name fits only after the current folder has been changed to the output's
    // folder further down. Messages use outPath instead, which is the full path.
    const std::string out = ".\\" + *outName;
    if (!fs::is_directory(source)) {
        std::fprintf(stderr, "plv import: %s is not a folder\n", source.c_str());
        return 1;
    }
    std::error_code ec;
    if (fs::is_directory(outPath, ec)) {
        std::fprintf(stderr, "plv import: %s is a folder; OUT names the data file to write\n", outPath.c_str());
        return 1;
    }
    // An explicit --kind wins over the table names. The kind has to be settled first, because
    // whether a table is stray depends on it.
    const DataFileKind kind = options.kind ? *options.kind : kindOfTables(source);
    int errors = strayTables(source, kind);

    // Numbers and flags must be what the tables say, not what a format makes of them.
    const StrictImport strict;
    InfoManager im("");
    // What the authoring path reports during an import (a missing answer text, a grammar file that
    // cannot be written, a failed save) fails the import.
    int reports = 0;
    // The handler prints each message at once and counts it. The count is judged in writeDataFile,
    // since messages can still come in while the files are being written.
    im.m_onLogMessage = [&reports](const std::string& text, int) {
        std::fprintf(stderr, "%s\n", text.c_str());
        ++reports;
    };
    im.m_strAuthoringRoot = options.authoring;
    im.m_strGrammarFolder = options.grammars;
    setPath(im, kind, out);
    DataFileManager& manager = managerFor(im, kind);
    std::map<const CDATABase*, std::string> recordLines; // "table:line" of every record read
    // Goes through the catalog rather than the folder, so lists are read in catalog order and a
    // list without a table is left empty. Errors add up over the tables, and the import stops only
    // after the last one.
    for (const ListSpec& spec : ListCatalog(kind)) {
        if (const auto table = findTable(source, spec.listName)) {
            errors += importTable(spec, *table, listOf(manager, spec), options, recordLines);
        }
    }
    if (errors > 0) {
        std::fprintf(stderr, "plv import: %d error(s); %s not written\n", errors, outPath.c_str());
        return 1;
    }
    // The grammar names and the language come from the Info texts, as after loading the file.
    std::vector<SaveGroupEntry> infoEntries;
    manager.GetGroupLists(1, true, infoEntries);
    // The test guards back(), which must not be called on an empty vector.
    if (!infoEntries.empty()) {
        manager.RefreshInfoStrings(infoEntries.back().m_pList);
    }
    // Done after the tables are read and before the chapter is finished and written, because `out`
    // is relative to this folder. The error code catches an output folder that does not exist.
    fs::current_path(outPath.parent_path(), ec);
    if (ec) {
        std::fprintf(stderr, "plv import: no folder %s\n", outPath.parent_path().c_str());
        return 1;
    }
    if (kind == DataFileKind::Chapter && !finishChapter(static_cast<ChapterDataManager&>(manager), options, recordLines)) {
        return 1;
    }
    return writeDataFile(manager, kind, out, outPath, reports);
}

// Which manager reads a file (`path` in the code page): by the streams it holds.
std::optional<DataFileKind> detectKind(const std::string& path) {
    platform::storage::CompoundFile file;
    std::string detail;
    if (platform::storage::CompoundFile::open(platform::resolvePath(path), platform::storage::OpenMode::Read, file,
                                              &detail) != platform::storage::Status::Ok) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), detail.c_str());
        return std::nullopt;
    }
    // A match with the global catalog is only noted, not returned, because a later element may
    // still show that the file belongs to a chapter or a learner.
    bool global = false;
    for (const auto& element : file.root().elements()) {
        for (auto kind : {DataFileKind::User, DataFileKind::Chapter}) {
            for (const ListSpec& spec : ListCatalog(kind)) {
                // A learner or chapter group name settles the kind at once, except for group 1,
                // which is not taken as proof of either. Such a name can still count for the
                // global catalog below.
                if (element.name == spec.groupName && spec.group != 1) {
                    return kind;
                }
            }
        }
        for (const ListSpec& spec : ListCatalog(DataFileKind::Global)) {
            global = global || element.name == spec.groupName;
        }
    }
    if (!global) {
        // Any other compound file (a resource library, a document) would load as an empty list set.
        std::fprintf(stderr, "%s: not a data file: it holds no stream of a global, chapter or learner file\n",
                     path.c_str());
        return std::nullopt;
    }
    return DataFileKind::Global;
}

// The visitor interface hands over fields by reference so that they could be changed; this one
// only reads and prints them.
class PrintVisitor : public FieldVisitor {
public:
    void Number(const char* name, std::uint32_t& value) override {
        std::printf("    %s = %u", name, value);
        // A value with its top bit set is shown both ways, because the field may be meant as
        // signed: 4294967295 prints as "4294967295 (-1)".
        if (static_cast<std::int32_t>(value) < 0) {
            std::printf(" (%d)", static_cast<std::int32_t>(value));
        }
        std::printf("\n");
    }
    void Text(const char* name, std::string& value) override {
        std::string shown;
        // The text is converted first and escaped afterwards, byte by byte. Quotes and backslashes
        // are escaped too, so the closing quote of a printed value can be told from one inside it.
        for (char c : platform::cp1252::toUtf8(value)) {
            if (c == '\n') {
                shown += "\\n";
            } else if (c == '\t') {
                shown += "\\t";
            } else if (c == '"' || c == '\\') {
                // The cast matters where char is signed: the bytes of a UTF-8 character beyond
                // ASCII would be negative, count as less than 0x20 and be printed as escapes.
                shown += std::string("\\") + c;
            } else if (static_cast<unsigned char>(c) < 0x20) {
                char hex[8];
                // Four characters and the closing zero fit the 8 bytes; a carriage return becomes
                // \x0D.
                std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
                shown += hex;
            } else {
                shown += c;
            }
        }
        std::printf("    %s = \"%s\"\n", name, shown.c_str());
    }
};

// Loads FILE into the manager of its kind: nothing when it is not a data file, else whether it loaded.
std::optional<bool> loadFile(InfoManager& im, const std::string& path, DataFileKind& kind) {
    // Gives three answers: nothing when the name or the content rules the file out, false when
    // loading failed, true when it loaded. `kind` is written only once the content has been
    // recognised, so callers give it a starting value.
    const auto name = codePageName(path);
    if (!name) {
        std::fprintf(stderr, "%s: no data file is named so: the name holds a character that code page 1252 lacks\n",
                     path.c_str());
        return std::nullopt;
    }
    const auto detected = detectKind(*name);
    if (!detected) {
        return std::nullopt;
    }
    kind = *detected;
    // The path must be set before LoadAll, which is not told the file name in the call.
    setPath(im, kind, *name);
    return managerFor(im, kind).LoadAll();
}

int runDump(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        return usage();
    }
    InfoManager im("");
    // Messages go to standard error, so the dump on standard output can be redirected or compared
    // without them.
    im.m_onLogMessage = [](const std::string& text, int) { std::fprintf(stderr, "%s\n", text.c_str()); };
    DataFileKind kind = DataFileKind::Global;
    const std::optional<bool> loaded = loadFile(im, args[0], kind);
    if (!loaded) {
        return 1; // not a data file at all: there is nothing to show
    }
    DataFileManager& manager = managerFor(im, kind);
    std::printf("%s: %s data file\n", args[0].c_str(),
                kind == DataFileKind::Global ? "global" : kind == DataFileKind::Chapter ? "chapter" : "learner");
    for (std::uint32_t group : manager.GroupIds()) {
        const SaveGroup* saveGroup = manager.FindGroup(group);
        std::vector<SaveGroupEntry> entries;
        manager.GetGroupLists(group, true, entries);
        // Group 0 is left out of the dump, though the manager lists it among its groups.
        if (group == 0) {
            continue;
        }
        std::printf("== group %u \"%s\"\n", group, saveGroup->m_strName.c_str());
        for (const auto& entry : entries) {
            DataList& list = *entry.m_pList;
            std::printf("-- list \"%s\": %d %s record(s), %s\n", entry.m_strName.c_str(), list.GetCount(),
                        list.m_pRecordClass != nullptr ? list.m_pRecordClass->m_lpszClassName : "?",
                        list.GetMode() == DataList::Keyed ? "keyed" : "ordered");
            int index = 0;
            // A list with a map is walked in the order of its keys, and GetNextInOrder moves p on
            // until it is null. A list without one is walked with ForEach and shows just the
            // running index.
            if (SortedDataMap* map = list.GetMap()) {
                for (POSITION p = map->GetStartPosition(); p != nullptr;) {
                    std::uint32_t key = 0;
                    CDATABase* record = nullptr;
                    map->GetNextInOrder(p, key, record);
                    // A key can be present without a record. It is still listed and takes an
                    // index, but has no fields to visit.
                    std::printf("  [%d] key %u%s\n", index++, key, record == nullptr ? " (no record)" : "");
                    if (record != nullptr) {
                        PrintVisitor visitor;
                        record->VisitFields(visitor);
                    }
                }
            } else {
                list.ForEach([&](CDATABase* record) {
                    std::printf("  [%d]\n", index++);
                    PrintVisitor visitor;
                    record->VisitFields(visitor);
                });
            }
        }
    }
    // Comes after the records, so whatever could be loaded has been shown by then. The exit status
    // is still 1 if loading failed.
    if (!manager.DamageFound().empty()) {
        std::fprintf(stderr, "plv dump: %s is damaged, only part of it is shown: %s\n", args[0].c_str(),
                     manager.DamageFound().c_str());
    }
    return *loaded ? 0 : 1;
}

int runCheck(const std::vector<std::string>& args) {
    bool strict = false;
    std::vector<std::string> positional;
    for (const auto& a : args) {
        if (a == "--strict") {
            strict = true;
        } else if (a.rfind("--", 0) == 0) {
            return usage();
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() != 1) {
        return usage();
    }
    InfoManager im("");
    std::vector<std::string> reports;
    // Messages are collected rather than printed, since where they go depends on the outcome:
    // standard error when loading fails, standard output when they come from the checks.
    im.m_onLogMessage = [&](const std::string& text, int) { reports.push_back(text); };
    DataFileKind kind = DataFileKind::Global;
    // Comparing the optional with true catches both bad answers, nothing and false.
    if (loadFile(im, positional[0], kind) != true) {
        for (const auto& r : reports) {
            std::fprintf(stderr, "%s\n", r.c_str());
        }
        // If the file was not recognised, `kind` is still Global and nothing was loaded into that
        // manager, so the general message below is the one to expect.
        const std::string& damage = managerFor(im, kind).DamageFound();
        if (!damage.empty()) {
            std::fprintf(stderr, "plv check: %s is damaged: %s\n", positional[0].c_str(), damage.c_str());
        } else {
            std::fprintf(stderr, "plv check: %s could not be read\n", positional[0].c_str());
        }
        return 1;
    }
    // Drops what was reported while loading, so the lines printed below come from the checks
    // alone.
    reports.clear();
    bool ok = true;
    DataFileManager& manager = managerFor(im, kind);
    // Learner files are loaded but have no group checks here, so for them `ok` stays true.
    if (kind != DataFileKind::User) {
        for (std::uint32_t group : manager.GroupIds()) {
            // The how-do-you-say check reads authoring texts that a built file no longer needs.
            if (kind == DataFileKind::Chapter && group == 22) {
                continue;
            }
            // The call stands to the left of && on purpose: the other way round, the first group
            // with a problem would keep the later groups from being checked.
            ok = manager.CheckActivityListsValid(group) && ok;
        }
    }
    for (const auto& r : reports) {
        std::printf("%s\n", r.c_str());
    }
    std::printf("%s: %s\n", positional[0].c_str(), ok ? "no problems found" : "problems found");
    // Without --strict, problems are printed but the exit status stays 0; a file that cannot be
    // loaded gives 1 either way.
    return ok || !strict ? 0 : 1;
}

} // namespace

// The log's own copy of the data subsystem's messages; plv prints them itself.
struct SilentLog : platform::LogSink {
    void write(std::string_view) override {}
};

int run(int argc, char** argv) {
    // Done ahead of the commands, as import creates its records through their registered classes.
    RegisterDataClasses();
    // Static because the log is given its address and may still use it after run() has returned.
    static SilentLog silent;
    platform::setLogSink(&silent);
    if (argc < 2) {
        return usage();
    }
    const std::string command = argv[1];
    std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "import") {
        return runImport(args);
    }
    if (command == "dump") {
        return runDump(args);
    }
    if (command == "check") {
        return runCheck(args);
    }
    return usage();
}

int main(int argc, char** argv) {
    return tools::runTool("plv", [&] { return run(argc, argv); });
}
