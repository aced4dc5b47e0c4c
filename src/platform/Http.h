#pragma once
// HTTP GET requests to web services. Certificates are always verified (an extra CA file can be
// named, never switched off); proxies come from the environment (http_proxy, https_proxy,
// no_proxy); redirects are followed only to HTTPS addresses and only a few times; every request
// has a connect time-out, a stall time-out, a limit on its whole time and a limit on the size of
// its answer. Downloads stream into a temporary file beside the target, which replaces the
// target only after the caller's check accepts it and is removed on any failure.

#include <functional>
#include <string>

namespace mx::platform
{

struct HttpOptions
{
    std::string userAgent = "Modelux64";
    std::string caFile;            // extra certificate authorities (PEM); empty: the system's
    int connectTimeout_ms = 20000; // to establish the connection
    int stallTimeout_ms = 60000;   // no byte for this long ends the transfer
    int totalTimeout_ms = 120000;  // the whole request at most
    long long maxBytes = 1 << 20;  // a longer answer is refused
    bool bypassCaches = true;      // ask proxies and the server for a fresh answer
    // Called now and then while bytes arrive: received and expected bytes (expected 0 when the
    // server does not say). Returning false cancels the transfer.
    std::function<bool(long long received, long long expected)> progress;
};

struct HttpResult
{
    bool connected = false; // a server answered (any status)
    bool complete = false;  // the whole body arrived as announced
    bool cancelled = false; // the progress function stopped it
    bool tooLarge = false;  // the answer was longer than maxBytes
    bool timedOut = false;  // a time limit ended it
    long status = 0;        // HTTP status of the answer; 0 when none came
    bool stored = false;    // httpDownload: the checked file is in place
    std::string error;      // what went wrong, for the log and the user; empty on success
    // Why no answer came, by kind (for messages that name a step and an error number).
    enum class Failure
    {
        None,        // an answer came, or the transfer ended normally
        ClientStart, // the HTTP client could not be started
        Connect,     // the host name could not be resolved or the connection was refused
        Transfer,    // any other failure on the way (TLS, time-out, broken connection, disk)
        TargetFile,  // httpDownload: the temporary file beside the target could not be made
    } failure = Failure::None;
    int errorNumber = 0; // the transfer library's error number; 0 when none

    // Status 200 and the whole body.
    bool ok() const { return connected && complete && status == 200; }
};

// Redirects followed at most: a service moved once or twice, never a chain.
constexpr long kMaxRedirects = 3;

// GETs url into body (the answer's body whatever its status, at most options.maxBytes).
HttpResult httpGet(const std::string& url, std::string& body, const HttpOptions& options = {});

// GETs url into a temporary file beside targetPath. When the answer is ok() and accept (if
// given) returns true for the temporary file, it is renamed to targetPath; otherwise it is
// removed and targetPath is left as it was. accept may set its error text. When the status is
// not 200, errorBody receives the start of the answer (at most 64 KB) for the caller's message.
HttpResult httpDownload(const std::string& url, const std::string& targetPath, const HttpOptions& options,
                        const std::function<bool(const std::string& tempPath, std::string& error)>& accept,
                        std::string* errorBody = nullptr);

} // namespace mx::platform
