// course_speak VOICE RATE: speaks texts in one espeak-ng voice and rate, each exactly as a fresh
// `espeak-ng -v VOICE -s RATE -w FILE TEXT` would. course/tools/espeak.py starts it and talks to it
// over stdin and stdout; course/tools/espeakhelper.py is the same helper in Python, used when this
// one is not built.
//
// A request is a length (4 bytes, little-endian) and the text in UTF-8; an answer is the status
// (0: spoken), the sample rate and a length (4 bytes each) and that many bytes of 16-bit mono
// samples. The library carries state from one text to the next, so it is readied once as the
// command line readies it (synchronous output to a callback, the voice, the rate) and each text is
// spoken in a forked child, which starts from exactly the state a fresh command line reaches. A
// fork of this small process costs a fraction of one of a Python interpreter.
#include <dlfcn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The few calls of espeak-ng's public interface used here, looked up at run time so that the build
// needs only the library the speech package installs.
using SynthCallback = int (*)(short* wav, int count, void* events);
struct EspeakLibrary {
    void (*initializePath)(const char* path) = nullptr;
    int (*initialize)(void* errorContext) = nullptr;
    int (*initializeOutput)(int mode, int bufferMs, const char* device) = nullptr;
    int (*sampleRate)() = nullptr;
    void (*setSynthCallback)(SynthCallback callback) = nullptr;
    int (*setVoiceByName)(const char* name) = nullptr;
    int (*setParameter)(int parameter, int value, int relative) = nullptr;
    int (*synth)(const void* text, size_t size, unsigned position, int positionType, unsigned endPosition,
                 unsigned flags, unsigned* id, void* userData) = nullptr;
};

constexpr int kSynchronousOutput = 0x0001;  // ENOUTPUT_MODE_SYNCHRONOUS
constexpr int kRateParameter = 1;           // espeakRATE
constexpr int kPositionCharacter = 1;       // POS_CHARACTER
// The command line's: espeakCHARS_AUTO | espeakPHONEMES | espeakENDPAUSE.
constexpr unsigned kSynthFlags = 0x0000 | 0x0100 | 0x1000;

int spokenFd = -1;  // in a child: the pipe the samples go to as the library hands them over
bool spokenOk = true;

bool writeAll(int fd, const void* data, size_t size);

int onSamples(short* wav, int count, void*) {
    if (wav != nullptr && count > 0 && spokenOk) spokenOk = writeAll(spokenFd, wav, static_cast<size_t>(count) * 2);
    return 0;
}

template <typename F>
bool lookUp(void* handle, const char* name, F& function) {
    function = reinterpret_cast<F>(dlsym(handle, name));
    return function != nullptr;
}

bool readyLibrary(EspeakLibrary& lib, const char* voice, int rate) {
    void* handle = dlopen("libespeak-ng.so.1", RTLD_NOW);
    if (handle == nullptr) {
        std::fprintf(stderr, "course_speak: %s\n", dlerror());
        return false;
    }
    if (!lookUp(handle, "espeak_ng_InitializePath", lib.initializePath) ||
        !lookUp(handle, "espeak_ng_Initialize", lib.initialize) ||
        !lookUp(handle, "espeak_ng_InitializeOutput", lib.initializeOutput) ||
        !lookUp(handle, "espeak_ng_GetSampleRate", lib.sampleRate) ||
        !lookUp(handle, "espeak_SetSynthCallback", lib.setSynthCallback) ||
        !lookUp(handle, "espeak_ng_SetVoiceByName", lib.setVoiceByName) ||
        !lookUp(handle, "espeak_SetParameter", lib.setParameter) || !lookUp(handle, "espeak_Synth", lib.synth)) {
        std::fprintf(stderr, "course_speak: the speech library lacks a call this helper needs\n");
        return false;
    }
    lib.initializePath(nullptr);
    if (lib.initialize(nullptr) != 0 || lib.initializeOutput(kSynchronousOutput, 0, nullptr) != 0) {
        std::fprintf(stderr, "course_speak: the speech library could not be initialised\n");
        return false;
    }
    lib.setSynthCallback(onSamples);
    if (lib.setVoiceByName(voice) != 0 || lib.setParameter(kRateParameter, rate, 0) != 0) {
        std::fprintf(stderr, "course_speak: no voice %s at rate %d\n", voice, rate);
        return false;
    }
    return true;
}

bool readExactly(int fd, void* data, size_t size) {
    char* at = static_cast<char*>(data);
    while (size > 0) {
        ssize_t n = read(fd, at, size);
        if (n <= 0) return false;
        at += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool writeAll(int fd, const void* data, size_t size) {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = write(fd, at, size);
        if (n <= 0) return false;
        at += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A buffer of the parent that a fork leaves out of the child: the parent's writes to it after each
// fork then cost no copy-on-write fault (a fault is dear on a virtual machine).
class ParentBuffer {
public:
    bool append(const char* data, size_t size) {
        if (used_ + size > capacity_ && !grow(used_ + size)) return false;
        std::memcpy(base_ + used_, data, size);
        used_ += size;
        return true;
    }
    void clear() { used_ = 0; }
    const char* data() const { return base_; }
    size_t size() const { return used_; }

private:
    bool grow(size_t need) {
        size_t capacity = capacity_ == 0 ? (size_t{1} << 20) : capacity_;
        while (capacity < need) capacity *= 2;
        void* fresh = mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (fresh == MAP_FAILED) return false;
        madvise(fresh, capacity, MADV_DONTFORK);
        if (base_ != nullptr) {
            std::memcpy(fresh, base_, used_);
            munmap(base_, capacity_);
        }
        base_ = static_cast<char*>(fresh);
        capacity_ = capacity;
        return true;
    }

    char* base_ = nullptr;
    size_t capacity_ = 0;
    size_t used_ = 0;
};

// Speaks the text in a child of this readied process into `answer` after its 12-byte header;
// false if the child failed.
bool speakInChild(const EspeakLibrary& lib, const std::string& text, ParentBuffer& answer) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return false;
    pid_t child = fork();
    if (child < 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        return false;
    }
    if (child == 0) {
        close(pipeFds[0]);
        spokenFd = pipeFds[1];
        bool ok = lib.synth(text.c_str(), text.size() + 1, 0, kPositionCharacter, 0, kSynthFlags, nullptr, nullptr) ==
                  0;
        _exit(ok && spokenOk ? 0 : 1);
    }
    close(pipeFds[1]);
    bool ok = true;
    char buffer[65536];
    for (;;) {
        ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        ok = ok && answer.append(buffer, static_cast<size_t>(n));
    }
    close(pipeFds[0]);
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: course_speak VOICE RATE  (texts on stdin, samples on stdout)\n");
        return 2;
    }
    EspeakLibrary lib;
    bool ready = readyLibrary(lib, argv[1], std::atoi(argv[2]));
    uint32_t rate = ready ? static_cast<uint32_t>(lib.sampleRate()) : 0;
    ParentBuffer answer;
    char header[12];
    for (;;) {
        unsigned char head[4];
        if (!readExactly(0, head, sizeof head)) return 0;
        uint32_t size = head[0] | (head[1] << 8) | (head[2] << 16) | (static_cast<uint32_t>(head[3]) << 24);
        std::string text(size, '\0');
        if (!readExactly(0, text.data(), size)) return 0;
        answer.clear();
        answer.append(header, sizeof header);  // filled in below
        bool ok = ready && speakInChild(lib, text, answer);
        uint32_t fields[3] = {ok ? 0u : 1u, rate, ok ? static_cast<uint32_t>(answer.size() - sizeof header) : 0u};
        for (int f = 0; f < 3; ++f) {
            for (int i = 0; i < 4; ++i) header[4 * f + i] = static_cast<char>((fields[f] >> (8 * i)) & 0xFF);
        }
        std::memcpy(const_cast<char*>(answer.data()), header, sizeof header);
        if (!writeAll(1, answer.data(), ok ? answer.size() : sizeof header)) return 1;
    }
}
