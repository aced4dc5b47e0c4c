/*
 * Fetches a URL with libcurl into memory or into a file. Both entry points fill a Sink and hand it
 * to perform, which sets up one transfer, lets writeBody take the bytes and reportProgress ask for
 * cancelling, and turns curl's outcome into an HttpResult. A download goes to a temporary file
 * beside the target, is checked by the caller's accept if there is one, and only then takes the
 * target's name, so a failed transfer leaves the target as it was.
 */
#include "platform/Http.h"

#include "platform/AtomicWrite.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace mx::platform
{
namespace
{

// curl's global setup is not meant to run in two threads at once, which curl_easy_init would risk
// by doing it on first use.
void initialiseOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What writeBody knows of a transfer: either body or file is set, and the two flags keep why it
// stopped, as curl reports just a write error for both.
struct Sink
{
    std::string* body = nullptr;
    std::FILE* file = nullptr;
    long long limit = 0;    // bytes allowed; 0: no limit
    long long received = 0; // bytes taken so far
    bool writeFailed = false;
    bool tooLarge = false;
};

size_t writeBody(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    const size_t bytes = size * count;
    // The server may not announce the length (chunked answers): the limit is checked as bytes
    // arrive, and the transfer stops at once.
    sink->received += static_cast<long long>(bytes);
    // The block that crosses the limit is dropped whole: with limit 100 and 90 bytes stored, a
    // block of 20 makes 110 and none of it is kept. Exactly 100 still passes.
    if (sink->limit > 0 && sink->received > sink->limit)
    {
        sink->tooLarge = true;
        return 0; // makes curl stop with a write error
    }
    if (sink->body)
        sink->body->append(data, bytes);
    else if (sink->file && std::fwrite(data, 1, bytes, sink->file) != bytes)
    {
        sink->writeFailed = true;
        return 0; // makes curl stop with a write error
    }
    return bytes;
}

// expected is 0 while the length is unknown. Cancelling comes back from curl as
// CURLE_ABORTED_BY_CALLBACK, which perform reports as cancelled.
int reportProgress(void* user, curl_off_t expected, curl_off_t received, curl_off_t, curl_off_t)
{
    const auto* options = static_cast<const HttpOptions*>(user);
    if (options->progress && !options->progress(received, expected))
        return 1; // non-zero cancels the transfer
    return 0;
}

// Rounds down, but not to nothing: 1572864 bytes give "1 MB", 1048575 give "1023 KB" and 300 give
// "1 KB".
std::string sizeText(long long bytes)
{
    if (bytes >= (1 << 20))
        return std::to_string(bytes >> 20) + " MB";
    return std::to_string(std::max(1LL, bytes >> 10)) + " KB";
}

// Runs one GET into the sink; fills everything of the result but the caller's checks.
HttpResult perform(const std::string& url, Sink& sink, const HttpOptions& options)
{
    initialiseOnce();
    HttpResult result;
    CURL* curl = curl_easy_init();
    if (!curl)
    {
        result.error = "The HTTP client could not be started";
        result.failure = HttpResult::Failure::ClientStart;
        result.errorNumber = CURLE_FAILED_INIT;
        return result;
    }
    curl_slist* headers = nullptr;
    if (options.bypassCaches)
    {
        headers = curl_slist_append(headers, "Cache-Control: no-cache");
        headers = curl_slist_append(headers, "Pragma: no-cache");
    }
    // Has to outlive the transfer, as curl writes into it; if it is still empty afterwards, the
    // general text for the code is used.
    char curlError[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    // The address of the settings may be plain HTTP (a local server); a redirect may only lead
    // to HTTPS, so an answer never comes unencrypted from a place the settings did not name.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, options.userAgent.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.caFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, options.caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeout_ms));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(options.totalTimeout_ms));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // curl counts whole seconds here, so the time is rounded up: 1500 ms become 2 s, and 1 ms
    // becomes 1 s rather than 0, which would switch the check off.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>((options.stallTimeout_ms + 999) / 1000));
    sink.limit = options.maxBytes;
    if (options.maxBytes > 0) // an announced length over the limit is refused before any byte
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    // Without this curl does not call reportProgress, and the caller could not cancel.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, reportProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &options);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, curlError);

    const CURLcode code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    result.connected = result.status > 0;
    // CURLE_OK also means the body matched its announced length or closing chunk.
    result.complete = code == CURLE_OK;
    result.cancelled = code == CURLE_ABORTED_BY_CALLBACK;
    result.tooLarge = sink.tooLarge || code == CURLE_FILESIZE_EXCEEDED;
    result.timedOut = code == CURLE_OPERATION_TIMEDOUT;
    result.errorNumber = static_cast<int>(code);
    if (code != CURLE_OK)
    {
        // A failed name lookup or connection counts as Connect; other failures, a timeout or a
        // certificate error included, count as Transfer.
        const bool noConnection = code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_COULDNT_RESOLVE_PROXY ||
                                  code == CURLE_COULDNT_CONNECT;
        result.failure = noConnection ? HttpResult::Failure::Connect : HttpResult::Failure::Transfer;
        // The flags of the sink come before curl's own text, which would only speak of a failed
        // write.
        if (sink.writeFailed)
            result.error = "The answer could not be written to disk";
        else if (result.cancelled)
            result.error = "The download was cancelled";
        else if (result.tooLarge)
            result.error = "The answer is larger than " + sizeText(options.maxBytes) + ", the most expected";
        else if (code == CURLE_UNSUPPORTED_PROTOCOL && result.status >= 300 && result.status < 400)
            result.error = "The server redirected to an address that is not HTTPS";
        else if (code == CURLE_TOO_MANY_REDIRECTS)
            result.error = "The server redirected more than " + std::to_string(kMaxRedirects) + " times";
        else
            result.error = curlError[0] ? curlError : curl_easy_strerror(code);
    }
    else if (result.status != 200)
        result.error = "The server answered with HTTP status " + std::to_string(result.status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return result;
}

std::string startOfFile(const std::string& path, size_t limit)
{
    std::string text;
    if (std::FILE* f = std::fopen(path.c_str(), "rb"))
    {
        text.resize(limit);
        text.resize(std::fread(text.data(), 1, limit, f));
        std::fclose(f);
    }
    return text;
}

} // namespace

// After a failure body may hold part of an answer, or the page sent with an error status; the
// result tells whether to use it.
HttpResult httpGet(const std::string& url, std::string& body, const HttpOptions& options)
{
    body.clear();
    Sink sink;
    sink.body = &body;
    return perform(url, sink, options);
}

HttpResult httpDownload(const std::string& url, const std::string& targetPath, const HttpOptions& options,
                        const std::function<bool(const std::string& tempPath, std::string& error)>& accept,
                        std::string* errorBody)
{
    std::string temp, why;
    Sink sink;
    // A new file only: a name planted beside the target (a link) is never written through, nor a
    // linked folder on the way.
    sink.file = createTemporaryBeside(targetPath, temp, why);
    if (!sink.file)
    {
        HttpResult result;
        result.error = why;
        result.failure = HttpResult::Failure::TargetFile;
        return result;
    }
    HttpResult result = perform(url, sink, options);
    // Closing flushes the last buffered bytes, so a full disk may show only here; it also has to
    // come before the file is read by name below.
    const bool closed = std::fclose(sink.file) == 0;
    if (result.ok() && !closed)
    {
        result.complete = false;
        result.error = "The answer could not be written to disk";
    }
    // Read before the temporary file is removed; at most the first 64 KB are taken.
    if (errorBody)
        *errorBody = result.connected && result.status != 200 ? startOfFile(temp, 64 * 1024) : std::string();
    bool keep = result.ok();
    if (keep && accept)
    {
        std::string refusal;
        keep = accept(temp, refusal);
        if (!keep)
            result.error = refusal.empty() ? "The answer is not what was asked for" : refusal;
    }
    // The move runs only while keep is true, so the target is replaced after the transfer, the
    // close and accept have all succeeded.
    if (keep && !moveIntoPlace(temp, targetPath, result.error))
        keep = false;
    if (!keep)
        std::remove(temp.c_str());
    result.stored = keep;
    return result;
}

} // namespace mx::platform
