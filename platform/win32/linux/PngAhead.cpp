/*
 * Decodes the executable's PNG resources on a background thread and hands each result once to a
 * matching decode request. The constructor collects the non-empty "PNG" entries and sorts them
 * largest first. If no other instance is registered in s_current, it starts work(). work and
 * takeFor share m_pictures under m_lock, and a picture moves Waiting, Decoding, Done, Taken, or
 * straight from Waiting to Taken when a caller claims it first. finish stops the worker,
 * unregisters the instance and drops untaken results.
 */
#include "win32/linux/PngAhead.h"

#include "win32/linux/ResourceModule.h"

#include <algorithm>
#include <cstring>

namespace quarrow {

// Null when no instance is registered; take then returns nothing and callers decode themselves.
std::atomic<PngAhead*> PngAhead::s_current{nullptr};

PngAhead::PngAhead()
{
    const ResourceFile* file = ResourceModule::executable().file();
    if (!file) return;
    const ResourceName png = ResourceName::text(u"PNG");
    for (const ResourceEntry& e : file->entries()) {
        if (e.type == png && e.data && e.size > 0) m_pictures.push_back(Picture{e.data, e.size, State::Waiting, {}});
    }
    if (m_pictures.empty()) return;
    // Stable, so pictures of equal size keep the resources' order.
    std::stable_sort(m_pictures.begin(), m_pictures.end(),
                     [](const Picture& a, const Picture& b) { return a.size > b.size; });
    PngAhead* none = nullptr;
    if (!s_current.compare_exchange_strong(none, this)) return; // another one is at work
    try {
        m_worker = std::thread([this] { work(); });
    } catch (const std::system_error&) {
        // Unregistered, so take never waits for pictures that no worker will decode.
        s_current = nullptr; // no thread: every picture is decoded when asked for
    }
}

PngAhead::~PngAhead() { finish(); }

void PngAhead::finish()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // Set under the lock so that work sees it at its next pick.
        m_stop = true;
    }
    // Joined before clearing, so the worker never writes into a cleared vector.
    if (m_worker.joinable()) m_worker.join();
    PngAhead* self = this;
    // Unregisters only if this instance is still the current one.
    s_current.compare_exchange_strong(self, nullptr);
    std::lock_guard<std::mutex> hold(m_lock);
    m_pictures.clear();
}

void PngAhead::work()
{
    for (size_t i = 0;; ++i) {
        const BYTE* bytes = nullptr;
        size_t size = 0;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            // Pictures a caller took before the worker reached them are
            // being decoded by that caller.
            while (i < m_pictures.size() && m_pictures[i].state != State::Waiting) ++i;
            if (m_stop || i >= m_pictures.size()) return;
            m_pictures[i].state = State::Decoding;
            bytes = m_pictures[i].bytes;
            size = m_pictures[i].size;
        }
        Result result;
        // Decoded outside the lock, so takeFor can claim other pictures meanwhile; the vector is
        // not resized while the worker runs, so index i stays valid.
        result.image = decodePngNow(bytes, size, result.error);
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_pictures[i].result = std::move(result);
            m_pictures[i].state = State::Done;
        }
        m_decoded.notify_all();
    }
}

std::optional<PngAhead::Result> PngAhead::take(const BYTE* bytes, size_t size)
{
    PngAhead* current = s_current.load();
    if (!current || !bytes) return std::nullopt;
    return current->takeFor(bytes, size);
}

std::optional<PngAhead::Result> PngAhead::takeFor(const BYTE* bytes, size_t size)
{
    std::unique_lock<std::mutex> hold(m_lock);
    for (Picture& p : m_pictures) {
        // The pointer comparison skips memcmp when the caller passes the resource's own bytes;
        // otherwise the contents must match exactly.
        if (p.size != size || p.state == State::Taken) continue;
        if (p.bytes != bytes && std::memcmp(p.bytes, bytes, size) != 0) continue;
        if (p.state == State::Waiting) {
            // Not started: quicker decoded here than waited for.
            p.state = State::Taken;
            return std::nullopt;
        }
        // Waits for the worker's notify. The result is moved out and reset, so each picture is
        // given out once.
        m_decoded.wait(hold, [&p] { return p.state == State::Done; });
        p.state = State::Taken;
        Result result = std::move(p.result);
        p.result = Result();
        return result;
    }
    return std::nullopt;
}

} // namespace quarrow
