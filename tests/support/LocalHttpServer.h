#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests of web requests: it serves canned responses
// by path prefix and records every request it gets. One connection at a time, one request per
// connection ("Connection: close"), on its own thread; it stops in its destructor.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace test
{

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest
{
    std::string method{};  // "GET", "POST", ...
    std::string target{};  // path with query, as sent: "/api/v1/x?a=1"
    HttpHeaders headers{}; // in the order sent
    std::string body{};    // de-chunked when sent chunked

    // The target without its query.
    std::string path() const;
    // The value of the first header with this name (any case); empty when missing.
    std::string header(const std::string& name) const;
};

struct HttpResponse
{
    int status = 200;
    HttpHeaders headers{}; // Content-Length and Connection are added by the server
    std::string body{};
    int delay_ms = 0; // wait this long before answering (for client time-outs); ends when the client hangs up
};

class LocalHttpServer
{
public:
    // Listens on 127.0.0.1 at a port the system picks; ok() tells whether that worked.
    LocalHttpServer();
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    bool ok() const { return m_port > 0; }
    int port() const { return m_port; }
    // "http://127.0.0.1:<port>", without a final "/".
    std::string baseUrl() const;

    // Requests whose target starts with prefix get this response; the longest matching prefix
    // wins, and serving a prefix again replaces its response. Anything else gets 404.
    void serve(const std::string& prefix, HttpResponse response);
    // The response is made per request.
    void serve(const std::string& prefix, std::function<HttpResponse(const HttpRequest&)> handler);

    // Every request received so far, in order (a copy).
    std::vector<HttpRequest> requests() const;
    size_t requestCount() const;
    void clearRequests();
    // Waits until at least count requests have arrived; false after timeout_ms.
    bool waitForRequests(size_t count, int timeout_ms) const;

private:
    struct Route
    {
        std::string prefix;
        std::function<HttpResponse(const HttpRequest&)> handler;
    };

    void run();
    void handleConnection(int client);
    HttpResponse respond(const HttpRequest& request) const;
    // Sleeps up to ms; returns false when the server is stopping or the client hung up (so a
    // delay far beyond a client's time limit never holds up the requests after it).
    bool pause(int ms, int client) const;

    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_arrived;
    std::vector<Route> m_routes;
    std::vector<HttpRequest> m_requests;
};

} // namespace test
