/*
 * Serves canned or computed HTTP responses on a loopback port, so tests can run a client without a
 * network. One background thread accepts a connection, reads one request, records it, wakes
 * waiting tests, picks the route, answers and closes, before it takes the next connection. Routes
 * and recorded requests are shared with the test's threads under one mutex. A byte written to the
 * wake pipe stops the thread; it is never read out, so each later poll sees it too.
 */
#include "support/LocalHttpServer.h"

#include "support/Wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace test
{
namespace
{

// Bounds on what one request may bring, so a faulty client cannot make the tests run out of
// memory or wait for ever; a client on a busy machine may take its time.
constexpr size_t kMaxHeaderBytes = 64 * 1024;
constexpr size_t kMaxBodyBytes = 64 * 1024 * 1024;
// Applies to each wait for more bytes, not to the whole request, so a slow client that keeps
// sending is not cut off.
constexpr int kReadTimeout_ms = kHangLimit_ms;

bool equalsNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) {
                                                  // tolower is undefined for negative values, which a
                                                  // plain char above 127 may have; hence the casts.
                                                  return std::tolower(static_cast<unsigned char>(x)) ==
                                                         std::tolower(static_cast<unsigned char>(y));
                                              });
}

std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    // Text of blanks alone has no first character to keep and gives an empty string.
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

const char* reasonPhrase(int status)
{
    switch (status)
    {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 413:
        return "Payload Too Large";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    }
    // A status without an entry still gets a phrase, so the status line keeps its three parts.
    return "Status";
}

bool sendAll(int socket, const std::string& data)
{
    // send may take only part of the data, so the loop goes on from the first unsent byte.
    size_t sent = 0;
    while (sent < data.size())
    {
        // MSG_NOSIGNAL: a client that hung up must not kill the test program with SIGPIPE.
        const ssize_t n = ::send(socket, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += size_t(n);
    }
    return true;
}

// Buffered reading from the client that gives up when the server stops or the client stalls.
class Reader
{
public:
    // Both descriptors are borrowed: the reader closes neither.
    Reader(int socket, int wake) : m_socket(socket), m_wake(wake) {}

    // Reads a line ending in LF (the CR LF is removed); false at the end, on a stall or when
    // the line passes limit.
    bool line(std::string& out, size_t limit)
    {
        for (;;)
        {
            // The buffer is searched before the socket is read, because one receive can bring
            // several lines or the start of the body.
            const size_t end = m_buffer.find('\n', m_pos);
            if (end != std::string::npos)
            {
                out.assign(m_buffer, m_pos, end - m_pos);
                if (!out.empty() && out.back() == '\r')
                    out.pop_back();
                m_pos = end + 1;
                return true;
            }
            if (m_buffer.size() - m_pos > limit || !fill())
                return false;
        }
    }

    // Appends to out instead of replacing it, which lets the chunks of a body gather in one
    // string. A count of 0 succeeds without reading.
    bool exactly(size_t count, std::string& out)
    {
        while (m_buffer.size() - m_pos < count)
        {
            if (!fill())
                return false;
        }
        out.append(m_buffer, m_pos, count);
        m_pos += count;
        return true;
    }

private:
    bool fill()
    {
        // Drops the bytes already handed out, so the buffer does not grow with the whole request.
        // This moves the unread bytes to the front, so offsets taken before the call are no longer
        // valid.
        if (m_pos > 0)
        {
            m_buffer.erase(0, m_pos);
            m_pos = 0;
        }
        pollfd fds[2] = {{m_socket, POLLIN, 0}, {m_wake, POLLIN, 0}};
        const int ready = ::poll(fds, 2, kReadTimeout_ms);
        // The stop signal wins even when the client has sent data, so the destructor need not wait
        // for a long upload to end.
        if (ready <= 0 || (fds[1].revents & POLLIN))
            return false;
        char chunk[16384];
        ssize_t n;
        do
            n = ::recv(m_socket, chunk, sizeof chunk, 0);
        while (n < 0 && errno == EINTR);
        // Zero means the client has closed its sending side: the item being read can no longer be
        // completed.
        if (n <= 0)
            return false;
        m_buffer.append(chunk, size_t(n));
        return true;
    }

    int m_socket;
    int m_wake;
    std::string m_buffer;
    size_t m_pos = 0;
};

// Reads a chunked body into out; false when it is malformed or too large.
bool readChunked(Reader& reader, std::string& out)
{
    std::string line;
    for (;;)
    {
        if (!reader.line(line, 1024))
            return false;
        size_t size = 0;
        try
        {
            // Parsing stops at the first character that is not a hex digit, so a chunk extension
            // is ignored: "1a;x=y" gives 26. A line without a leading number throws.
            size = std::stoul(line, nullptr, 16);
        }
        catch (const std::exception&)
        {
            return false;
        }
        // The chunk of size zero marks the end of the data; only trailers follow.
        if (size == 0)
            break;
        // The second line read takes the CR LF that follows the chunk's data, so the next round
        // starts at a size line.
        if (out.size() + size > kMaxBodyBytes || !reader.exactly(size, out) || !reader.line(line, 2))
            return false;
    }
    // Trailer lines up to the empty one.
    do
    {
        // Trailers are read and dropped; they do not join the request's headers.
        if (!reader.line(line, kMaxHeaderBytes))
            return false;
    } while (!line.empty());
    return true;
}

std::string responseText(const HttpResponse& response, bool withBody)
{
    std::string text =
        "HTTP/1.1 " + std::to_string(response.status) + " " + reasonPhrase(response.status) + "\r\n";
    bool hasLength = false;
    for (const auto& [name, value] : response.headers)
    {
        // The server closes after each response and says so itself below, so a handler's own
        // Connection header is left out to avoid a contradiction.
        if (equalsNoCase(name, "Connection"))
            continue;
        // A length given by the handler is sent unchanged, even when it differs from the body's
        // size.
        hasLength = hasLength || equalsNoCase(name, "Content-Length");
        text += name + ": " + value + "\r\n";
    }
    // HTTP gives 1xx, 204 and 304 responses no body, so neither a body nor a computed length is
    // sent for them.
    const bool bodyAllowed = response.status >= 200 && response.status != 204 && response.status != 304;
    if (!hasLength && bodyAllowed)
        text += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    text += "Connection: close\r\n\r\n";
    // Without the body, as for HEAD, the headers still tell the length a GET would have.
    if (withBody && bodyAllowed)
        text += response.body;
    return text;
}

} // namespace

std::string HttpRequest::path() const
{
    // "/a/b?x=1" gives "/a/b"; without a question mark find returns npos and substr keeps the
    // whole target.
    return target.substr(0, target.find('?'));
}

// The first match counts when a name repeats. A missing header and an empty one both give an empty
// string.
std::string HttpRequest::header(const std::string& name) const
{
    for (const auto& [key, value] : headers)
    {
        if (equalsNoCase(key, name))
            return value;
    }
    return {};
}

LocalHttpServer::LocalHttpServer()
{
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        ADD_FAILURE() << "local HTTP server: no pipe: " << std::strerror(errno);
        return;
    }
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, so test programs running side by side do not
    // collide; getsockname below reads back the chosen one.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    const int on = 1;
    if (m_listen < 0 || ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listen, 16) != 0 ||
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        ADD_FAILURE() << "local HTTP server: can not listen on 127.0.0.1: " << std::strerror(errno);
        return;
    }
    m_port = ntohs(address.sin_port);
    // Started last, when the socket and the pipe are ready. Clients that connect before the thread
    // runs wait in the listen queue.
    m_thread = std::thread(&LocalHttpServer::run, this);
}

LocalHttpServer::~LocalHttpServer()
{
    // Wake, join, then close: closing first could leave the thread polling a descriptor number the
    // system has given to something else. The join waits for a handler that is still running.
    if (m_wake[1] >= 0)
    {
        const char stop = 's';
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &stop, 1);
    }
    if (m_thread.joinable())
        m_thread.join();
    for (int fd : {m_listen, m_wake[0], m_wake[1]})
    {
        if (fd >= 0)
            ::close(fd);
    }
}

std::string LocalHttpServer::baseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(m_port);
}

void LocalHttpServer::serve(const std::string& prefix, HttpResponse response)
{
    // The lambda owns the response and returns a copy for each request, so one route can answer
    // repeatedly.
    serve(prefix, [response = std::move(response)](const HttpRequest&) { return response; });
}

void LocalHttpServer::serve(const std::string& prefix,
                            std::function<HttpResponse(const HttpRequest&)> handler)
{
    std::lock_guard lock(m_mutex);
    // Serving a known prefix again replaces its handler, so a test can change an answer midway and
    // no two routes share a prefix.
    auto same =
        std::find_if(m_routes.begin(), m_routes.end(), [&](const Route& r) { return r.prefix == prefix; });
    if (same != m_routes.end())
        same->handler = std::move(handler);
    else
        m_routes.push_back({prefix, std::move(handler)});
}

std::vector<HttpRequest> LocalHttpServer::requests() const
{
    std::lock_guard lock(m_mutex);
    // Returns a copy, which the caller can read while the server thread adds more.
    return m_requests;
}

size_t LocalHttpServer::requestCount() const
{
    std::lock_guard lock(m_mutex);
    return m_requests.size();
}

void LocalHttpServer::clearRequests()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

bool LocalHttpServer::waitForRequests(size_t count, int timeout_ms) const
{
    std::unique_lock lock(m_mutex);
    // The condition is tested before waiting, so requests that came earlier count and no
    // notification is missed. False means the time ran out first.
    return m_arrived.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                              [&] { return m_requests.size() >= count; });
}

void LocalHttpServer::run()
{
    for (;;)
    {
        pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        // Checked before the listening socket, so a stop is obeyed even while clients are queued.
        if (fds[1].revents & POLLIN)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // Runs on this thread, so a slow handler or a delayed response holds up the clients behind
        // it.
        handleConnection(client);
        ::shutdown(client, SHUT_WR);
        ::close(client);
    }
}

void LocalHttpServer::handleConnection(int client)
{
    Reader reader(client, m_wake[0]);
    HttpRequest request;
    // Refused requests are answered before the recording step, so they do not appear in
    // requests().
    auto refuse = [&](int status)
    { sendAll(client, responseText({.status = status, .body = reasonPhrase(status)}, true)); };

    std::string line;
    if (!reader.line(line, kMaxHeaderBytes))
        return;
    // The target lies between the first and the last space, so stray spaces inside it are kept:
    // "GET /a b HTTP/1.1" gives "/a b". With a single space both positions are equal and the
    // request is refused.
    const size_t space1 = line.find(' '), space2 = line.rfind(' ');
    if (space1 == std::string::npos || space2 == space1)
        return refuse(400);
    request.method = line.substr(0, space1);
    request.target = line.substr(space1 + 1, space2 - space1 - 1);

    size_t headerBytes = line.size();
    for (;;)
    {
        if (!reader.line(line, kMaxHeaderBytes))
            return;
        if (line.empty())
            break;
        // The sum starts with the request line and bounds all lines together, since many short
        // headers would each pass the limit for one line.
        headerBytes += line.size();
        if (headerBytes > kMaxHeaderBytes)
            return refuse(431);
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            return refuse(400);
        request.headers.emplace_back(trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
    }

    // Such a client may hold its body back until it gets this interim reply; without it both sides
    // could wait for each other.
    if (equalsNoCase(request.header("Expect"), "100-continue") &&
        !sendAll(client, "HTTP/1.1 100 Continue\r\n\r\n"))
        return;
    // Chunked encoding takes precedence over a Content-Length. With neither header the body stays
    // empty.
    if (equalsNoCase(request.header("Transfer-Encoding"), "chunked"))
    {
        if (!readChunked(reader, request.body))
            return refuse(400);
    }
    else if (const std::string length = request.header("Content-Length"); !length.empty())
    {
        size_t size = 0;
        try
        {
            size = std::stoul(length);
        }
        catch (const std::exception&)
        {
            return refuse(400);
        }
        // Refused on the announced size, before any of the body is awaited.
        if (size > kMaxBodyBytes)
            return refuse(413);
        if (!reader.exactly(size, request.body))
            return;
    }

    {
        // Recorded before the response goes out, so a test whose client has its answer already
        // finds the request here.
        std::lock_guard lock(m_mutex);
        m_requests.push_back(request);
    }
    m_arrived.notify_all();

    const HttpResponse response = respond(request);
    // No answer is sent when the server stops or the client hangs up during the delay.
    if (response.delay_ms > 0 && !pause(response.delay_ms, client))
        return;
    sendAll(client, responseText(response, request.method != "HEAD"));
}

HttpResponse LocalHttpServer::respond(const HttpRequest& request) const
{
    std::function<HttpResponse(const HttpRequest&)> handler;
    {
        std::lock_guard lock(m_mutex);
        size_t best = 0;
        for (const Route& route : m_routes)
        {
            // The longest matching prefix wins, whatever the order of the routes: with "/" and
            // "/tiles/", the target "/tiles/3" goes to the second. The test for no handler yet
            // lets an empty prefix, of length 0, match as a fallback.
            if (request.target.starts_with(route.prefix) && (!handler || route.prefix.size() > best))
            {
                // Copied, so the call below stays valid when a test replaces the route meanwhile.
                handler = route.handler;
                best = route.prefix.size();
            }
        }
    }
    // The handler runs outside the lock: it may look at the requests received so far.
    if (!handler)
        return {.status = 404, .headers = {{"Content-Type", "text/plain"}}, .body = "Not Found"};
    try
    {
        return handler(request);
    }
    catch (const std::exception& e)
    {
        // A throwing handler must not end the test program from the server thread.
        ADD_FAILURE() << "local HTTP server: handler for " << request.target << " threw: " << e.what();
        return {.status = 500, .body = "handler failed"};
    }
}

bool LocalHttpServer::pause(int ms, int client) const
{
    pollfd fds[2] = {{m_wake[0], POLLIN, 0}, {client, POLLRDHUP, 0}};
    int ready;
    do
        ready = ::poll(fds, 2, ms);
    while (ready < 0 && errno == EINTR);
    // Only a full timeout returns true; a stop, a client closing its side or a poll error ends the
    // pause with false.
    return ready == 0;
}

} // namespace test
