#pragma once
// What the vocabulary activities' tests share: pictures in the library, a chapter's words with
// their pictures, sounds and drill marks, a random sequence that counts, and a fixed clock.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ExerciseFixture.h"
#include "data/UserRecords.h"
#include "framework/EditBox.h"
#include "speech/SpeechRec.h"
#include "platform/core/Clock.h"
#include "platform/core/CrtRandom.h"

namespace exercise_test {

// Six pictures of six solid colours (palette indexes 30..35), PIC_A to PIC_F.
inline void PictureArtwork(resources::LibraryWriter& w) {
    ExerciseArtwork(w);
    for (int i = 0; i < 6; ++i)
        AddArtwork(w, "PIC_" + std::string(1, static_cast<char>('A' + i)), 3001 + i, 20, 20,
                   static_cast<std::uint8_t>(30 + i));
}

// A counter as the random sequence: every draw answers the next number.
class CountingRand : public platform::RandSource {
public:
    int next() override { return n++ % (platform::CRT_RAND_MAX + 1); }
    int n = 0;
};

struct Word {
    int key;
    const char* picture; // "" for none
    std::uint32_t flags;
    const char* article = "";
    const char* word = "";
};

class VocabularyTest : public ExerciseTest {
protected:
    explicit VocabularyTest(const std::string& variables,
                            const std::function<void(resources::LibraryWriter&)>& artwork = PictureArtwork)
        : ExerciseTest(variables, artwork) {}
    void SetUp() override {
        ExerciseTest::SetUp();
        previousRand = platform::setRandSource(&rand);
        previousClock = platform::setClock(&clock);
        // The fixture's one library stands in for the chapter's.
        frame.SetChapterLibraryName(app.GetResourceManager()->GetLibrary(1)->GetName());
    }
    void TearDown() override {
        platform::setRandSource(previousRand);
        platform::setClock(previousClock);
        ExerciseTest::TearDown();
    }
    // The chapter's words: native word "word<key>", sound "SND_W<key>".
    void Words(const std::vector<Word>& words) {
        DataList& list = frame.info.m_ChapterDataManager.m_dlVocabulary;
        list.RemoveAll();
        if (list.GetMap()) list.GetMap()->OrderMap().RemoveAll();
        for (const Word& w : words) {
            auto record = std::make_unique<CDATACVocabulary>();
            record->m_nID = static_cast<std::uint32_t>(w.key);
            record->m_nOrder = w.key;
            record->m_strText1 = w.article;
            record->m_strText2 = w.word;
            record->m_strText4 = "word" + std::to_string(w.key);
            record->m_strSound = "SND_W" + std::to_string(w.key);
            record->m_strPicture = w.picture;
            record->m_nFlags = w.flags;
            list.Add(std::move(record));
        }
        list.Sort();
    }
    // The sounds asked for, as the boxes of missing sounds name them.
    std::vector<std::string> Sounds() const {
        std::vector<std::string> out;
        for (const std::string& box : boxes)
            if (box.rfind("Sound not found:  ", 0) == 0) out.push_back(box.substr(18));
        return out;
    }
    // Scores recorded for (section, type) by `act`, in order: the learner's file keeps the latest
    // score only, so a result shows as a new time on the record.
    std::vector<unsigned> ScoresOf(unsigned section, unsigned type, const std::function<void()>& act) {
        frame.info.m_UserDataManager.m_dlProgress.ForEach(
            [](CDATABase* r) { static_cast<CDATAUsrProgress*>(r)->m_strDateTime = "seen"; });
        act();
        std::vector<unsigned> out;
        frame.info.m_UserDataManager.m_dlProgress.ForEach([&](CDATABase* record) {
            const auto* r = static_cast<const CDATAUsrProgress*>(record);
            if (r->m_nSection == section && r->m_nActivity == type && r->m_strDateTime != "seen") out.push_back(r->m_nScore);
        });
        return out;
    }

    // The screen `screenId` with one row of `type` in `category`, which it opens; `out` the dialog.
    template <class Dialog>
    Dialog& OpenActivity(Dialog*& out, int type, int category, std::uint16_t screenId) {
        Records({{1, type, category, "", 1}});
        Open(screenId);
        out = dynamic_cast<Dialog*>(screen->GetActivity());
        EXPECT_NE(out, nullptr);
        return *out;
    }
    // The record control's score for a spoken answer.
    void SendScore(const TWnd& dialog, int percent) {
        ui::sendMessage(dialog.GetSafeHwnd(), MSG_RECOBJ_SCORE, static_cast<ui::WPARAM>(percent), 0);
        desk.pumpPending();
    }
    // `text` typed into the dialog's box and entered.
    template <class Dialog>
    static void TypeAnswer(Dialog& dialog, const std::string& text) {
        dialog.GetTypingBox()->SetText(text);
        dialog.TypedAnswer();
    }

    CountingRand rand;
    platform::RandSource* previousRand = nullptr;
    platform::FakeClock clock{1000, 1773483630450};
    platform::Clock* previousClock = nullptr;
};

} // namespace exercise_test
