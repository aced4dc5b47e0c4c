// The site address from the reverse-geocoding service: the request as sent (decimal points
// whatever the locale), the answers read field by field, a failing or slow service, and the
// HTTPS request with the certificate checked against a test authority.
#include "solar/SiteAddress.h"

#include "support/LocalHttpServer.h"
#include "support/TempHome.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <clocale>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace
{

// Only base changes, so every other setting, the time limit included, keeps the default of
// AddressService unless a test sets it afterwards.
mx::solar::AddressService serviceAt(const test::LocalHttpServer& server)
{
    mx::solar::AddressService s;
    s.base = server.baseUrl();
    return s;
}

TEST(SiteAddress, RequestCarriesDecimalPointsWhateverTheLocale)
{
    test::LocalHttpServer server;
    ASSERT_TRUE(server.ok());
    server.serve("/data/", test::HttpResponse{200, {}, "{\"countryName\": \"Israel\"}"});
    // Copied into a string because the next setlocale call may overwrite the text this pointer
    // refers to.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // A null result means the locale is not installed and the current one stays in force; the
    // lookup below runs either way.
    const bool german = std::setlocale(LC_NUMERIC, "de_DE.utf8") != nullptr;
    const mx::solar::SiteAddress site = mx::solar::lookupSiteAddress(serviceAt(server), 32.8191, 34.99835);
    // Restored before the assertions: a failing ASSERT leaves the test at once, and a decimal
    // comma would then stay set for later tests in this process.
    std::setlocale(LC_NUMERIC, previous.c_str());
    if (!german)
        GTEST_LOG_(INFO) << "no German locale: decimal separator checked in the C locale only";
    // Must hold before requests()[0] is read.
    ASSERT_EQ(server.requestCount(), 1u);
    const test::HttpRequest request = server.requests()[0];
    // Coordinates are sent with six decimals, so 34.99835 becomes 34.998350; a German decimal
    // comma would show up here as 32,819100.
    EXPECT_EQ(request.target, "/data/reverse-geocode-client?latitude=32.819100&longitude=34.998350");
    EXPECT_EQ(request.header("User-Agent"), "ZavedUzaredar/1.0");
    EXPECT_EQ(site.address, "Israel");
}

// One JSON answer with the address and country expected from it; an empty string means the lookup
// must find nothing usable.
struct AnswerCase
{
    const char *json, *address, *country;
};

const AnswerCase kAnswers[] = {
    {R"({"city": "Haifa", "principalSubdivision": "Haifa District", "countryName": "Israel"})",
     "Haifa, Haifa District, Israel", "Israel"},
    {R"({"city": "", "locality": "Kfar Saba", "principalSubdivision": "Central District", "countryName": "Israel"})",
     "Kfar Saba, Central District, Israel", "Israel"},
    {R"({"countryName": "Greece"})", "Greece", "Greece"},
    // Compact JSON keeps every character of its values; escapes are decoded.
    {R"({"city":"Tel Aviv \"Jaffa\"","principalSubdivision":"Tel Aviv District","countryName":"Isra\u00ebl"})",
     "Tel Aviv \"Jaffa\", Tel Aviv District, Isra\xC3\xABl", "Isra\xC3\xABl"},
    // A key inside another value is not a member name.
    {R"({"note": "city", "countryName": "Cyprus"})", "Cyprus", "Cyprus"},
    {R"({"city": 12})", "", ""},
};

TEST(SiteAddress, AnswersGiveTheNonEmptyPartsInOrder)
{
    test::LocalHttpServer server;
    ASSERT_TRUE(server.ok());
    for (const AnswerCase& c : kAnswers)
    {
        SCOPED_TRACE(c.json);
        server.serve("/data/", test::HttpResponse{200, {}, c.json});
        const mx::solar::SiteAddress site = mx::solar::lookupSiteAddress(serviceAt(server), 32, 35);
        // Holds for the last row too: answered says that the service replied, not that the reply
        // named a place.
        EXPECT_TRUE(site.answered);
        EXPECT_EQ(site.address, c.address);
        EXPECT_EQ(site.country, c.country);
    }
}

TEST(SiteAddress, FailingOrSlowServiceGivesNoAddressInTime)
{
    test::LocalHttpServer server;
    ASSERT_TRUE(server.ok());
    // The body is well formed and names a country, so only the status 500 can be the reason for
    // the empty result.
    server.serve("/data/", test::HttpResponse{500, {}, R"({"countryName": "Israel"})"});
    mx::solar::AddressService service = serviceAt(server);
    mx::solar::SiteAddress site = mx::solar::lookupSiteAddress(service, 32, 35);
    EXPECT_FALSE(site.answered);
    EXPECT_EQ(site.address, "");
    EXPECT_EQ(site.country, ""); // an error page's fields are never taken

    // An answer that would come only long after the service's time limit is not waited for.
    server.serve("/data/", test::HttpResponse{200, {}, R"({"countryName": "Israel"})", test::kHangLimit_ms});
    // Far shorter than the delay given to the answer above, so the lookup has to end through its
    // own limit.
    service.readTimeout_ms = 1000;
    site = mx::solar::lookupSiteAddress(service, 32, 35);
    EXPECT_FALSE(site.answered);
    EXPECT_EQ(site.country, "");

    // Nothing was set up to be served here, so the lookup must fail and leave a reason in error.
    test::LocalHttpServer gone;
    service.base = gone.baseUrl();
    site = mx::solar::lookupSiteAddress(service, 32, 35);
    EXPECT_FALSE(site.answered);
    EXPECT_FALSE(site.error.empty());
}

// An HTTPS server on 127.0.0.1 whose certificate a test authority signed: openssl s_server in
// its HTTP mode, serving files that hold whole answers.
class TlsServer
{
public:
    // Creates the authority and the server certificate, starts openssl in a child process and
    // waits until it accepts connections. Nothing is thrown when a step fails: callers must check
    // ok() before using the server.
    explicit TlsServer(const test::TempHome& home) : m_folder(home.makeFolder("tls"))
    {
        const std::string d = m_folder;
        // The && chain stops at the first failing command. The address goes into subjectAltName
        // because clients match an IP address against that entry; it is passed through the ext
        // file when the authority signs the request.
        const std::string script =
            "cd '" + d +
            "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 "
            "-subj '/CN=Test CA' && openssl req -newkey rsa:2048 -nodes -keyout srv.key -out srv.csr "
            "-subj '/CN=127.0.0.1' && printf 'subjectAltName=IP:127.0.0.1\\n' > ext && openssl x509 -req -in "
            "srv.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out srv.pem -days 2 -extfile ext";
        if (std::system((script + " >/dev/null 2>&1").c_str()) != 0)
            return;
        // Made before the fork, since the child changes into www straight away.
        std::filesystem::create_directories(d + "www/data");
        m_port = freePort();
        m_pid = fork();
        // In the child: s_server looks up requested files relative to its working directory, hence
        // the change to www and the ../ before the certificate and key.
        if (m_pid == 0)
        {
            if (chdir((d + "www").c_str()) != 0)
                _exit(1);
            const std::string accept = "127.0.0.1:" + std::to_string(m_port);
            execlp("openssl", "openssl", "s_server", "-accept", accept.c_str(), "-cert", "../srv.pem", "-key",
                   "../srv.key", "-HTTP", "-quiet", static_cast<char*>(nullptr));
            // Reached only if execlp failed. _exit ends the child without running the exit
            // handlers or flushing the buffers it inherited from the test program.
            _exit(1);
        }
        if (m_pid < 0)
            return;
        // Ready once it accepts connections, however long a busy machine takes to start it.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kHangLimit_ms);
        // With WNOHANG waitpid returns 0 while the child runs and its pid once it has ended, so a
        // server that dies early ends the wait at once.
        while (!accepting() && std::chrono::steady_clock::now() < giveUp)
        {
            if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid)
            {
                m_pid = -1; // it ended: nothing to stop later
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    // The test for a positive pid matters: kill with -1 would signal every process this user may
    // signal. The waitpid afterwards collects the child so that no zombie remains.
    ~TlsServer()
    {
        if (m_pid > 0)
        {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    bool ok() const { return m_pid > 0 && accepting(); }
    std::string base() const { return "https://127.0.0.1:" + std::to_string(m_port); }
    std::string caFile() const { return m_folder + "ca.pem"; }
    // The answer to a request target (path and query).
    void serve(const std::string& target, const std::string& body) const
    {
        std::filesystem::create_directories(m_folder + "www/data");
        std::ofstream(m_folder + "www" + target, std::ios::binary)
            << "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n\r\n"
            << body;
    }

private:
    // Binding to port 0 lets the system choose a free port, and getsockname then tells which one
    // it was.
    static int freePort()
    {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
        close(s);
        return ntohs(a.sin_port);
    }
    // Each call opens and closes a connection of its own, sending nothing.
    bool accepting() const
    {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(m_port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        close(s);
        return ok;
    }
    // Ends with a separator: the paths here are formed by appending names directly, as in m_folder
    // + "www/data".
    std::string m_folder;
    int m_port = 0;
    // Above zero while there is a child to stop; -1 when none was started or it has already ended.
    pid_t m_pid = -1;
};

TEST(SiteAddress, HttpsAnswerTakenOnlyWithACertificateOfATrustedAuthority)
{
    test::TempHome home;
    TlsServer server(home);
    ASSERT_TRUE(server.ok()) << "openssl s_server did not start";
    // The file name has to repeat the six decimals of the request: 31.5 is asked for as 31.500000.
    server.serve(
        "/data/reverse-geocode-client?latitude=31.500000&longitude=34.750000",
        R"({"city": "Ashkelon", "principalSubdivision": "Southern District", "countryName": "Israel"})");
    mx::solar::AddressService service;
    service.base = server.base();
    mx::solar::SiteAddress site = mx::solar::lookupSiteAddress(service, 31.5, 34.75);
    EXPECT_FALSE(site.answered) << "an unknown authority must be refused";
    EXPECT_EQ(site.country, "");

    // The one change between the two lookups, so the different outcome comes from the authority
    // file alone.
    service.caFile = server.caFile();
    site = mx::solar::lookupSiteAddress(service, 31.5, 34.75);
    EXPECT_TRUE(site.answered) << site.error;
    EXPECT_EQ(site.address, "Ashkelon, Southern District, Israel");
}

TEST(SiteAddress, DefaultServiceIsHttps)
{
    EXPECT_EQ(std::string(mx::solar::addressServiceFromSettings(nullptr).base).rfind("https://", 0), 0u);
}

} // namespace
