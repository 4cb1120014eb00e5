// Every chapter and lesson the menus reach, section by section of its lesson bar, read from the
// built course as the screens read it: the rows each list shows and the items behind every row, the
// pictures and sounds those name (found with the library the screen makes current), the movies,
// pages and speech grammars, under the names the screens build. A section that would open empty,
// or on a name the course lacks, is reported with its chapter and screen.
#include "data/ChapterRecords.h"
#include "data/DictionaryRecords.h"
#include "data/ExerciseRecords.h"
#include "data/GlobalRecords.h"
#include "data/InfoManager.h"
#include "data/SimulationRecords.h"
#include "data/StoryRecords.h"
#include "exercises/activities/DialogItems.h"
#include "exercises/activities/ExHowDoYouSay.h"
#include "exercises/games/GoFishGame.h"
#include "framework/NamedValueTable.h"
#include "framework/Utility.h"
#include "lessons/ComGroup.h"
#include "lessons/GrammarPoints.h"
#include "platform/core/TextCase.h"
#include "platform/core/WindowsPath.h"
#include "platform/speech/SphinxEngine.h"
#include "platform/zip/ZipArchive.h"
#include "resources/TResourceAnimation.h"
#include "resources/TResourceManager.h"
#include "sims/IPLVSimsManager.h"
#include "sims/SimsStateEngine.h"
#include "speech/KWSpeechClient.h"
#include "tests/exercises/GoFishFakePort.h"
#include "tests/platform/speech/EngineTestSupport.h"
#include "tests/support/MicrophoneSounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace course_sections {

namespace fs = std::filesystem;

const fs::path kBuilt = fs::path(PARLAVO_SOURCE_DIR) / "course" / "built";

constexpr std::int32_t kAnimation = 1;
constexpr std::int32_t kSound = 2;

template <class Record>
std::vector<const Record*> records(const DataList& list) {
    std::vector<const Record*> out;
    list.ForEach([&out](CDATABase* r) {
        if (const auto* record = dynamic_cast<const Record*>(r)) out.push_back(record);
    });
    return out;
}

std::string text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The course's application variables, read as start-up reads them.
const NamedValueTable& variables() {
    static const std::unique_ptr<NamedValueTable> table = [] {
        auto t = std::make_unique<NamedValueTable>();
        EXPECT_TRUE(framework::LoadAppVariablesFile(*t, (kBuilt / "DATA" / "App.plv").string(), nullptr));
        return t;
    }();
    return *table;
}

// A chapter opened as the frame opens it: its data file and its library made current over the
// start-up libraries; a downloaded chapter unpacked from its package as the program installs it.
// Every name a section reads is checked here; what is missing is collected with its section.
class Chapter {
public:
    Chapter(const std::string& id, bool downloaded) : id_(id), downloaded_(downloaded) {
        info_.m_strGlobalPath = (kBuilt / "DATA" / "global.plv").string();
        EXPECT_TRUE(info_.m_GlobalDataManager.LoadAll());
        fs::path data = kBuilt / "DATA" / ("CHAPTER" + id + ".PLV");
        fs::path library = kBuilt / "DATA" / "Chapter Libraries" / ("Chap" + id + ".trl");
        grammars_ = platform::resolvePath(kBuilt.string() + "\\" + variables().GetString("SpeechDatabase"));
        if (downloaded) {
            // A folder of this suite's own: another suite of this binary, run at the same time, empties its
            // own "packages".
            const fs::path unpacked = fs::path(PARLAVO_TEST_TMP) / "section-packages" / id;
            fs::remove_all(unpacked);
            fs::create_directories(unpacked);
            EXPECT_TRUE(platform::zip::extractArchive(kBuilt / "Netpacks" / id / ("Chapter" + id + ".zip"), unpacked, true));
            data = unpacked / ("Chapter" + id + ".plv");
            library = unpacked / ("Chap" + id + ".trl");
            grammars_ = unpacked;
        }
        info_.m_strChapterPath = data.string();
        opened_ = info_.m_ChapterDataManager.LoadAll();
        EXPECT_NE(manager_.OpenLibrary((kBuilt / "TRL" / "interface.trl").string(), 1, 0x40, 1), nullptr);
        EXPECT_NE(manager_.OpenLibrary((kBuilt / "TRL" / "global.trl").string(), 0, 0x40, 1), nullptr);
        library_ = manager_.OpenLibrary(library.string(), 0, 0x40, 1) != nullptr ? library.string() : std::string();
        if (!library_.empty()) manager_.SetCurrentLibrary(library_, 0x40);
        if (!opened_) Problem("the chapter", "its data file does not open");
        if (library_.empty()) Problem("the chapter", "its library does not open");
    }

    const std::string& Id() const { return id_; }
    bool Downloaded() const { return downloaded_; }
    bool Opened() const { return opened_ && !library_.empty(); }
    // The speech database folder the chapter's grammars are in.
    const fs::path& GrammarFolder() const { return grammars_; }
    InfoManager& Info() { return info_; }
    ChapterDataManager& Data() { return info_.m_ChapterDataManager; }
    const std::vector<std::string>& Problems() const { return problems_; }

    void Problem(const std::string& section, const std::string& what) { problems_.push_back(section + ": " + what); }

    // Chapter pictures and sounds are looked up with the chapter's library current, then the
    // global one (an installed chapter's word sounds are there); the screens' own art is in global.trl.
    void Resource(const std::string& section, std::int32_t type, const std::string& name) {
        if (name.empty()) {
            Problem(section, std::string("a ") + (type == kSound ? "sound" : "picture") + " without a name");
            return;
        }
        TResource* found = manager_.FindResourceByName(type, name, 0, 1, 0);
        if (found == nullptr) {
            Problem(section, "no resource " + name);
            return;
        }
        manager_.ReleaseResource(found);
    }
    // A speech grammar the screen opens by name, with at least one phrase.
    void Grammar(const std::string& section, const std::string& name) {
        const std::string body = text(grammars_ / (name + ".bnf"));
        if (body.empty())
            Problem(section, "no grammar " + name);
        else if (body.find('"') == std::string::npos)
            Problem(section, "the grammar " + name + " holds no phrase");
    }
    // A file of the course folder, a Windows path below it as the program names it.
    void File(const std::string& section, const std::string& windowsPath) {
        if (!fs::is_regular_file(platform::resolvePath(kBuilt.string() + "\\" + windowsPath)))
            Problem(section, "no file " + windowsPath);
    }
    std::string GrammarName(std::uint32_t group) {
        std::string name;
        Data().GetGrammarName(name, group);
        return name;
    }
    // Whether two pictures of the chapter show the same: their first frames, pixel for pixel in
    // their colours (a word drawn from the same emoji as another gives the same picture).
    bool SamePicture(const std::string& a, const std::string& b) {
        if (a == b) return true;
        const std::vector<std::uint32_t> first = PictureColours(a);
        return !first.empty() && first == PictureColours(b);
    }
    const CDATACVocabulary* Word(std::uint32_t key) {
        const SortedDataMap* map = Data().m_dlVocabulary.GetMap();
        return map ? dynamic_cast<const CDATACVocabulary*>(map->Lookup(key)) : nullptr;
    }

private:
    // The first frame's size and its pixels' colours, row by row; empty when it does not load.
    std::vector<std::uint32_t> PictureColours(const std::string& name) {
        std::vector<std::uint32_t> colours;
        auto* picture = dynamic_cast<TResourceAnimation*>(manager_.FindResourceByName(kAnimation, name, 0, 1, 0));
        if (picture == nullptr) return colours;
        if (picture->LoadFrames(1, 1, 1) != 0 && !picture->GetFrames().empty()) {
            const TFrame& frame = picture->GetFrames().front();
            const auto& palette = picture->GetPaletteColours();
            colours = {static_cast<std::uint32_t>(frame.m_nWidth), static_cast<std::uint32_t>(frame.m_nHeight)};
            for (const std::uint8_t index : frame.m_pixels) {
                const TPaletteEntry& c = palette[index];
                colours.push_back(std::uint32_t{c.red} << 16 | std::uint32_t{c.green} << 8 | c.blue);
            }
        }
        manager_.ReleaseResource(picture);
        return colours;
    }

    std::string id_;
    bool downloaded_;
    InfoManager info_{""};
    TResourceManager manager_;
    fs::path grammars_;
    std::string library_;
    bool opened_ = false;
    std::vector<std::string> problems_;
};

std::string Section(int screen, const std::string& row = {}) {
    return std::to_string(screen) + (row.empty() ? "" : " \"" + row + "\"");
}

// The items of one exercise row, as its activity dialog reads them.
void CheckActivity(Chapter& c, int screen, const CDATACActivitiesManager& a) {
    const std::string at = Section(screen, std::to_string(a.m_nID) + " type " + std::to_string(a.m_nActivityType));
    ChapterDataManager& d = c.Data();
    const auto words = records<CDATACVocabulary>(d.m_dlVocabulary);
    const int type = static_cast<int>(a.m_nActivityType);
    switch (type) {
    case 4:
    case 5: {
        // Listen and click deals four pictures a question; see and say a series of pictured words.
        // A word marked for the activity shows its own picture (the activity passes over one without).
        const std::uint32_t flag = type == 4 ? 1 : 2;
        int pictured = 0, drilled = 0;
        for (const auto* w : words) {
            pictured += !w->m_strPicture.empty();
            if (!(w->m_nFlags & flag)) continue;
            ++drilled;
            c.Resource(at, kAnimation, w->m_strPicture);
            c.Resource(at, kSound, w->m_strSound);
        }
        if (pictured < 4 || drilled == 0) c.Problem(at, "too few pictured words marked for it");
        if (type == 5) c.Grammar(at, c.GrammarName(20));
        break;
    }
    case 8:
    case 9:
    case 10:
    case 11: {
        int questions = 0;
        for (const auto* q : records<CDATACQuestions>(d.m_dlFillInTheBlankQuestions)) {
            if (q->m_nGroup != a.m_nID) continue;
            ++questions;
            if (q->m_strText1.find('[') == std::string::npos) c.Problem(at, "question " + std::to_string(q->m_nID) + " has no gap");
            for (const std::string* s : {&q->m_strSound, &q->m_strSound2})
                if (!s->empty()) c.Resource(at, kSound, *s);
        }
        if (questions == 0) c.Problem(at, "no questions");
        if (a.m_nCategory == 5 && d.m_dlReadingActivities.GetCount() == 0) c.Problem(at, "no reading text");
        break;
    }
    case 12: {
        const auto items = records<CDATACHowDoYouSay>(d.m_dlHowDoYouSay);
        if (items.empty()) c.Problem(at, "no items");
        for (const auto* h : items) {
            if (h->m_strAnswer.empty()) c.Problem(at, "item " + std::to_string(h->m_nID) + " accepts no answer");
            for (const std::string* s : {&h->m_strSound, &h->m_strSound2}) c.Resource(at, kSound, *s);
            // Each item shows its own picture: one without would leave the item before's on show.
            c.Resource(at, kAnimation, h->m_strPicture);
        }
        c.Grammar(at, c.GrammarName(22) + "01");
        break;
    }
    case 13:
    case 14:
    case 15:
    case 16:
    case 17: {
        const CDATACDragAndMatch* dm = nullptr;
        for (const auto* r : records<CDATACDragAndMatch>(d.m_dlDragAndMatch))
            if (!dm && r->m_nActivityID == a.m_nID) dm = r;
        if (!dm) {
            c.Problem(at, "no pairs");
            break;
        }
        if (!dm->m_strSound.empty()) c.Resource(at, kSound, dm->m_strSound);
        std::map<std::uint32_t, const CDATACStaticPrompts*> boxes;
        std::map<std::uint32_t, const CDATACDraggablePrompts*> pieces;
        for (const auto* b : records<CDATACStaticPrompts>(d.m_dlStaticPrompts))
            if (b->m_nExerciseID == dm->m_nID) boxes[b->m_nID] = b;
        for (const auto* p : records<CDATACDraggablePrompts>(d.m_dlDraggablePrompts))
            if (p->m_nExerciseID == dm->m_nID) pieces[p->m_nID] = p;
        int pairs = 0;
        for (const auto* row : records<CDATACDragManager>(d.m_dlDragManager)) {
            if (!boxes.count(row->m_nStaticPromptID) || !pieces.count(row->m_nDraggablePromptID)) continue;
            ++pairs;
            const auto* box = boxes[row->m_nStaticPromptID];
            const auto* piece = pieces[row->m_nDraggablePromptID];
            if (type == 17 || !piece->m_strPicture.empty()) c.Resource(at, kAnimation, piece->m_strPicture);
            if (!box->m_strPicture.empty()) c.Resource(at, kAnimation, box->m_strPicture);
            if (type == 15 || !box->m_strSound.empty()) c.Resource(at, kSound, box->m_strSound);
            if (!row->m_strSound.empty()) c.Resource(at, kSound, row->m_strSound);
        }
        if (pairs < 2) c.Problem(at, "fewer than two pairs");
        break;
    }
    case 28:
    case 30: {
        const std::vector<DialogItem> items = LoadDialogItems(c.Info(), a.m_nID, type == 28 ? 5 : 4);
        if (items.empty()) c.Problem(at, "no items");
        std::set<std::uint32_t> questions;
        for (const DialogItem& item : items) {
            const std::string q = "the question \"" + item.word + "\"";
            if (!questions.insert(item.question).second) c.Problem(at, q + " is asked twice");
            c.Resource(at, kSound, item.sound);
            if (type == 28) c.Resource(at, kAnimation, item.picture);
            const auto right = std::count_if(item.answers.begin(), item.answers.end(), [](const DialogAnswer& x) { return x.IsRight(); });
            if (right != 1) c.Problem(at, q + " has " + std::to_string(right) + " right answers");
            for (const DialogAnswer& answer : item.answers) {
                c.Resource(at, kSound, answer.answer->m_strSound);
                // A multiple-choice question is answered by its reply, another phrase of the lesson.
                if (type == 30 && answer.IsRight() && answer.answer->m_nID == item.question)
                    c.Problem(at, q + " is its own right answer");
            }
            if (type == 28 && !item.answers.empty()) {
                const std::uint32_t kind = item.answers.back().answer->m_nKind;
                c.Grammar(at, c.GrammarName(20) + (kind == 4 || kind == 1 ? "a" : kind == 2 ? "b" : "c"));
            }
        }
        break;
    }
    default: c.Problem(at, "no activity shows for this type");
    }
}

// The rows of an exercise screen's list (categories 2, 5 and 8 as the screen's mode lists them),
// each with what its dialog reads; at least one row. The list puts a heading over each category,
// with the order of the category's first record (the records come by category, then by order, or
// id for an order of 0), and sorts by order after that: a row whose order is below its heading's
// would stand above it, under another category's rows or at the top.
void CheckExerciseList(Chapter& c, int screen, const std::set<std::uint32_t>& categories) {
    int rows = 0;
    std::map<std::string, int> names;
    std::map<std::uint32_t, std::int32_t> headings; // category -> the order of its heading
    for (const auto* a : records<CDATACActivitiesManager>(c.Data().m_dlChapterActivitiesManager)) {
        if (!categories.count(a->m_nCategory)) continue;
        ++rows;
        const std::int32_t heading = headings.emplace(a->m_nCategory, a->m_nOrder).first->second;
        if (a->m_nOrder < heading)
            c.Problem(Section(screen, std::to_string(a->m_nID)),
                      "order " + std::to_string(a->m_nOrder) + " sorts above its heading's " + std::to_string(heading));
        const std::string caption = a->m_nCategory == 2 || a->m_nCategory == 8
                                        ? variables().GetString("Implementation" + std::to_string(a->m_nActivityType))
                                        : variables().GetString("Category" + std::to_string(a->m_nCategory));
        if (caption.empty()) c.Problem(Section(screen, std::to_string(a->m_nID)), "the row has no caption");
        if (++names[caption] == 2) c.Problem(Section(screen), "two rows are named \"" + caption + "\"");
        CheckActivity(c, screen, *a);
    }
    if (rows == 0) c.Problem(Section(screen), "no rows");
}

// The grammar topics of the chapter's grammar links: pages on the grammar screen (168), exercises on
// the grammar drill (336).
void CheckGrammarLinks(Chapter& c) {
    const SortedDataMap* activities = c.Data().m_dlChapterActivitiesManager.GetMap();
    std::map<std::uint32_t, const CDATAGGrammar*> topics;
    for (const auto* t : records<CDATAGGrammar>(c.Info().m_GlobalDataManager.m_dlGrammar)) topics[t->m_nID] = t;
    int pages = 0, exercises = 0;
    for (const auto* link : records<CDATACGrammarManager>(c.Data().m_dlChapterGrammarManager)) {
        const auto* activity =
            activities ? dynamic_cast<const CDATACActivitiesManager*>(activities->Lookup(link->m_nValue1)) : nullptr;
        const auto topic = topics.find(link->m_nValue2);
        if (topic == topics.end()) {
            c.Problem(Section(activity ? 336 : 168), "no grammar topic " + std::to_string(link->m_nValue2));
            continue;
        }
        if (activity) {
            ++exercises;
            CheckActivity(c, 336, *activity);
            continue;
        }
        ++pages;
        const std::string reference = platform::cp1252::toUpper(topic->second->m_strPage);
        char numbered[32];
        std::snprintf(numbered, sizeof numbered, "EEGR%02u.html", static_cast<unsigned>(topic->first));
        const std::string page = reference.find("FILE:") != std::string::npos
                                     ? reference.substr(reference.find(':') + 1) + "." + variables().GetString("GRAMMAR_EXT")
                                     : std::string(numbered);
        c.File(Section(168, topic->second->m_strText1), "DATA\\HTML\\" + page);
    }
    if (pages == 0) c.Problem(Section(168), "no grammar pages");
    if (exercises == 0) c.Problem(Section(336), "no grammar exercises");
}

// A listening state's answers that miss: it has retries, and its no-response and wrong-answer states
// are states of its own simulation that say a line (with its translation and its movie segment) and
// return to it. Without them silence or a wrong answer would go on as if answered.
void CheckMissedAnswers(Chapter& c, int screen, const std::vector<const CDATACSimSTATE*>& states,
                        const CDATACSimSTATE& listening) {
    const std::string where =
        Section(screen, "simulation " + std::to_string(listening.m_nSimID) + " state " + std::to_string(listening.m_iSTATE_ID));
    if (listening.m_nMaxRetries <= 0) c.Problem(where, "listens without retries");
    const auto utterances = records<CDATACSimUTTER>(c.Data().m_dlUtter);
    for (const auto& [kind, target] : {std::pair{"no-response", listening.m_nNoResponseState},
                                       std::pair{"wrong-answer", listening.m_nWrongResponseState}}) {
        const std::int32_t id = target;
        const auto state = std::find_if(states.begin(), states.end(), [&](const CDATACSimSTATE* s) {
            return s->m_nSimID == listening.m_nSimID && s->m_iSTATE_ID == id;
        });
        if (id == 0 || state == states.end()) {
            c.Problem(where, std::string("no ") + kind + " state " + std::to_string(id));
            continue;
        }
        const int type = (*state)->m_nStateType;
        if (type != 1 && type != 2 && type != 10) c.Problem(where, std::string("its ") + kind + " state does not return");
        const auto line = std::find_if(utterances.begin(), utterances.end(), [&](const CDATACSimUTTER* u) {
            return u->m_nSimID == listening.m_nSimID && u->m_nUtteranceID == (*state)->m_nUtteranceID;
        });
        if (line == utterances.end() || (*line)->m_strLine.empty() || (*line)->m_strTranslation.empty() ||
            (*line)->m_nMovieLength <= 0)
            c.Problem(where, std::string("its ") + kind + " state says no line with a translation and a movie segment");
    }
}

// A conversation's or simulation's states: the movies their lines play, the grammars they listen
// with and what follows a missed answer, and the course-wide commands' grammar.
void CheckStates(Chapter& c, int screen, const std::string& moviePrefix) {
    const auto states = records<CDATACSimSTATE>(c.Data().m_dlState);
    if (states.empty()) c.Problem(Section(screen), "no states");
    for (const auto* s : states) {
        if (!s->m_strMovie.empty()) c.File(Section(screen), "Movie\\" + moviePrefix + s->m_strMovie);
        if (s->m_nStateType != 0) continue;
        c.Grammar(Section(screen, "state " + std::to_string(s->m_iSTATE_ID)), s->m_strContext);
        CheckMissedAnswers(c, screen, states, *s);
    }
    c.Grammar(Section(screen), "Command");
}

// The sections of the extended course's lesson bar: goals, vocabulary, vocabulary drill, story,
// action, practice, grammar, grammar drill, conversation and games.
void CheckExtendedChapter(Chapter& c) {
    ChapterDataManager& d = c.Data();
    const std::string& id = c.Id();
    // 317: the heading and the goals.
    if (d.m_dlIntroduction.GetCount() < 2) c.Problem(Section(317), "no goals");
    c.Resource(Section(317), kAnimation, "ANI_GOALS_PIC");
    // 146: the words under their headings, with pictures, sounds and translations; what the
    // record control listens for; the story segments the words are heard in.
    const auto words = records<CDATACVocabulary>(d.m_dlVocabulary);
    if (words.empty()) c.Problem(Section(146), "no words");
    std::set<std::uint32_t> headings;
    for (const auto* h : records<CDATACHeadings>(d.m_dlHeadings))
        if (!h->m_strHeading.empty()) headings.insert(h->m_nID);
    for (const auto* w : words) {
        if (!headings.count(w->m_nHeadingID)) c.Problem(Section(146, w->m_strText2), "under no heading");
        c.Resource(Section(146), kSound, w->m_strSound);
        std::string translation = w->m_strSound;
        if (const auto at = translation.find("VSS"); at != std::string::npos) translation.replace(at, 3, "VSNS");
        c.Resource(Section(146), kSound, translation);
        if (!w->m_strPicture.empty()) c.Resource(Section(146), kAnimation, w->m_strPicture);
    }
    c.Grammar(Section(146), c.GrammarName(20));
    const SortedDataMap* segments = d.m_dlStoryAndAction.GetMap();
    for (const auto* heard : records<CDATACHearInContext>(d.m_dlHearInContext))
        if (!segments || !segments->Lookup(heard->m_nSegmentID))
            c.Problem(Section(146), "no story segment " + std::to_string(heard->m_nSegmentID));
    if (d.m_dlHearInContext.GetCount() == 0) c.Problem(Section(146), "no word is heard in the story");
    // 164 and 313.
    CheckExerciseList(c, 164, {2});
    CheckExerciseList(c, 313, {5, 8});
    // 135 and 166: the movie of each and its sentences; the characters' pictures.
    std::map<std::string, std::uint32_t> categories;
    for (const auto* k : records<CDATAGActivityCategory>(c.Info().m_GlobalDataManager.m_dlChapterActivitiesCategories))
        categories[platform::cp1252::toUpper(k->m_strCategory)] = k->m_nID;
    for (const auto& [screen, name, suffix] : {std::tuple{135, "STORY", "ST"}, std::tuple{166, "ACTION", "AC"}}) {
        std::uint32_t activity = 0;
        for (const auto* a : records<CDATACActivitiesManager>(d.m_dlChapterActivitiesManager))
            if (activity == 0 && a->m_nCategory == categories[name]) activity = a->m_nID;
        int sentences = 0;
        for (const auto* s : records<CDATACStoryAndAction>(d.m_dlStoryAndAction))
            sentences += activity != 0 && s->m_nActivityID == activity && !s->m_strText.empty();
        if (sentences == 0) c.Problem(Section(screen), "no sentences");
        c.File(Section(screen), "Movie\\" + variables().GetString("LanguagePrefix") + id + suffix + ".MOV");
    }
    for (const auto* ch : records<CDATACStoryAndActionCharacters>(d.m_dlCharacters)) c.Resource(Section(135), kAnimation, ch->m_strPicture);
    // 168 and 336.
    CheckGrammarLinks(c);
    // 337 and the conversation it begins (170).
    c.Resource(Section(337), kAnimation, "ANI_CONV_INTRO_BKGD");
    c.Resource(Section(170), kAnimation, "ANI_CONV_BCK_1" + id + "0");
    CheckStates(c, 170, "");
    // 137: the crossword's words up to this chapter and the card game's marked words.
    int crossword = 0;
    for (const auto* pair : records<CDATAGCrossword>(c.Info().m_GlobalDataManager.m_dlCrossword))
        crossword += pair->m_strChapter == id;
    if (crossword < 5) c.Problem(Section(319), "fewer than five crossword words of the chapter");
    int cards = 0;
    const std::string grammar = text(platform::resolvePath(kBuilt.string() + "\\" + variables().GetString("SpeechDatabase")) /
                                     (c.GrammarName(20) + ".bnf"));
    for (const auto* w : words) {
        if (!(w->m_nFlags & 8)) continue;
        ++cards;
        c.Resource(Section(177), kAnimation, w->m_strPicture);
        c.Resource(Section(177), kSound, w->m_strSound);
        const std::string answer = w->m_strText1.empty() ? w->m_strText2 : w->m_strText1 + " " + w->m_strText2;
        if (grammar.find("\"" + answer.substr(0, answer.find(", -")) + "\"") == std::string::npos)
            c.Problem(Section(177), "\"" + answer + "\" is not in the words' grammar");
    }
    if (cards < 6) c.Problem(Section(177), "fewer than six words for the card game");
}

// The sections of the basic course's lesson bar, also a downloaded lesson's: introduction,
// vocabulary pages, dialogue, grammar and drill.
void CheckBasicLesson(Chapter& c) {
    ChapterDataManager& d = c.Data();
    const std::string& id = c.Id();
    // 330: the title and the points with their sounds, the movie, the palette picture.
    const auto points = records<CDATACIntroduction>(d.m_dlIntroduction);
    if (points.size() < 2) c.Problem(Section(330), "no points");
    for (const auto* p : points)
        if (!p->m_strSound.empty()) c.Resource(Section(330), kSound, p->m_strSound);
    c.File(Section(330), "DATA\\Movie\\Chap" + id + "Intro.MOV");
    c.Resource(Section(330), kAnimation, "ANI_INTRO" + id);
    // 226: three pages by list kind, each heading with its title, each page listening with its
    // grammar; the words' pictures and sounds.
    std::map<std::uint32_t, std::string> titles;
    for (const auto* h : records<CDATACHeadings>(d.m_dlHeadings)) titles[h->m_nID] = h->m_strText1;
    std::set<std::uint32_t> pages;
    for (const auto* w : records<CDATACVocabulary>(d.m_dlVocabulary)) {
        if (w->m_nKind < 1 || w->m_nKind > 3) continue;
        pages.insert(w->m_nKind);
        if (w->m_nHeadingID != 0 && titles[w->m_nHeadingID].empty()) c.Problem(Section(226, w->m_strText2), "under no heading");
        c.Resource(Section(226), kSound, w->m_strSound);
        if (!w->m_strPicture.empty()) c.Resource(Section(226), kAnimation, w->m_strPicture);
    }
    if (!pages.count(1)) c.Problem(Section(226), "no words");
    for (std::uint32_t page : pages) c.Grammar(Section(226), c.GrammarName(20) + std::string(1, static_cast<char>('a' + page - 1)));
    // 332: the groups of the communication activity, each with its picture and answers.
    std::string first;
    const auto groups = BuildComGroups(&d.m_dlChapterActivitiesManager, &d.m_dlDialogManager, &d.m_dlVocabulary,
                                       c.Downloaded(), &first);
    if (groups.empty()) c.Problem(Section(332), "no groups");
    for (const auto& g : groups) {
        c.Resource(Section(332), kSound, g->m_strSound);
        c.Resource(Section(332), kAnimation, g->m_strPicture);
        for (const CComAnswer& answer : g->answers) {
            c.Resource(Section(332), kSound, answer.answer->m_strSound);
            if (answer.reply) c.Resource(Section(332), kSound, answer.reply->m_strSound);
            const std::uint32_t kind = answer.answer->m_nKind;
            c.Grammar(Section(332), c.GrammarName(20) + (kind == 4 || kind == 1 ? "a" : kind == 2 ? "b" : "c"));
        }
    }
    // 334: the points, a movie each in the basic course, a page each in a downloaded lesson.
    GrammarPoints grammar;
    if (grammar.Load(&d.m_dlGrammarAction) != GrammarPoints::Result::Loaded) {
        c.Problem(Section(334), "no grammar points");
    } else {
        for (int i = 0; i < grammar.points; ++i) {
            const auto at = static_cast<std::size_t>(i);
            if (c.Downloaded())
                c.File(Section(334, grammar.title[at]), "DATA\\HTML\\" + grammar.page[at]);
            else
                c.File(Section(334, grammar.title[at]), "Movie\\" + grammar.movie[at]);
        }
    }
    // 333: every row of the drill.
    CheckExerciseList(c, 333, {2, 5, 8});
}

// The chapters the menus reach: the basic course's lessons and the themed courses' chapters from
// the course items, the downloadable lessons from the lesson server's folder.
struct Reached {
    std::string id;
    bool basic;
    bool downloaded;
};

std::vector<Reached> ReachedChapters() {
    InfoManager info("");
    info.m_strGlobalPath = (kBuilt / "DATA" / "global.plv").string();
    EXPECT_TRUE(info.m_GlobalDataManager.LoadAll());
    std::vector<Reached> out;
    std::set<std::string> seen;
    for (const auto* item : records<CDATAGCourseItems>(info.m_GlobalDataManager.m_dlCourseItems))
        if (seen.insert(item->m_strChapter).second) out.push_back({item->m_strChapter, item->m_nCourse == 1, false});
    for (const auto& folder : fs::directory_iterator(kBuilt / "Netpacks")) out.push_back({folder.path().filename().string(), true, true});
    return out;
}

std::string Listed(const std::vector<std::string>& problems) {
    std::string out;
    for (const std::string& p : problems) out += "\n  " + p;
    return out;
}

TEST(CourseSections, EveryChapterTheMenusReachHasWhatEachOfItsSectionsReads) {
    const std::vector<Reached> chapters = ReachedChapters();
    // The themed courses, the basic lessons and both downloadable lessons.
    for (const char* id : {"01", "02", "50", "A1", "B1"})
        EXPECT_TRUE(std::any_of(chapters.begin(), chapters.end(), [&](const Reached& r) { return r.id == id; })) << id;
    for (const Reached& reached : chapters) {
        Chapter c(reached.id, reached.downloaded);
        if (c.Opened()) {
            if (reached.basic)
                CheckBasicLesson(c);
            else
                CheckExtendedChapter(c);
        }
        EXPECT_TRUE(c.Problems().empty()) << "chapter " << reached.id << ":" << Listed(c.Problems());
    }
}

// The category an activity's dialog files its result under on the exercise screens, 0 for a type
// without a dialog: listen and click and see and say under vocabulary (2); fill in the blank under
// the story's reading (5) or dialog (8) as its record is, else grammar (7); the others under dialog.
int ResultCategory(std::uint32_t type, std::uint32_t category) {
    if (type == 4 || type == 5) return 2;
    if (type >= 8 && type <= 11) return category == 5 ? 5 : category == 8 ? 8 : 7;
    if ((type >= 12 && type <= 17) || type == 28 || type == 30) return 8;
    return 0;
}

// Every activity a learner can finish in a lesson has its row in the course's list of every
// lesson's activities, so the progress screen reports its result, and no row waits for a result
// that nothing records (the lesson would never count as done). What a lesson records: its exercise
// rows (categories 2, 5 and 8), each filed by its dialog; its grammar drill's exercises under
// grammar (7); its conversation under 9 as activity 18 (the report adds the guided run, 31, itself).
// Records of one type on both sides of the exercise lists (vocabulary and reading, dialog) or on the
// grammar drill are counted apart, so they give one result each, and one row stands for them.
TEST(CourseSections, EveryActivityALearnerFinishesHasItsProgressRow) {
    const auto named = [](std::uint32_t type) {
        return type != 6 && type != 7 && type != 17 && !variables().GetString("Implementation" + std::to_string(type)).empty();
    };
    for (const Reached& reached : ReachedChapters()) {
        Chapter c(reached.id, reached.downloaded);
        if (!c.Opened()) {
            ADD_FAILURE() << "chapter " << reached.id << ":" << Listed(c.Problems());
            continue;
        }
        ChapterDataManager& d = c.Data();
        // (category, type) -> (exercise side or grammar drill or conversation) -> records.
        std::map<std::pair<std::uint32_t, std::uint32_t>, std::map<int, int>> recorded;
        for (const auto* a : records<CDATACActivitiesManager>(d.m_dlChapterActivitiesManager)) {
            if (a->m_nCategory != 2 && a->m_nCategory != 5 && a->m_nCategory != 8) continue;
            if (const int category = ResultCategory(a->m_nActivityType, a->m_nCategory))
                ++recorded[{category, a->m_nActivityType}][a->m_nCategory == 8 ? 1 : 0];
        }
        const SortedDataMap* activities = d.m_dlChapterActivitiesManager.GetMap();
        for (const auto* link : records<CDATACGrammarManager>(d.m_dlChapterGrammarManager)) {
            const auto* a = activities ? dynamic_cast<const CDATACActivitiesManager*>(activities->Lookup(link->m_nValue1)) : nullptr;
            if (a && ResultCategory(a->m_nActivityType, a->m_nCategory)) ++recorded[{7, a->m_nActivityType}][2];
        }
        if (d.m_dlState.GetCount() > 0) ++recorded[{9, 18}][3];

        std::map<std::pair<std::uint32_t, std::uint32_t>, int> expected, rows;
        for (const auto& [key, counts] : recorded) {
            if (!named(key.second)) continue;
            for (const auto& [counter, n] : counts) expected[key] = std::max(expected[key], n);
        }
        for (const auto* a : records<CDATAGAllChaptersActivities>(c.Info().m_GlobalDataManager.m_dlAllChaptersActivities))
            if (a->m_strChapter == reached.id && named(a->m_nActivityType)) ++rows[{a->m_nCategory, a->m_nActivityType}];
        std::set<std::pair<std::uint32_t, std::uint32_t>> keys;
        for (const auto& [key, n] : expected) keys.insert(key);
        for (const auto& [key, n] : rows) keys.insert(key);
        for (const auto& key : keys)
            if (expected[key] != rows[key])
                c.Problem(Section(161), "activity " + std::to_string(key.second) + " under category " + std::to_string(key.first) +
                                            ": " + std::to_string(expected[key]) + " finished, " + std::to_string(rows[key]) +
                                            " rows");
        EXPECT_TRUE(c.Problems().empty()) << "chapter " << reached.id << ":" << Listed(c.Problems());
    }
}

// The hub's pre-test runs lesson 50's see-it-say-it and multiple-choice activities; the basic
// simulations listen with their states' grammars, and the lesson bar's vocabulary (reachable from a
// simulation) with the simulations' chapter's own.
TEST(CourseSections, ThePreTestAndTheSimulationsHaveTheirItemsAndGrammars) {
    Chapter lesson("50", false);
    ASSERT_TRUE(lesson.Opened());
    for (const auto* a : records<CDATACActivitiesManager>(lesson.Data().m_dlChapterActivitiesManager))
        if (a->m_nCategory == 8 && (a->m_nActivityType == 28 || a->m_nActivityType == 30)) CheckActivity(lesson, 328, *a);
    EXPECT_TRUE(lesson.Problems().empty()) << Listed(lesson.Problems());

    Chapter sims("51", false);
    ASSERT_TRUE(sims.Opened());
    CheckStates(sims, 348, variables().GetString("LanguagePrefix").substr(0, 1) + "51");
    sims.Grammar(Section(146), sims.GrammarName(20));
    EXPECT_TRUE(sims.Problems().empty()) << Listed(sims.Problems());
}

// Runs `check` on every chapter the menus reach that opens.
template <class Check>
void EveryOpenedChapter(Check check) {
    for (const Reached& reached : ReachedChapters()) {
        Chapter c(reached.id, reached.downloaded);
        if (c.Opened()) check(c);
    }
}

// A learner who writes the English of a how-do-you-say item as the course writes it (its second text),
// with its punctuation or without, in capitals or small letters, with blanks round it or doubled
// between its words, is right; a wrong word is wrong.
TEST(CourseSections, EveryHowDoYouSayItemTypedAsItsEnglishIsRight) {
    int items = 0;
    EveryOpenedChapter([&](Chapter& c) {
        for (const auto* h : records<CDATACHowDoYouSay>(c.Data().m_dlHowDoYouSay)) {
            ++items;
            const std::string& english = h->m_strPhrase2;
            SCOPED_TRACE("chapter " + c.Id() + ": " + english);
            const std::vector<std::string> answers = HowDoYouSayAnswers(h->m_strAnswer);
            std::string bare;
            std::copy_if(english.begin(), english.end(), std::back_inserter(bare),
                         [](char ch) { return std::strchr(",.?!", ch) == nullptr; });
            // The last word swapped for another, its marks kept.
            const std::size_t end = english.find_last_not_of(",.?!") + 1;
            const std::string wrong = english.substr(0, english.rfind(' ', end - 1) + 1) + "banana" + english.substr(end);
            // Blanks round it and doubled between its words.
            std::string loose = " ";
            for (const char ch : english) loose += ch == ' ' ? std::string("  ") : std::string(1, ch);
            const struct {
                std::string typed;
                bool right;
            } cases[] = {{english, true}, {bare, true}, {platform::cp1252::toLower(english), true},
                         {platform::cp1252::toUpper(bare), true}, {english + " ", true}, {loose + " ", true},
                         {wrong, false}};
            for (const auto& t : cases) EXPECT_EQ(HowDoYouSayTypedRight(t.typed, answers), t.right) << t.typed;
        }
    });
    EXPECT_GE(items, 10);
}

// The chapter's words as the card game reads them.
std::vector<GoFishWord> CardGameWords(Chapter& c) {
    std::vector<GoFishWord> vocabulary;
    for (const auto* v : records<CDATACVocabulary>(c.Data().m_dlVocabulary))
        vocabulary.push_back({v->m_nID, v->m_nFlags, v->m_strArticle(), v->m_strWord(), v->m_strNativeArticle(),
                              v->m_strNativeWord(), v->m_strSound, v->m_strPicture});
    return vocabulary;
}

// The game on the chapter's words with the learner holding `word` alone, his card selected: he is
// to ask for it.
void AskingFor(GoFishGame& game, const std::vector<GoFishWord>& vocabulary, const GoFishWord& word) {
    game.InitData(vocabulary);
    game.Arrange(game.Deck(), game.DeckSize(), {static_cast<int>(word.key)}, {});
    game.SetState(3);
    game.DisplayHand();
    game.OnButton(1602);
}

// Every card word of every chapter, typed as the card asks for it (its article and word, without an
// ending after ", -" that the card does not show), is right: the learner's turn goes on.
TEST(CourseSections, EveryCardWordTypedAsItsArticleAndWordIsRight) {
    int cards = 0;
    EveryOpenedChapter([&](Chapter& c) {
        const std::vector<GoFishWord> vocabulary = CardGameWords(c);
        for (const GoFishWord& word : vocabulary) {
            if (!(word.flags & kGoFishWordFlag)) continue;
            ++cards;
            const std::string typed = GoFishCutContinuation(GoFishCombine(word.article, word.word));
            SCOPED_TRACE("chapter " + c.Id() + ": " + typed);
            gofish_test::FakePort port;
            GoFishGame game(port);
            AskingFor(game, vocabulary, word);
            ASSERT_EQ(game.State(), 4);
            port.answer = typed;
            game.ProcessAnswer();
            EXPECT_TRUE(port.boxes.empty()) << port.boxes.front().first;
            EXPECT_EQ(game.State(), 5);
        }
    });
    EXPECT_GE(cards, 12);
}

// What the program's recognizer hears in one grammar of a speech database folder: the engine
// listening in continuous mode to a microphone's buffers, as the speech server has it listen for a
// screen, so that its own end-pointing finds the utterance in what the microphone gave.
class LiveRecognizer {
public:
    LiveRecognizer(const fs::path& database, const std::string& grammar) {
        db_ = engine_.asrDbOpen(database.string().c_str());
        rec_ = db_ >= platform::speech::kFirstHandle ? engine_.asrRecOpen(db_, "Desktop", 1, 0, 0) : 0;
        if (rec_ < platform::speech::kFirstHandle) return;
        platform::speech::ContextEntry context;
        context.context = engine_.asrCtxOpen(db_, database.string().c_str(), grammar.c_str(), 0);
        ready_ = context.context >= platform::speech::kFirstHandle &&
                 engine_.asrRecSetMode(rec_, platform::speech::kModeContinuous) == platform::speech::kAsrOk &&
                 engine_.asrRecCtxActivate(rec_, &context, 1, 0) == platform::speech::kAsrOk &&
                 speechtest::waitForStates(engine_, rec_, mailbox_, {3, 4, 5}, seen_);
    }
    bool Ready() const { return ready_; }

    // The engine's result for what the microphone gave (16 kHz), or null when it heard nothing. The
    // result stays valid until the next call.
    const platform::speech::ASRResult* Hear(const std::vector<std::int16_t>& microphone) {
        seen_.clear();
        const platform::speech::WaveFormat format = platform::speech::pcm16Format(16000);
        if (engine_.asrRecAcqOpen(rec_, &format, platform::speech::kSourceProgramBuffers) != platform::speech::kAsrOk ||
            engine_.asrRecStart(rec_, 1, 0) != platform::speech::kAsrOk)
            return nullptr;
        constexpr std::size_t kBuffer = 320; // 20 ms, as capture hands them over
        for (std::size_t at = 0; at < microphone.size(); at += kBuffer) {
            const std::size_t n = std::min(kBuffer, microphone.size() - at);
            engine_.asrRecAcqWaveBuffer(rec_, microphone.data() + at, static_cast<std::uint32_t>(n * 2));
        }
        // The stop decodes what is still under way before the recognizer is idle.
        engine_.asrRecStop(rec_);
        EXPECT_TRUE(speechtest::waitForStates(engine_, rec_, mailbox_, {4, 1}, seen_)) << speechtest::trace(seen_);
        engine_.asrRecAcqClose(rec_);
        EXPECT_TRUE(speechtest::waitForStates(engine_, rec_, mailbox_, {0, 3}, seen_)) << speechtest::trace(seen_);
        platform::speech::EngineMessage m;
        while (mailbox_.take(m, std::chrono::milliseconds(0))) seen_.push_back(std::move(m));
        for (const auto& message : seen_)
            if (message.message == platform::speech::ASRM_RESULT)
                return reinterpret_cast<const platform::speech::ASRResult*>(message.lParam);
        return nullptr;
    }

private:
    speechtest::Mailbox mailbox_;
    platform::speech::SphinxEngine engine_{mailbox_.sink()};
    platform::speech::AsrHandle db_ = 0;
    platform::speech::AsrHandle rec_ = 0;
    bool ready_ = false;
    std::vector<platform::speech::EngineMessage> seen_;
};

// The card game's screen with the chapter's grammar name, as the screen asks the chapter for it.
struct ChapterGamePort : gofish_test::FakePort {
    explicit ChapterGamePort(std::string name) : name(std::move(name)) {}
    std::string GrammarName() override { return name; }
    std::string name;
};

// Every card word of every chapter, said after the quiet a microphone gives before the voice (0.3 to
// 0.6 s of a room's faint noise), asks for its card: the program's recognizer hears it in the grammar
// the game opened, and the game, handed the result as its screen hands it over (through a speech
// client, then the game's own judgement), takes it for the card asked for. In espeak-ng voices that
// no other test speaks with and an MBROLA voice at a speed of its own; the words are spoken once and
// kept in the build folder.
TEST(CourseSections, EveryCardWordSaidAfterAMicrophonesQuietAsksForItsCard) {
    if (!fs::exists("/usr/bin/espeak-ng") || !fs::exists("/usr/bin/sox")) GTEST_SKIP() << "no espeak-ng or sox";
    const struct {
        const char* voice;
        int wordsPerMinute;
    } speakers[] = {{"en-us+klatt6", 165}, {"en-us+edward", 175}, {"en-us+john", 160}, {"en-us+adam", 170}, {"mb-us3", 150}};
    int cards = 0, asks = 0;
    std::string unheard;
    EveryOpenedChapter([&](Chapter& c) {
        const std::vector<GoFishWord> vocabulary = CardGameWords(c);
        std::unique_ptr<LiveRecognizer> listener; // on the grammar the game opens
        for (const GoFishWord& word : vocabulary) {
            if (!(word.flags & kGoFishWordFlag)) continue;
            ++cards;
            const std::string said = GoFishCutContinuation(GoFishCombine(word.article, word.word));
            for (const auto& speaker : speakers) {
                SCOPED_TRACE("chapter " + c.Id() + ": " + said + " in " + speaker.voice);
                ChapterGamePort port(c.GrammarName(20));
                GoFishGame game(port);
                game.ToggleSpeech();
                AskingFor(game, vocabulary, word);
                ASSERT_EQ(game.State(), 4);
                ASSERT_TRUE(port.listening);
                if (!listener) {
                    listener = std::make_unique<LiveRecognizer>(c.GrammarFolder(), port.grammar);
                    ASSERT_TRUE(listener->Ready()) << port.grammar;
                }
                const auto voice =
                    speechtest::samplesAt(speechtest::spokenAtOnce(said, speaker.voice, speaker.wordsPerMinute), 16000);
                ASSERT_GT(voice.size(), 1600u) << "espeak-ng or sox failed";
                using namespace testsupport::sounds;
                const double lead = 0.3 + 0.1 * (asks++ % 4);
                const auto quiet = [](double seconds) { return fadingNoise(seconds, 30); };
                const std::vector<std::int16_t> microphone = then(quiet(lead), then(voice, quiet(1)));

                // The screen's result callback: the best phrase and every result to the game.
                std::string heard = "nothing";
                CKWSpeechClient* client = nullptr;
                CKWSpeechClient screen(
                    true,
                    [&](SRResultRecord* best, void*) {
                        if (best == nullptr) return 1;
                        std::vector<std::pair<std::string, int>> results;
                        SRResultRecord entry;
                        for (int r = client->GetFirstResult(entry); r == 0; r = client->GetNextResult(entry))
                            results.emplace_back(entry.phrase, entry.score);
                        game.OnScore(game.SpeechScore(best->phrase, best->score, results));
                        return 1;
                    },
                    {}, nullptr);
                client = &screen;
                const platform::speech::ASRResult* result = listener->Hear(microphone);
                if (result != nullptr && result->count > 0) {
                    heard = std::string(result->texts) + " " + std::to_string(result->scores[0]);
                    screen.OnResults(result);
                }
                if (game.State() != 5)
                    unheard += "\n  chapter " + c.Id() + " \"" + said + "\" in " + speaker.voice + " after " +
                               std::to_string(static_cast<int>(lead * 1000)) + " ms: heard " + heard;
            }
        }
    });
    EXPECT_GE(cards, 12);
    EXPECT_TRUE(unheard.empty()) << "card words that asked for nothing:" << unheard;
}

// A see-it-say-it picture is answered by one phrase of those beside it: no wrong answer is a word
// whose own picture is the one on show (the learner who says it would be told wrong).
TEST(CourseSections, NoWrongAnswerBesideAPictureIsAWordWithThatPicture) {
    int items = 0;
    EveryOpenedChapter([&](Chapter& c) {
        for (const auto* a : records<CDATACActivitiesManager>(c.Data().m_dlChapterActivitiesManager)) {
            if (a->m_nActivityType != 28) continue;
            for (const DialogItem& item : LoadDialogItems(c.Info(), a->m_nID, 5)) {
                ++items;
                for (const DialogAnswer& answer : item.answers) {
                    if (answer.IsRight() || answer.answer->m_strPicture.empty()) continue;
                    EXPECT_FALSE(c.SamePicture(item.picture, answer.answer->m_strPicture))
                        << "chapter " << c.Id() << ": the picture of \"" << item.word << "\" is also \""
                        << answer.answer->m_strWord() << "\"'s";
                }
            }
        }
    });
    EXPECT_GE(items, 3);
}

// The state engine on a chapter's simulation records, as its sims manager gives them: every record
// in a conversation, those of one simulation in the basic ones. It says what the engine last asked
// for: a movie (which the test lets end), listening, or nothing.
class RecordedSims : public IPLVSimsManager {
public:
    enum class Asked { Nothing, Movie, Listening };

    RecordedSims(ChapterDataManager& data, std::optional<std::int32_t> sim) {
        data.m_dlState.ForEach([&](CDATABase* r) {
            if (auto* s = dynamic_cast<CDATACSimSTATE*>(r); s && (!sim || s->m_nSimID == *sim)) states_.push_back(s);
        });
        data.m_dlTrans.ForEach([&](CDATABase* r) {
            if (auto* t = dynamic_cast<CDATACSimTRANS*>(r); t && (!sim || t->m_nSimID == *sim)) trans_.push_back(t);
        });
    }
    const std::vector<CDATACSimSTATE*>& States() const { return states_; }
    Asked asked = Asked::Nothing;

    HRESULT InitSimsManager(const SimsInitStruct*) override { return S_OK; }
    HRESULT HandleCommand(const CommandStruct*) override { return S_OK; }
    HRESULT HandleSR(SRStruct*) override {
        asked = Asked::Listening;
        return S_OK;
    }
    HRESULT HandleMedia(const MediaStruct* media) override {
        if (media->m_eCommand == 0 || media->m_eCommand == 2) asked = Asked::Movie;
        return S_OK;
    }
    HRESULT GetAvailableResponses(void*, void*) override { return S_OK; }
    HRESULT FindSimsData(const FindDataStruct* find, SimsAllStruct* target) override {
        target->Clear();
        for (CDATACSimSTATE* s : states_) {
            if (s->m_iSTATE_ID != find->m_nState) continue;
            target->m_aState.push_back(s);
            for (CDATACSimTRANS* t : trans_)
                if (t->m_nStateID == s->m_iSTATE_ID) target->m_aTrans.push_back(t);
            return S_OK;
        }
        return E_INVALIDARG;
    }
    HRESULT InitForState(std::int32_t) override { return S_OK; }
    HRESULT DoDebug() override { return S_OK; }
    ISimsDebugPanel* GetDebugPanel() const override { return nullptr; }

private:
    std::vector<CDATACSimSTATE*> states_;
    std::vector<CDATACSimTRANS*> trans_;
};

// From every question of every conversation and basic simulation, a learner who is not understood,
// or who says nothing, is let through: within the question's retries the engine listens in another
// state or the simulation ends, instead of asking the same question again and again.
TEST(CourseSections, MissesAndSilencesLeaveEveryQuestionWithinItsRetries) {
    std::vector<std::pair<std::string, bool>> chapters = {{"51", false}}; // the basic simulations' chapter, installed
    for (const Reached& reached : ReachedChapters())
        if (!reached.basic) chapters.emplace_back(reached.id, reached.downloaded);
    int questions = 0;
    for (const auto& [id, downloaded] : chapters) {
        Chapter c(id, downloaded);
        if (!c.Opened()) continue;
        const bool basic = id == "51";
        std::set<std::int32_t> sims;
        for (const auto* s : records<CDATACSimSTATE>(c.Data().m_dlState)) sims.insert(basic ? s->m_nSimID : 0);
        for (const std::int32_t sim : sims) {
            RecordedSims manager(c.Data(), basic ? std::optional<std::int32_t>(sim) : std::nullopt);
            for (const CDATACSimSTATE* question : manager.States()) {
                if (question->m_nStateType != 0) continue;
                for (const bool silent : {false, true}) {
                    ++questions;
                    const std::string what = "chapter " + id + (basic ? " simulation " + std::to_string(sim) : "") + " state " +
                                             std::to_string(question->m_iSTATE_ID) + (silent ? ", silent" : ", not understood");
                    CSimsStateEngine engine(&manager, basic ? SimsVariant::Basic : SimsVariant::Conversation);
                    SimsInitEngine reset;
                    ASSERT_EQ(engine.InitStateEngine(&reset), S_OK) << what;
                    // Until the engine waits for the learner or the simulation ends, each movie ends.
                    const auto settle = [&](HRESULT code) {
                        for (int movies = 0; code == S_OK && manager.asked == RecordedSims::Asked::Movie && movies < 100; ++movies) {
                            manager.asked = RecordedSims::Asked::Nothing;
                            code = engine.SegmentDone(SIMNTF_MOVIEFINISHED, 0);
                        }
                        return code;
                    };
                    SimsChangeState ask{question->m_iSTATE_ID, SIMCS_NEWSTATE};
                    manager.asked = RecordedSims::Asked::Nothing;
                    ASSERT_EQ(settle(engine.ChangeState(&ask)), S_OK) << what;
                    ASSERT_EQ(manager.asked, RecordedSims::Asked::Listening) << what;
                    bool through = false;
                    for (int miss = 0; miss <= question->m_nMaxRetries && !through; ++miss) {
                        SRCodeStruct heard;
                        std::strcpy(heard.m_szResult, silent ? "" : "###");
                        StateResStruct next;
                        manager.asked = RecordedSims::Asked::Nothing;
                        const HRESULT code = settle(engine.ProcessRec(&heard, &next));
                        ASSERT_GE(code, 0) << what;
                        through = code == SIMS_S_STOP || next.m_nState == 0 ||
                                  (manager.asked == RecordedSims::Asked::Listening &&
                                   engine.GetCurrentState()->m_iSTATE_ID != question->m_iSTATE_ID);
                    }
                    EXPECT_TRUE(through) << what << ": still asked after " << question->m_nMaxRetries + 1 << " misses";
                }
            }
        }
    }
    EXPECT_GE(questions, 2 * 10);
}

} // namespace course_sections
