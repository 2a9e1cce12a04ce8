/*
 * Makes HTTP requests with libcurl, one new handle for each. NewHandle sets the options and ties
 * three callbacks to a Ctx on the caller's stack; during the transfer they read the headers, write
 * the body, enforce the size limit and poll for cancelling; Finish then takes the outcome and
 * frees the handle. HttpGetToFile can continue a part file and falls back to a full fetch when the
 * server does not do ranges. The rest prepares URLs and makes a folder private to its owner.
 */
#include "update/service/http_transfer.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/text.h"
#include "update/shared/folder_handles.h"

namespace velta::update {

namespace fs = std::filesystem;

namespace {

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Shared by the callbacks of one request. A negative fd means that no body is wanted, which also
// turns the size checks off; offset is what the part file held before the request.
struct Ctx {
  const THttpOptions* options = nullptr;
  int fd = -1;
  THttpResult* result = nullptr;
  int64_t offset = 0;
  bool write_failed = false;
  bool resume = false;
  long status = 0;  // of the answer whose headers arrive
};

// The calling callback must then return 0: a count other than the one libcurl passed in makes it
// end the transfer.
void MarkTooLarge(Ctx* c) {
  c->result->TooLarge = true;
  c->result->Error =
      "the answer is larger than the " + std::to_string(c->options->MaxBytes) + " bytes the file may have";
}

// libcurl calls this once for each header line, for redirect answers as well as for the last one.
// Returning len means go on.
size_t HeaderCb(char* data, size_t size, size_t n, void* user) {
  auto* c = static_cast<Ctx*>(user);
  const size_t len = size * n;
  std::string line(data, len);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (line.rfind("HTTP/", 0) == 0) {
    // A new answer (after a redirect or a proxy's answer): start over.
    const size_t sp = line.find(' ');
    // For "HTTP/1.1 404 Not Found" the spaces are at 8 and 12, so the status is 404 and the text
    // "Not Found". Without a second space the text stays empty.
    const size_t sp2 = sp == std::string::npos ? std::string::npos : line.find(' ', sp + 1);
    c->result->StatusText = sp2 == std::string::npos ? std::string() : line.substr(sp2 + 1);
    c->result->Chunked = false;
    c->result->ContentLength = -1;
    c->status = sp == std::string::npos ? 0 : std::atol(line.c_str() + sp + 1);
    return len;
  }
  const size_t colon = line.find(':');
  if (colon == std::string::npos) return len;
  std::string name = line.substr(0, colon);
  // Header names have no fixed letter case in HTTP, so they are compared in lower case.
  for (auto& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  std::string value = line.substr(colon + 1);
  while (!value.empty() && value.front() == ' ') value.erase(0, 1);
  if (name == "transfer-encoding") {
    for (auto& ch : value) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    c->result->Chunked = value.find("chunked") != std::string::npos;
  } else if (name == "content-length") {
    try {
      c->result->ContentLength = std::stoll(value);
    } catch (...) {
      c->result->ContentLength = -1;
    }
    // A body announced larger than the file may be is not fetched at all.
    const int64_t before = c->status == 206 ? c->offset : 0;
    // The length of a 206 answer covers only the remaining part, so the bytes already there come
    // off the limit: with MaxBytes 1000 and 400 on disk, an announced 700 is refused because only
    // 600 are left. Other statuses are passed over, as their bodies do not go into the file. A
    // negative MaxBytes means no limit.
    if (c->fd >= 0 && c->options->MaxBytes >= 0 && (c->status == 200 || c->status == 206) &&
        c->result->ContentLength > c->options->MaxBytes - before) {
      MarkTooLarge(c);
      return 0;
    }
  }
  return len;
}

size_t WriteCb(char* data, size_t size, size_t n, void* user) {
  auto* c = static_cast<Ctx*>(user);
  const size_t len = size * n;
  if (c->fd < 0) return len;
  // Catches answers that announce no length, such as chunked ones. The test comes before the
  // write, so the block that would cross the limit is not written at all: 400 on disk, 500
  // received and a block of 101 exceed 1000.
  if (c->options->MaxBytes >= 0 && c->offset + c->result->Bytes + static_cast<int64_t>(len) > c->options->MaxBytes) {
    MarkTooLarge(c);
    return 0;
  }
  size_t done = 0;
  while (done < len) {
    // write may take less than it is given or be interrupted by a signal, so the loop goes on
    // until the block is out. Bytes grows only after a whole block.
    const ssize_t w = ::write(c->fd, data + done, len - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      c->write_failed = true;
      return 0;
    }
    done += static_cast<size_t>(w);
  }
  c->result->Bytes += static_cast<int64_t>(len);
  return len;
}

int XferCb(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
  auto* c = static_cast<Ctx*>(user);
  if (c->options->Cancelled && c->options->Cancelled()) {
    c->result->Aborted = true;
    // Any value but 0 makes libcurl abort; Aborted lets Transient tell this from a network
    // failure. An unknown total, which libcurl gives as 0, reaches Progress as -1.
    return 1;
  }
  if (c->options->Progress) c->options->Progress(dlnow, dltotal > 0 ? dltotal : -1);
  return 0;
}

// The handle keeps the addresses of ctx and errbuf, so both must live until Finish has cleaned it
// up. Gives null if libcurl cannot make a handle.
CURL* NewHandle(const std::string& url, const THttpOptions& o, Ctx& ctx, char* errbuf) {
  GlobalInit();
  CURL* h = curl_easy_init();
  if (h == nullptr) return nullptr;
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  // Holds redirects to the web schemes as well, so an answer cannot lead the request to a file: or
  // ftp: address.
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(h, CURLOPT_USERAGENT, "KRM Update");
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, o.ConnectTimeoutSeconds);
  // No limit is set on the total time, so a large file may take long. Instead, a transfer that
  // stays below this speed for the given seconds ends as a timeout, which Transient counts as
  // worth another try.
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, o.LowSpeedLimit);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, o.LowSpeedTimeSeconds);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  // Keeps libcurl from using signals for its timeouts, which would disturb a process with several
  // threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, HeaderCb);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &ctx);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, WriteCb);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &ctx);
  // libcurl calls the progress function only with this switched to 0; without it cancelling would
  // have no effect.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, XferCb);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &ctx);
  curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 512L * 1024L);
  if (o.MaxBytesPerSecond > 0) {
    curl_easy_setopt(h, CURLOPT_MAX_RECV_SPEED_LARGE, static_cast<curl_off_t>(o.MaxBytesPerSecond));
  }
  // A given proxy goes before the environment's; the proxy logon below applies to either.
  if (!o.Proxy.empty() || o.UseEnvironmentProxy) {
    if (!o.Proxy.empty()) {
      curl_easy_setopt(h, CURLOPT_PROXY, o.Proxy.c_str());
      curl_easy_setopt(h, CURLOPT_PROXYTYPE, CURLPROXY_HTTP);
    }
    // Without a proxy given, libcurl takes it from http_proxy, https_proxy
    // and no_proxy.
    if (o.ProxyAuth) {
      // NTLM and Negotiate always; basic and digest only with both a user
      // name and a password. The proxy's challenge picks the scheme.
      unsigned long schemes = CURLAUTH_NTLM | CURLAUTH_NEGOTIATE;
      if (!o.ProxyUser.empty() && !o.ProxyPassword.empty()) schemes |= CURLAUTH_BASIC | CURLAUTH_DIGEST;
      curl_easy_setopt(h, CURLOPT_PROXYAUTH, schemes);
      curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, o.ProxyUser.c_str());
      curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, o.ProxyPassword.c_str());
    } else {
      // The logon of the account itself: Negotiate (SPNEGO) with the
      // process's Kerberos credentials; an empty user name and password
      // tell the GSS-API to use them.
      curl_easy_setopt(h, CURLOPT_PROXYAUTH, CURLAUTH_NEGOTIATE);
      curl_easy_setopt(h, CURLOPT_PROXYUSERPWD, ":");
    }
  } else {
    // Never take a proxy from the environment unasked.
    curl_easy_setopt(h, CURLOPT_PROXY, "");
  }
  return h;
}

void Finish(CURL* h, CURLcode rc, const char* errbuf, THttpResult& r) {
  r.CurlCode = static_cast<int>(rc);
  // Must come before the cleanup, which ends the handle. The status is 0 if no answer arrived.
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &r.Status);
  if (rc != CURLE_OK) r.Error = errbuf[0] != '\0' ? errbuf : curl_easy_strerror(rc);
  curl_easy_cleanup(h);
}

bool IsUrlChar(unsigned char c) { return std::isalnum(c) || std::strchr("-._~:/?#[]@!$&'()*+,;=%", c) != nullptr; }

}  // namespace

// Tells whether trying again may help. Connection trouble does; for a completed exchange the
// status decides, so 503 gives true and 404 false. Other libcurl errors, a failed certificate
// check among them, give false.
bool THttpResult::Transient() const {
  if (Aborted || TooLarge) return false;
  switch (CurlCode) {
    case CURLE_OK:
    case CURLE_HTTP_RETURNED_ERROR:  // the status decides
      break;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE: return true;
    default: return false;
  }
  return Status >= 500 || Status == 408 || Status == 429;
}

std::string EncodeUrl(std::u16string_view url) {
  std::string u = platform::Utf16ToUtf8(url);
  if (u.rfind("http://https://", 0) == 0) u.erase(0, 7);
  std::string out;
  static const char* hex = "0123456789ABCDEF";
  // Works on the UTF-8 bytes, so one character may give several escapes: "é" becomes "%C3%A9". A
  // percent sign passes unchanged, so "%20" is not escaped twice.
  for (unsigned char c : u) {
    if (c == '\\') c = '/';
    if (IsUrlChar(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string UrlWithoutUserInfo(std::string_view url) {
  const size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return std::string(url);
  const size_t host = scheme + 3;
  const size_t end = url.find_first_of("/?#", host);
  const std::string_view authority = url.substr(host, end == std::string_view::npos ? url.npos : end - host);
  const size_t at = authority.rfind('@');
  if (at == std::string_view::npos) return std::string(url);
  return std::string(url.substr(0, host)) + std::string(url.substr(host + at + 1));
}

void HttpGlobalInit() { GlobalInit(); }

// Ctx keeps its fd of -1, so nothing is written. Error statuses are not turned into libcurl errors
// here: a 404 comes back in Status with CurlCode 0.
THttpResult HttpHead(const std::string& url, const THttpOptions& options) {
  THttpResult r;
  Ctx ctx;
  ctx.options = &options;
  ctx.result = &r;
  char errbuf[CURL_ERROR_SIZE] = {0};
  CURL* h = NewHandle(url, options, ctx, errbuf);
  if (h == nullptr) {
    r.CurlCode = CURLE_FAILED_INIT;
    r.Error = "cannot create an HTTP handle";
    return r;
  }
  curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  const CURLcode rc = curl_easy_perform(h);
  Finish(h, rc, errbuf, r);
  return r;
}

THttpResult HttpGetToFile(const std::string& url, const fs::path& part_file, bool resume, const THttpOptions& options) {
  THttpResult r;
  // Through the handle of its folder, never through a link.
  const int fd = OpenFileIn(part_file, O_WRONLY | O_CREAT | O_NONBLOCK, 0600);
  if (fd < 0) {
    r.CurlCode = CURLE_WRITE_ERROR;
    r.Error = "cannot open " + part_file.string() + ": " + std::strerror(errno);
    return r;
  }
  struct stat st {};
  // O_NONBLOCK keeps the open from hanging on a FIFO in this place; this test then turns away
  // whatever is not a regular file.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    r.CurlCode = CURLE_WRITE_ERROR;
    r.Error = "not a regular file: " + part_file.string();
    return r;
  }
  int64_t offset = resume ? static_cast<int64_t>(st.st_size) : 0;
  // A fresh start empties the file, or the tail of a longer old one would remain behind a shorter
  // new body.
  if (offset == 0 && ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    r.CurlCode = CURLE_WRITE_ERROR;
    r.Error = std::strerror(errno);
    return r;
  }
  ::lseek(fd, offset, SEEK_SET);
  Ctx ctx;
  ctx.options = &options;
  ctx.result = &r;
  // The callbacks only borrow the descriptor; this function closes it on each way out.
  ctx.fd = fd;
  ctx.offset = offset;
  char errbuf[CURL_ERROR_SIZE] = {0};
  CURL* h = NewHandle(url, options, ctx, errbuf);
  if (h == nullptr) {
    ::close(fd);
    r.CurlCode = CURLE_FAILED_INIT;
    return r;
  }
  // Bodies of error answers are not part of the file.
  curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
  if (offset > 0) curl_easy_setopt(h, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(offset));
  CURLcode rc = curl_easy_perform(h);
  Finish(h, rc, errbuf, r);
  // The second call has offset 0 and cannot come here again, so the file is restarted at most
  // once.
  if (offset > 0 && r.Status == 200 && rc == CURLE_RANGE_ERROR) {
    // The server does not do ranges: start the file again.
    ::close(fd);
    return HttpGetToFile(url, part_file, false, options);
  }
  if (offset > 0 && r.Status == 416) {
    // Nothing after what we have: the part file is complete already.
    r = THttpResult{};
    r.Status = 206;
  }
  // No fsync: every download is checked against its container header and
  // checksum before it counts, so a file torn by a crash is fetched again.
  if (::close(fd) != 0 && r.CurlCode == 0) {
    // Closing can report a write error that the system held back. It is recorded only if the
    // transfer itself had none, so the first error is kept.
    r.CurlCode = CURLE_WRITE_ERROR;
    r.Error = std::strerror(errno);
  }
  return r;
}

bool EnsurePrivateFolder(const fs::path& folder) {
  // Through the folder's own handle: a link in its place is refused, and
  // the mode of whatever it points to is never changed.
  const int fd = OpenOwnFolder(folder, 0700);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
  // Changes the mode only where it differs: a folder with 0755 is narrowed to 0700, one that has
  // 0700 is left untouched.
  if (ok && (st.st_mode & 0777) != 0700) ok = ::fchmod(fd, 0700) == 0;
  ::close(fd);
  return ok;
}

}  // namespace velta::update
