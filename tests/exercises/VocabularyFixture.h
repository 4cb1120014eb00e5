#pragma once
// What the vocabulary activities' tests share: pictures in the library, a chapter's words with
// their pictures, sounds and drill marks, a random sequence that counts, and a fixed clock.
#include <array>
#include <cstdlib>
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

    // The speaking dialogs' layout: `dialog` placed over a client area of `width` x `height`; a
    // control's rectangle in it; a rectangle of the 400 x 300 reference area scaled to it; whether
    // two rectangles differ by two pixels at most on every edge (the anchors round).
    void PlaceDialog(const TWnd& dialog, int width, int height) {
        ui::moveWindow(dialog.GetSafeHwnd(), Rect::fromSize(220, 130, width, height));
        desk.pumpPending();
    }
    static Rect InDialog(const TWnd& dialog, const TWnd& control) {
        return ui::mapWindowRect({}, dialog.GetSafeHwnd(), ui::getWindowRect(control.GetSafeHwnd()));
    }
    static Rect OnReference(const TWnd& dialog, int left, int top, int right, int bottom) {
        const Rect c = ui::getClientRect(dialog.GetSafeHwnd());
        return {left * c.width() / 400, top * c.height() / 300, right * c.width() / 400, bottom * c.height() / 300};
    }
    static bool Near(const Rect& a, const Rect& b) {
        return std::abs(a.left - b.left) <= 2 && std::abs(a.top - b.top) <= 2 && std::abs(a.right - b.right) <= 2 &&
               std::abs(a.bottom - b.bottom) <= 2;
    }
    static std::string Show(const Rect& r) {
        return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
               std::to_string(r.bottom) + ")";
    }
    // The picture's place on the reference area: a square as high as half the area.
    static Rect PictureOnReference(const TWnd& dialog) {
        const Rect r = OnReference(dialog, 18, 38, 168, 188);
        return Rect::fromSize(r.left, r.top, r.height(), r.height());
    }
    // The dialog sizes of the three layouts' activity areas.
    static constexpr std::array<ui::Size, 3> kDialogSizes{{{400, 300}, {632, 426}, {794, 570}}};
    // The dialog placed at each size: its picture is a square half the area high at its place, the
    // record control in its own size at its place beside the picture; `boxes` checks the rest given
    // the picture's rectangle.
    void CheckSpeakingLayout(CExerciseBase& d, CAnimation* picture, const std::function<void(const Rect&)>& boxes) {
        ASSERT_TRUE(picture && d.m_pRecordControl);
        const Rect record = InDialog(d, *d.m_pRecordControl);
        for (const ui::Size size : kDialogSizes) {
            SCOPED_TRACE(testing::Message() << size.cx << " x " << size.cy);
            PlaceDialog(d, size.cx, size.cy);
            const Rect p = InDialog(d, *picture);
            EXPECT_TRUE(Near(p, PictureOnReference(d))) << Show(p);
            const Rect at = OnReference(d, 132, 137, 132, 137);
            const Rect r = InDialog(d, *d.m_pRecordControl);
            EXPECT_TRUE(Near(r, Rect::fromSize(p.right + 10, at.top, record.width(), record.height()))) << Show(r);
            boxes(p);
        }
    }

    CountingRand rand;
    platform::RandSource* previousRand = nullptr;
    platform::FakeClock clock{1000, 1773483630450};
    platform::Clock* previousClock = nullptr;
};

} // namespace exercise_test
