/*
 * Holds the fixed table of activity types and the changeable registry of functions that make their
 * dialogs. The exercise screen looks up a type's row for its template and set-up, then asks the
 * registry for the maker. The table's order also numbers the counters behind the recorded
 * ordinals.
 */
#include "exercises/ActivityTable.h"

#include <array>
#include <map>

namespace {

// Rows may not be reordered freely, since CountedActivityIndex answers a row's position. Retired
// types keep their rows and so are still counted.
constexpr std::array<ActivityKind, 16> kKinds{{
    {4, 174, ActivitySetup::ListenAndClick, nullptr},
    {5, 199, ActivitySetup::Lamp, nullptr},
    {8, 180, ActivitySetup::FillInBlank, nullptr},
    {9, 180, ActivitySetup::FillInBlank, nullptr},
    {10, 180, ActivitySetup::FillInBlank, nullptr},
    {11, 180, ActivitySetup::FillInBlank, nullptr},
    {12, 220, ActivitySetup::Lamp, nullptr},
    {13, 173, ActivitySetup::DragAndMatch, nullptr},
    {14, 173, ActivitySetup::DragAndMatch, nullptr},
    {15, 173, ActivitySetup::DragAndMatch, nullptr},
    {16, 173, ActivitySetup::DragAndMatch, nullptr},
    {17, 173, ActivitySetup::DragAndMatch, nullptr},
    {27, 0, ActivitySetup::Retired, "Communication needs to be removed from the database"},
    {28, 357, ActivitySetup::SeeItSayIt, nullptr},
    {29, 0, ActivitySetup::Retired, "Match It needs to be removed from the database"},
    {30, 358, ActivitySetup::MultipleChoice, nullptr},
}};

// The counted types are exactly the types of the table, in its order.
static_assert(kKinds.size() == kCountedActivityTypes);

// A local static is built at the first call, so makers can be registered during static
// initialisation whatever the order of the source files.
std::map<int, ActivityDialogMaker>& makers() {
    static std::map<int, ActivityDialogMaker> m;
    return m;
}

} // namespace

const ActivityKind* FindActivityKind(int type) {
    for (const ActivityKind& kind : kKinds)
        if (kind.type == type) return &kind;
    return nullptr;
}

// Type 4 gives 0, type 13 gives 7 and type 30 gives 15.
int CountedActivityIndex(int type) {
    for (std::size_t i = 0; i < kKinds.size(); ++i)
        if (kKinds[i].type == type) return static_cast<int>(i);
    return -1;
}

ActivityDialogMaker SetActivityDialogMaker(int type, ActivityDialogMaker maker) {
    ActivityDialogMaker previous;
    const auto it = makers().find(type);
    // The old maker is moved out before its entry is overwritten or erased, so a caller can put it
    // back later.
    if (it != makers().end()) previous = std::move(it->second);
    if (maker)
        makers()[type] = std::move(maker);
    else
        makers().erase(type);
    return previous;
}

ActivityDialogMaker FindActivityDialogMaker(int type) {
    // Uses find because operator[] would add an empty entry for an unknown type. The caller gets a
    // copy of the maker.
    const auto it = makers().find(type);
    return it == makers().end() ? ActivityDialogMaker{} : it->second;
}
