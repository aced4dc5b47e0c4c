/*
 * Drives the test HTTP server through real loopback sockets and checks the exact bytes it answers
 * as well as the requests it records. In most checks one connection carries one request:
 * roundTrip() connects, sends the text, reads until the server closes, and bodyOf() cuts the
 * headers off. The checks then compare the answer with what the server kept in requests(), whose
 * order follows the order of sending. The last two tests hold a connection open themselves,
 * because they depend on what happens between two sends or before the first one.
 */
#include "support/LocalHttpServer.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace
{

// A raw client: the platform's HTTP library is private to it, and a raw socket shows exactly
// what the server sends.
class RawClient
{
public:
    explicit RawClient(int port)
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        // A server that never answers fails the test instead of hanging it.
        timeval timeout{test::kHangLimit_ms / 1000, 0};
        ::setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port and address go into the structure in network byte order; without htons() port 8080
        // (0x1F90) would be read as 0x901F on a little-endian machine.
        address.sin_port = htons(uint16_t(port));
        // A constructor cannot use ASSERT_*, which returns from the function, so the result is
        // kept for the test to check through connected().
        m_connected = ::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawClient() { ::close(m_socket); }

    bool connected() const { return m_connected; }
    void send(const std::string& data)
    {
        // MSG_NOSIGNAL turns a write to a closed connection into an error result; otherwise
        // SIGPIPE would end the whole test program. A failed ASSERT leaves just this function, so
        // the caller goes on.
        ASSERT_EQ(::send(m_socket, data.data(), data.size(), MSG_NOSIGNAL), ssize_t(data.size()));
    }
    // Reads until the server closes the connection, or until text has arrived.
    std::string receive(const std::string& until = {})
    {
        std::string text;
        char buffer[4096];
        // The search covers all text gathered so far, so a marker split over two reads is still
        // found. The result may hold more than the marker if further bytes came in the same read.
        while (until.empty() || text.find(until) == std::string::npos)
        {
            const ssize_t n = ::recv(m_socket, buffer, sizeof buffer, 0);
            // 0 means that the server closed the connection, a negative value an error or the
            // receive timeout; both end the loop with whatever text has arrived.
            if (n <= 0)
                break;
            text.append(buffer, size_t(n));
        }
        return text;
    }

private:
    int m_socket = -1;
    bool m_connected = false;
};

// Depends on the server closing the connection after its answer; if it stayed open, receive()
// would return only after the timeout.
std::string roundTrip(const test::LocalHttpServer& server, const std::string& request)
{
    RawClient client(server.port());
    EXPECT_TRUE(client.connected());
    client.send(request);
    return client.receive();
}

// Gives an empty string both for an empty body and for a response whose header block never ended.
std::string bodyOf(const std::string& response)
{
    const size_t end = response.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : response.substr(end + 4);
}

} // namespace

TEST(LocalHttpServer, AnswersByLongestPrefixAndRecordsRequests)
{
    test::LocalHttpServer server;
    ASSERT_TRUE(server.ok());
    EXPECT_EQ(server.baseUrl(), "http://127.0.0.1:" + std::to_string(server.port()));
    server.serve("/api/", {.headers = {{"Content-Type", "application/json"}}, .body = R"({"a":1})"});
    // "/api/special/2" begins with both served prefixes; the 201 expected below shows that the
    // longer one wins.
    server.serve("/api/special", {.status = 201, .body = "special"});

    const std::string plain =
        roundTrip(server, "GET /api/x?q=1&r=2 HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Test:  yes \r\n\r\n");
    EXPECT_EQ(plain.substr(0, plain.find("\r\n")), "HTTP/1.1 200 OK");
    EXPECT_NE(plain.find("Content-Type: application/json\r\n"), std::string::npos);
    // 7 is the length of {"a":1} in bytes.
    EXPECT_NE(plain.find("Content-Length: 7\r\n"), std::string::npos);
    EXPECT_EQ(bodyOf(plain), R"({"a":1})");

    const std::string special = roundTrip(server, "GET /api/special/2 HTTP/1.1\r\nHost: h\r\n\r\n");
    EXPECT_EQ(special.substr(0, special.find("\r\n")), "HTTP/1.1 201 Created");
    EXPECT_EQ(bodyOf(special), "special");

    const std::string missing = roundTrip(server, "GET /other HTTP/1.1\r\nHost: h\r\n\r\n");
    EXPECT_EQ(missing.substr(0, missing.find("\r\n")), "HTTP/1.1 404 Not Found");

    // The length must be the one a GET of the same address reports, though no body follows.
    const std::string head = roundTrip(server, "HEAD /api/x HTTP/1.1\r\nHost: h\r\n\r\n");
    EXPECT_NE(head.find("Content-Length: 7\r\n"), std::string::npos);
    EXPECT_EQ(bodyOf(head), ""); // a HEAD answer carries no body

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/api/x?q=1&r=2");
    EXPECT_EQ(requests[0].path(), "/api/x");
    // The header went out as "X-Test:  yes ", so the lookup ignores case and the blanks around the
    // value are gone.
    EXPECT_EQ(requests[0].header("x-test"), "yes");
    EXPECT_EQ(requests[0].header("Missing"), "");
    EXPECT_EQ(requests[2].target, "/other"); // unserved requests are recorded too
    EXPECT_EQ(requests[3].method, "HEAD");
}

TEST(LocalHttpServer, RecordsBodiesSentWholeChunkedOrAfterContinue)
{
    test::LocalHttpServer server;
    ASSERT_TRUE(server.ok());
    server.serve("/", [](const test::HttpRequest& request)
                 { return test::HttpResponse{.body = "got " + request.body}; });

    struct Case
    {
        const char* name;
        std::string headers;
        std::string body;
    };
    // The chunks of 4 and 5 bytes join to the 9 bytes of "Wikipedia"; the ";ext=1" extension and
    // the trailer line must not end up in the body.
    const Case cases[] = {
        {"length", "Content-Length: 9\r\n", "Wikipedia"},
        {"chunked", "Transfer-Encoding: chunked\r\n",
         "4\r\nWiki\r\n5;ext=1\r\npedia\r\n0\r\nTrailer: x\r\n\r\n"},
        {"empty", "Content-Length: 0\r\n", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string response =
            roundTrip(server, "POST /upload HTTP/1.1\r\nHost: h\r\n" + c.headers + "\r\n" + c.body);
        const std::string expected = std::string(c.name) == "empty" ? "" : "Wikipedia";
        EXPECT_EQ(bodyOf(response), "got " + expected);
        ASSERT_GT(server.requestCount(), 0u);
        EXPECT_EQ(server.requests().back().body, expected);
    }

    // A client that waits for "100 Continue" before it sends the body (as libcurl does).
    RawClient client(server.port());
    ASSERT_TRUE(client.connected());
    client.send("PUT /upload HTTP/1.1\r\nHost: h\r\nExpect: 100-continue\r\nContent-Length: 3\r\n\r\n");
    // Reading has to stop at the blank line: the server keeps the connection open for the body, so
    // waiting for a close would run into the timeout.
    EXPECT_EQ(client.receive("\r\n\r\n"), "HTTP/1.1 100 Continue\r\n\r\n");
    client.send("abc");
    EXPECT_EQ(bodyOf(client.receive()), "got abc");
    EXPECT_EQ(server.requests().back().method, "PUT");
}

TEST(LocalHttpServer, StopsWhileAClientStaysSilent)
{
    auto server = std::make_unique<test::LocalHttpServer>();
    ASSERT_TRUE(server->ok());
    RawClient silent(server->port());
    ASSERT_TRUE(silent.connected());
    server.reset(); // must return although the server is waiting for this client's request
    // The client sent nothing, so no answer may arrive, not even an error page.
    EXPECT_EQ(silent.receive(), "");
}
