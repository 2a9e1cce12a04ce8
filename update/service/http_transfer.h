// HTTP transfers of the update service over libcurl: the options every
// request shares (user agent "KRM Update", http and https only, also for
// redirects, at most 10 redirects, connect and low-speed time-outs, TLS
// verification on, an optional proxy with Basic authentication), a HEAD
// request, and a GET streamed into a ".part" file that can be resumed with
// a Range request.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace velta::update {

struct THttpOptions {
  long ConnectTimeoutSeconds = 30;
  // A transfer slower than LowSpeedLimit bytes/s for LowSpeedTimeSeconds fails.
  long LowSpeedLimit = 1;
  long LowSpeedTimeSeconds = 60;
  // 0: no limit.
  int64_t MaxBytesPerSecond = 0;
  // "host:port"; empty: no proxy (or, with UseEnvironmentProxy, the proxy
  // that the environment names: http_proxy, https_proxy, no_proxy).
  std::string Proxy;
  bool UseEnvironmentProxy = false;
  // With a proxy: ProxyAuth logs on with the user name and password (Basic
  // and Digest only with both, NTLM and Negotiate always); without it the
  // proxy is answered with Negotiate and the process's own Kerberos
  // credentials, where there are any.
  bool ProxyAuth = false;
  std::string ProxyUser;
  std::string ProxyPassword;
  // The most bytes the file may have in the end (a resumed part included);
  // an answer that announces or brings more ends the transfer (TooLarge).
  // -1: no bound.
  int64_t MaxBytes = -1;
  // Asked regularly during a transfer; true aborts it.
  std::function<bool()> Cancelled;
  // Bytes of the running request so far and its announced total (-1 unknown).
  std::function<void(int64_t done, int64_t total)> Progress;
};

struct THttpResult {
  int CurlCode = 0;        // 0 when the exchange itself worked
  long Status = 0;         // the HTTP status of the last answer
  std::string StatusText;  // its reason phrase
  std::string Error;       // the transfer error, if any
  int64_t ContentLength = -1;
  bool Chunked = false;
  int64_t Bytes = 0;  // body bytes written by this request
  bool Aborted = false;
  bool TooLarge = false;  // the answer passed MaxBytes
  // Whether a failure may pass when tried again later (connect, name
  // lookup, time-out, 5xx, 408, 429).
  bool Transient() const;
};

// The address as it goes on the wire: characters outside the URL character
// set (blanks, non-ASCII as UTF-8) percent-encoded; an address written as
// "http://https://..." (a server address that names https) loses the first
// scheme.
std::string EncodeUrl(std::u16string_view url);
// The URL with any user information removed (for logs).
std::string UrlWithoutUserInfo(std::string_view url);

// Sets up libcurl (once per process). Its first use does this by itself; a
// user that starts threads of its own calls it first from the main thread,
// so that what the TLS library keeps per thread is not left to a thread that
// may outlive the library's clean-up at exit.
void HttpGlobalInit();

THttpResult HttpHead(const std::string& url, const THttpOptions& options);
// GET into part_file. With resume and an existing part file, asks only for
// the bytes after it (Range); a server that answers 200 instead restarts the
// file. The file is opened through the handle of its folder, without
// following links, mode 0600.
THttpResult HttpGetToFile(const std::string& url, const std::filesystem::path& part_file, bool resume,
                          const THttpOptions& options);

// Creates the folder (and parents) with mode 0700 for the folder itself,
// through the folder layer: a link in its place (or on the way) is refused
// and nothing behind it is changed.
bool EnsurePrivateFolder(const std::filesystem::path& folder);

}  // namespace velta::update
