/*
 * Shares picture decoding between one worker thread, started by a request, and threads that call
 * finish(). Whoever moves a job from Queued to Decoding under m_lock decodes it, so two threads
 * never decode the same job. decode() works without the lock, then stores the result under it and
 * wakes those waiting. The queue holds weak pointers: the ticket owns the job, and dropping it
 * cancels work not yet begun.
 */
#include "engine/render/TextureDecoder.h"

#include "platform/TextUtil.h"

#include <exception>
#include <utility>

namespace mx::engine
{

// file and limit_px are set before the job is queued and read without the lock afterwards, so they
// must not change later.
struct TextureDecoder::Job
{
    enum class State
    {
        Queued,
        Decoding,
        Done
    };
    std::string file;
    int limit_px = 0;
    State state = State::Queued; // under the decoder's lock
    bool taken = false;
    std::condition_variable done;
    DecodedTexture result;
};

TextureDecoder::TextureDecoder() = default;

TextureDecoder::~TextureDecoder()
{
    stop();
}

TextureDecoder::Ticket TextureDecoder::request(const std::string& file, int limit_px)
{
    prepareTextureDecoding(); // on the asking thread, before the worker first decodes
    auto job = std::make_shared<Job>();
    job->file = file;
    job->limit_px = limit_px;
    const std::lock_guard<std::mutex> hold(m_lock);
    m_queue.push_back(job);
    m_asked.push_back(job);
    if (!m_worker.joinable())
    {
        // Cleared before the thread starts; left over from stop(), it would make the new run()
        // return at once.
        m_stopping = false;
        m_worker = std::thread([this] { run(); });
    }
    m_wake.notify_one();
    return job;
}

bool TextureDecoder::ready(const Ticket& ticket) const
{
    const std::lock_guard<std::mutex> hold(m_lock);
    return ticket && ticket->state == Job::State::Done;
}

// Does not wait, so ready() must have returned true first. A null ticket gives an empty result.
DecodedTexture TextureDecoder::take(const Ticket& ticket)
{
    const std::lock_guard<std::mutex> hold(m_lock);
    if (!ticket)
        return {};
    ticket->taken = true;
    return std::move(ticket->result);
}

DecodedTexture TextureDecoder::finish(const Ticket& ticket)
{
    if (!ticket)
        return {};
    std::unique_lock<std::mutex> hold(m_lock);
    if (ticket->state == Job::State::Queued)
    {
        // Taken out of the worker's turn: the queue skips a job no longer queued.
        ticket->state = Job::State::Decoding;
        // decode() locks m_lock itself, and the mutex is not recursive.
        hold.unlock();
        decode(*ticket);
        hold.lock();
    }
    // Returns at once if this thread did the decoding; otherwise waits for the worker to reach
    // Done.
    ticket->done.wait(hold, [&] { return ticket->state == Job::State::Done; });
    ticket->taken = true;
    return std::move(ticket->result);
}

bool TextureDecoder::busy() const
{
    const std::lock_guard<std::mutex> hold(m_lock);
    // Tickets taken, or dropped by the view (a layer gone), no longer count.
    std::erase_if(m_asked,
                  [](const std::weak_ptr<Job>& asked)
                  {
                      const Ticket job = asked.lock();
                      return !job || job->taken;
                  });
    return !m_asked.empty() || !m_notes.empty();
}

std::vector<std::string> TextureDecoder::takeNotes()
{
    const std::lock_guard<std::mutex> hold(m_lock);
    return std::exchange(m_notes, {});
}

void TextureDecoder::setOnDecoded(std::function<void()> onDecoded)
{
    const std::lock_guard<std::mutex> hold(m_lock);
    m_onDecoded = std::move(onDecoded);
}

void TextureDecoder::hold(bool held)
{
    const std::lock_guard<std::mutex> lock(m_lock);
    m_held = held;
    m_wake.notify_all();
}

void TextureDecoder::stop()
{
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        // Jobs dropped here stay Queued, so finish() can still decode them on its caller's thread,
        // while ready() stays false for them until then.
        m_queue.clear();
        m_asked.clear();
        m_stopping = true;
        m_wake.notify_all();
    }
    // Joined outside the lock, since the worker needs it to store its last picture. The worker's
    // own callback must not call stop(), as a thread cannot join itself.
    if (m_worker.joinable())
        m_worker.join();
}

void TextureDecoder::run()
{
    std::unique_lock<std::mutex> hold(m_lock);
    while (true)
    {
        // Stopping ends the wait even while the worker is held.
        m_wake.wait(hold, [this] { return m_stopping || (!m_held && !m_queue.empty()); });
        if (m_stopping)
            return;
        // The strong reference keeps the job alive through decoding if its ticket is dropped
        // meanwhile.
        const Ticket job = m_queue.front().lock();
        m_queue.pop_front();
        // A ticket the view dropped, or one an asking thread took over, is passed by.
        if (!job || job->state != Job::State::Queued)
            continue;
        job->state = Job::State::Decoding;
        hold.unlock();
        decode(*job);
        hold.lock();
    }
}

// Call without m_lock, on a job already marked Decoding. An exception from decodeTexture() becomes
// a note and an empty result, so the job still reaches Done and finish() does not wait forever.
void TextureDecoder::decode(Job& job)
{
    DecodedTexture result;
    try
    {
        result = decodeTexture(job.file, job.limit_px, textureBudget());
    }
    catch (...)
    {
        result = DecodedTexture{};
        result.notes.push_back("texture " + job.file + " cannot be decoded: " +
                               mx::platform::exceptionText(std::current_exception()));
    }
    std::function<void()> onDecoded;
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        for (std::string& note : result.notes)
            m_notes.push_back(std::move(note));
        result.notes.clear();
        job.result = std::move(result);
        job.state = Job::State::Done;
        // Copied under the lock but called after its release, so the callback may use ready() or
        // takeNotes() without a deadlock.
        onDecoded = m_onDecoded;
    }
    job.done.notify_all();
    if (onDecoded)
        onDecoded();
}

} // namespace mx::engine
