// Internal to the platform layer: the executable's PNG resources decoded
// ahead of their use, on a thread of their own, while the program opens
// its display and makes its windows. The skin's pictures are then ready
// when the dialogs ask for them (through GDI+ or CImage, which copy the
// resource's bytes first), instead of being decoded one after the other on
// the way to the first frame.
//
// PngDecoder::decode asks here first (take): bytes equal to a resource
// decoded ahead get that result, exactly what decoding them would give,
// error message included. Each result is handed out once and then
// forgotten, so that no picture is kept twice; a picture the worker has
// not started yet is decoded by the caller at once, and one it is working
// on is waited for. What nobody has taken by finish() is dropped.
//
// One at a time per process: the real screen's entry point makes one
// before opening the display, and ends it once the skin is on the screen.
// It is made, finished and destroyed on the thread that makes the windows,
// the one thread that decodes pictures in this program.
#pragma once

#include "win32/DecodedImage.h"
#include "win32/WinDef.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quarrow {

// The decoding itself, without asking PngAhead first (PngDecoder.cpp).
std::optional<DecodedImage> decodePngNow(const BYTE* bytes, size_t size, std::string& error);

class PngAhead {
public:
    // Starts decoding every resource of type "PNG" in the executable's
    // module, largest first (the background, which the first dialog asks
    // for, is the largest). The module is indexed here, on the caller's
    // thread; the worker only reads the resources' bytes.
    PngAhead();
    // finish()
    ~PngAhead();
    PngAhead(const PngAhead&) = delete;
    PngAhead& operator=(const PngAhead&) = delete;

    // Stops the worker after the picture it is decoding and drops every
    // result nobody took. Later decodes decode as usual.
    void finish();

    // The result for `bytes` when they are those of a resource decoded
    // ahead and not yet taken; nothing otherwise (the caller decodes).
    struct Result {
        std::optional<DecodedImage> image;
        std::string error;
    };
    static std::optional<Result> take(const BYTE* bytes, size_t size);

private:
    enum class State { Waiting, Decoding, Done, Taken };
    struct Picture {
        const BYTE* bytes = nullptr;
        size_t size = 0;
        State state = State::Waiting;
        Result result;
    };

    void work();
    std::optional<Result> takeFor(const BYTE* bytes, size_t size);

    std::mutex m_lock;
    std::condition_variable m_decoded;
    std::vector<Picture> m_pictures;
    bool m_stop = false;
    std::thread m_worker;
    static std::atomic<PngAhead*> s_current;
};

} // namespace quarrow
