// GET requests and checked downloads against the loopback server.
#include "platform/Http.h"

#include "support/LocalHttpServer.h"
#include "support/TempHome.h"
#include "support/Wait.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

// An address where nothing listens: a server's port after the server is gone.
std::string refusedUrl()
{
    test::LocalHttpServer gone;
    return gone.baseUrl();
}

// Runs the openssl tool in folder; true when it succeeded.
bool openssl(const std::string& folder, const QStringList& arguments)
{
    QProcess tool;
    tool.setWorkingDirectory(QString::fromStdString(folder));
    tool.start("openssl", arguments);
    return tool.waitForFinished(test::kHangLimit_ms) && tool.exitStatus() == QProcess::NormalExit &&
           tool.exitCode() == 0;
}

// A port of 127.0.0.1 that nothing listens on at the moment; 0 when none was found.
unsigned freePort()
{
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    unsigned port = 0;
    if (probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (probe >= 0)
        ::close(probe);
    return port;
}

// Whether something accepts connections on port of 127.0.0.1.
bool accepting(unsigned port)
{
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected =
        probe >= 0 && ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (probe >= 0)
        ::close(probe);
    return connected;
}

// A TLS server on 127.0.0.1 whose certificate a test authority ("ca.pem" in folder) signed,
// answering every GET with a status page; port is 0 when it did not start.
class TlsServer
{
public:
    explicit TlsServer(const std::string& folder)
    {
        std::filesystem::path ext = std::filesystem::path(folder) / "ext";
        std::FILE* f = std::fopen(ext.c_str(), "w");
        if (!f)
            return;
        std::fputs("subjectAltName=IP:127.0.0.1\n", f);
        std::fclose(f);
        const bool made =
            openssl(folder, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out",
                             "ca.pem", "-days", "2", "-subj", "/CN=Test authority"}) &&
            openssl(folder, {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out",
                             "server.csr", "-subj", "/CN=127.0.0.1"}) &&
            openssl(folder, {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                             "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "ext"});
        if (!made)
            return;
        port = freePort();
        m_server.setWorkingDirectory(QString::fromStdString(folder));
        m_server.start("openssl", {"s_server", "-accept", QString("127.0.0.1:%1").arg(port), "-cert",
                                   "server.pem", "-key", "server.key", "-www", "-quiet"});
        // Ready once it accepts connections, however long a busy machine takes to start it.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kHangLimit_ms);
        while (!accepting(port))
        {
            if (m_server.state() == QProcess::NotRunning || std::chrono::steady_clock::now() > giveUp)
            {
                port = 0;
                return;
            }
            m_server.waitForFinished(50);
        }
    }
    ~TlsServer()
    {
        m_server.kill();
        m_server.waitForFinished(test::kHangLimit_ms);
    }
    std::string url() const { return "https://127.0.0.1:" + std::to_string(port) + "/"; }
    unsigned port = 0;

private:
    QProcess m_server;
};

} // namespace

// Certificates are checked: a server signed by an unknown authority is refused, and the CA file
// setting makes it trusted.
TEST(Http, CertificatesAreVerifiedAgainstTheCaFile)
{
    test::TempHome home;
    TlsServer server(home.path());
    ASSERT_NE(server.port, 0) << "openssl could not make the test certificates or start its server";
    mx::platform::HttpOptions options;
    options.caFile = home.file("ca.pem");
    std::string body;
    const mx::platform::HttpResult trusted = mx::platform::httpGet(server.url(), body, options);
    EXPECT_TRUE(trusted.ok()) << trusted.error;

    const mx::platform::HttpResult unknown = mx::platform::httpGet(server.url(), body);
    EXPECT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.status, 0);
    EXPECT_FALSE(unknown.error.empty());
}

TEST(Http, GetReturnsStatusBodyAndSendsTheAgent)
{
    test::LocalHttpServer server;
    ASSERT_TRUE(server.ok());
    server.serve("/ok", test::HttpResponse{200, {}, "hello"});
    server.serve("/missing", test::HttpResponse{404, {}, "not here"});
    mx::platform::HttpOptions options;
    options.userAgent = "Tester/1";

    std::string body;
    const auto ok = mx::platform::httpGet(server.baseUrl() + "/ok?a=1", body, options);
    EXPECT_TRUE(ok.ok());
    EXPECT_EQ(body, "hello");
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requests()[0].target, "/ok?a=1");
    EXPECT_EQ(server.requests()[0].header("User-Agent"), "Tester/1");
    EXPECT_EQ(server.requests()[0].header("Cache-Control"), "no-cache");

    const auto missing = mx::platform::httpGet(server.baseUrl() + "/missing", body, options);
    EXPECT_TRUE(missing.connected);
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(body, "not here");

    const auto refused = mx::platform::httpGet(refusedUrl() + "/x", body, options);
    EXPECT_FALSE(refused.connected);
    EXPECT_EQ(refused.status, 0);
    EXPECT_FALSE(refused.error.empty());
}

TEST(Http, StallTimeOutAndCancelEndTheTransfer)
{
    test::LocalHttpServer server;
    server.serve("/slow", test::HttpResponse{200, {}, "late", test::kHangLimit_ms});
    server.serve("/big", test::HttpResponse{200, {}, std::string(1 << 20, 'x')});
    mx::platform::HttpOptions options;
    options.stallTimeout_ms = 1000;
    std::string body;
    const auto slow = mx::platform::httpGet(server.baseUrl() + "/slow", body, options);
    EXPECT_FALSE(slow.ok());
    EXPECT_FALSE(slow.complete);

    options.stallTimeout_ms = test::kHangLimit_ms;
    options.progress = [](long long received, long long) { return received == 0; };
    const auto cancelled = mx::platform::httpGet(server.baseUrl() + "/big", body, options);
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_FALSE(cancelled.ok());
}

// The whole request has a time limit, and an answer longer than the request's limit is refused
// whether its length is announced or not; a download past the limit leaves no file.
TEST(Http, TotalTimeAndSizeLimitsEndTheRequest)
{
    test::TempHome home;
    test::LocalHttpServer server;
    server.serve("/slow", test::HttpResponse{200, {}, "late", test::kHangLimit_ms});
    server.serve("/big", test::HttpResponse{200, {}, std::string(100000, 'x')});
    mx::platform::HttpOptions options;
    options.totalTimeout_ms = 500;
    std::string body;
    const auto slow = mx::platform::httpGet(server.baseUrl() + "/slow", body, options);
    EXPECT_TRUE(slow.timedOut);
    EXPECT_FALSE(slow.ok());

    options.totalTimeout_ms = test::kHangLimit_ms;
    options.maxBytes = 64 << 10;
    const auto big = mx::platform::httpGet(server.baseUrl() + "/big", body, options);
    EXPECT_TRUE(big.tooLarge);
    EXPECT_FALSE(big.ok());
    EXPECT_EQ(big.error, "The answer is larger than 64 KB, the most expected");
    EXPECT_LE(body.size(), size_t(64 << 10));

    const std::string target = home.writeFile("picture.tif", "old");
    const auto download = mx::platform::httpDownload(server.baseUrl() + "/big", target, options, {});
    EXPECT_TRUE(download.tooLarge);
    EXPECT_FALSE(download.stored);
    EXPECT_EQ(test::readFile(target), "old");
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(home.path()))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1);

    options.maxBytes = 100000;
    EXPECT_TRUE(mx::platform::httpGet(server.baseUrl() + "/big", body, options).ok());
}

// A redirect is followed only to an HTTPS address: an answer never comes unencrypted from a
// place the settings did not name.
TEST(Http, RedirectsAreFollowedOnlyToHttps)
{
    test::TempHome home;
    TlsServer tls(home.path());
    ASSERT_NE(tls.port, 0) << "openssl could not make the test certificates or start its server";
    test::LocalHttpServer server;
    server.serve("/plain", test::HttpResponse{200, {}, "unencrypted"});
    server.serve("/to-http", test::HttpResponse{302, {{"Location", server.baseUrl() + "/plain"}}, ""});
    server.serve("/to-https", test::HttpResponse{301, {{"Location", tls.url()}}, ""});
    mx::platform::HttpOptions options;
    options.caFile = home.file("ca.pem");

    std::string body;
    const auto toHttp = mx::platform::httpGet(server.baseUrl() + "/to-http", body, options);
    EXPECT_FALSE(toHttp.ok());
    EXPECT_EQ(toHttp.error, "The server redirected to an address that is not HTTPS");
    EXPECT_EQ(body, "");
    EXPECT_EQ(server.requestCount(), 1u) << "the plain address was never asked";

    const mx::platform::HttpResult toHttps =
        mx::platform::httpGet(server.baseUrl() + "/to-https", body, options);
    EXPECT_TRUE(toHttps.ok()) << toHttps.error;
    EXPECT_NE(body.find("<HTML>"), std::string::npos);
}

// A download replaces its target only when it is complete, answered with 200 and accepted by
// the caller's check; otherwise the earlier file stays as it was and no temporary file is left.
TEST(Http, DownloadReplacesTheTargetOnlyWhenChecked)
{
    test::TempHome home;
    test::LocalHttpServer server;
    server.serve("/table", test::HttpResponse{200, {}, "time,Gb(i)\n1,2\n"});
    server.serve("/page", test::HttpResponse{200, {{"Content-Type", "text/html"}}, "<html>busy</html>"});
    server.serve("/error", test::HttpResponse{400, {}, "{\"message\": \"bad point\"}"});
    // The server announces more than it sends, then closes: a transfer broken off midway.
    server.serve("/cut", test::HttpResponse{200, {{"Content-Length", "100000"}}, "time,Gb(i)\n1,2\n"});
    const std::string target = home.writeFile("data.csv", "old");
    const auto hasTable = [](const std::string& temp, std::string& why)
    {
        why = "no table";
        return test::readFile(temp).rfind("time,", 0) == 0;
    };

    std::string errorBody;
    auto page = mx::platform::httpDownload(server.baseUrl() + "/page", target, {}, hasTable, &errorBody);
    EXPECT_TRUE(page.ok());
    EXPECT_FALSE(page.stored);
    EXPECT_EQ(page.error, "no table");
    EXPECT_EQ(test::readFile(target), "old");

    auto error = mx::platform::httpDownload(server.baseUrl() + "/error", target, {}, hasTable, &errorBody);
    EXPECT_FALSE(error.stored);
    EXPECT_EQ(error.status, 400);
    EXPECT_EQ(errorBody, "{\"message\": \"bad point\"}");
    EXPECT_EQ(test::readFile(target), "old");

    auto cut = mx::platform::httpDownload(server.baseUrl() + "/cut", target, {}, hasTable);
    EXPECT_FALSE(cut.complete);
    EXPECT_FALSE(cut.stored);
    EXPECT_EQ(test::readFile(target), "old");

    auto refused = mx::platform::httpDownload(refusedUrl() + "/table", target, {}, hasTable);
    EXPECT_FALSE(refused.stored);
    EXPECT_EQ(test::readFile(target), "old");

    auto table = mx::platform::httpDownload(server.baseUrl() + "/table", target, {}, hasTable);
    EXPECT_TRUE(table.stored);
    EXPECT_EQ(test::readFile(target), "time,Gb(i)\n1,2\n");

    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(home.path()))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1); // no temporary file is left behind
}
