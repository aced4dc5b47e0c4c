#pragma once
// Texture pictures decoded away from the window's thread. One worker decodes them in the order
// the view asks for them, each within the texture budget (so at most one decode's transient comes
// on top of the drawn textures, and the budget decides in a steady order), while the window keeps
// turning; the view draws a layer in its material colour until its picture has come. Pictures
// that must be complete (offscreen pictures) are waited for, or decoded on the asking thread when
// the worker has not taken them up yet.

#include "engine/io/TextureFile.h"

#include <QObject>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mx::engine
{

// Tells the thread it lives on that a decoded picture has come: the decoder's worker emits
// arrived(), and a queued connection made on the window's thread runs the receiver there. Qt makes
// and hands over the queued call itself, so nothing the worker allocates is read on the window's
// thread.
class TextureArrival : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void arrived();
};

class TextureDecoder
{
public:
    struct Job;
    using Ticket = std::shared_ptr<Job>;

    TextureDecoder();
    ~TextureDecoder();
    TextureDecoder(const TextureDecoder&) = delete;
    TextureDecoder& operator=(const TextureDecoder&) = delete;

    // Asks for file decoded within limit_px; the worker takes it up in turn. A ticket dropped
    // before its turn is never decoded.
    Ticket request(const std::string& file, int limit_px);
    // True once the ticket's picture has come (decoded or refused).
    bool ready(const Ticket& ticket) const;
    // The picture of a ready ticket; the ticket is spent.
    DecodedTexture take(const Ticket& ticket);
    // The ticket's picture, waited for; decoded on the calling thread when the worker has not
    // taken it up yet.
    DecodedTexture finish(const Ticket& ticket);

    // True while a picture asked for (and still wanted) has not been taken, or notes of pictures
    // that came were not taken yet.
    bool busy() const;
    // The notes of the pictures that came since last asked (why one is not shown, or that it is
    // shown smaller), in the order they came.
    std::vector<std::string> takeNotes();
    // Called on the thread that decoded a picture, once it has come and its notes are kept.
    void setOnDecoded(std::function<void()> onDecoded);

    // Holds the worker before the next picture it would take up (true), or lets it go on (false).
    // Pictures asked for meanwhile wait in turn; those that must be complete are still decoded on
    // the asking thread.
    void hold(bool held);

    // Drops what is queued and ends the worker once its current picture is done; a later
    // request starts it again.
    void stop();

private:
    void run();
    void decode(Job& job);

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::weak_ptr<Job>> m_queue;          // the worker's turn
    mutable std::vector<std::weak_ptr<Job>> m_asked; // not taken yet
    std::vector<std::string> m_notes;
    std::function<void()> m_onDecoded;
    std::thread m_worker;
    bool m_stopping = false;
    bool m_held = false;
};

} // namespace mx::engine
