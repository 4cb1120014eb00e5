// A simulation's answers from chapter data: each line an answer's action ("12 K1=2 K9=3", with a
// target state and key settings), applied by the state engine of both variants, which then checks a
// transition whose ten key pairs come from the same line's numbers.
#include "sims/SimsRecords.h"
#include "sims/SimsStateEngine.h"
#include "tests/fuzz/FuzzFields.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto records = fuzzfields::records(data, size, 32);
    for (const SimsVariant variant : {SimsVariant::Basic, SimsVariant::Conversation}) {
        CSimsStateEngine engine(nullptr, variant);
        for (const fuzzfields::Record& r : records) {
            engine.ApplyAction(r.text(0));
            CDATACSimTRANS transition;
            for (std::size_t k = 0; k < transition.m_aKeys.size(); ++k) {
                transition.m_aKeys[k].m_nValue = static_cast<std::int32_t>(r.number(1 + k));
                transition.m_aKeys[k].m_nState = static_cast<std::int32_t>(k + 1);
            }
            engine.CheckKeys(transition);
        }
    }
    return 0;
}
