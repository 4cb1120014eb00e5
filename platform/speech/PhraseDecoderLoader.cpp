// The program's PhraseDecoder: each call goes to the decoder of the speech module, loaded with the
// first call (DecoderModule.h). Without the module no decoder is made, and the error says why.
#include "platform/speech/DecoderModule.h"
#include "platform/speech/PhraseDecoder.h"

namespace platform::speech {

// The module's function table and the decoder it made. The member functions that need a decoder
// call through both pointers without a null test, because create is where an instance is built and
// it does so once both are set.
struct PhraseDecoder::Impl {
    const DecoderModuleApi* api = nullptr;
    void* decoder = nullptr; // the module's own, owned
};

PhraseDecoder::PhraseDecoder(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

PhraseDecoder::~PhraseDecoder() {
    // The decoder is an untyped pointer that unique_ptr could not release, so it goes back to the
    // destroy function of the table that made it.
    if (m_impl && m_impl->decoder) m_impl->api->destroy(m_impl->decoder);
}

// Fails with a null pointer in two ways: the module did not load, or the module made no decoder
// from this config. In both cases `error` was handed to the step that failed.
std::unique_ptr<PhraseDecoder> PhraseDecoder::create(const DecoderConfig& config, std::string& error) {
    const DecoderModuleApi* module = decoderModule(&error);
    if (!module) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->api = module;
    impl->decoder = module->create(config, error);
    if (!impl->decoder) return nullptr;
    // The constructor is private, so std::make_unique could not reach it.
    return std::unique_ptr<PhraseDecoder>(new PhraseDecoder(std::move(impl)));
}

// Static, so there is no decoder to borrow the table from and the module is asked for here.
// Without it the answer is an empty list.
std::vector<std::string> PhraseDecoder::wordsOf(std::string_view text) {
    const DecoderModuleApi* module = decoderModule();
    return module ? module->wordsOf(text) : std::vector<std::string>{};
}

bool PhraseDecoder::knowsWord(const std::string& word) const { return m_impl->api->knowsWord(m_impl->decoder, word); }

bool PhraseDecoder::setPhrases(const std::vector<std::vector<std::string>>& phrases, std::string& error) {
    return m_impl->api->setPhrases(m_impl->decoder, phrases, error);
}

std::vector<ScoredPhrase> PhraseDecoder::decode(const std::int16_t* samples, std::size_t count, int rejection,
                                                DecodeDiagnostics* diagnostics) {
    return m_impl->api->decode(m_impl->decoder, samples, count, rejection, diagnostics);
}

bool PhraseDecoder::speechOver(const std::int16_t* samples, std::size_t count) {
    const DecoderModuleApi* module = decoderModule();
    // Without the module the answer is false, which reads as speech that is still going on.
    return module && module->speechOver(samples, count);
}

std::uint16_t PhraseDecoder::scoreForGap(double gap, int rejection) {
    const DecoderModuleApi* module = decoderModule();
    return module ? module->scoreForGap(gap, rejection) : 0;
}

} // namespace platform::speech
