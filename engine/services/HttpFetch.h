// HttpFetch: one HTTP(S) GET within hard limits, for the remote configuration's worker thread.
// Every limit holds whatever the server does: the link's length, the time to connect, the time
// between two reads, the time of the whole fetch, the size of the status line and headers, and
// the size of the answer. A failure says what happened ("the connection was refused", "the
// server sent nothing within the 5 s read time-out", "the answer's headers are larger than
// 64 KiB", ...). No redirects are followed and the answer must not be compressed (the request
// asks for none), so what is counted is what is used.
// Depends on: POSIX sockets and poll, getaddrinfo, OpenSSL (https: the system's trusted
// certificates, the host name checked against the certificate).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace eng::services {

inline constexpr size_t kMaxUrlBytes = 2048;
inline constexpr size_t kMaxHostBytes = 253;  // the longest DNS name

// An absolute http or https link, taken apart.
struct HttpUrl {
  std::string scheme;  // "http" or "https", lower case
  std::string host;    // a name or an address; IPv6 without its brackets
  int port = 0;
  std::string target;  // path and query, "/" at least, bytes past ASCII percent-encoded
  std::string origin;  // scheme://host[:port] as written, for log lines
};

// False with `reason` ("the link is longer than 2048 characters", "the link has no host", ...)
// for anything but an absolute http(s) link without user information.
bool ParseHttpUrl(std::string_view url, HttpUrl& out, std::string& reason);

// The scheme, host and port of a link, for log lines: user information, the path, the query and
// the fragment may carry a key. Empty when the link has no "scheme://"; control characters and
// spaces are dropped and the result is at most a few hundred characters.
std::string OriginForLog(std::string_view url);

struct HttpLimits {
  double connectSeconds = 5;   // name lookup aside: the system resolver keeps its own time-outs
  double readSeconds = 5;      // the longest silence while sending or receiving
  double totalSeconds = 10;    // the whole fetch, from the first connection attempt
  size_t maxHeaderBytes = 64 * 1024;
  size_t maxBodyBytes = 1024 * 1024;
};

struct HttpResult {
  bool ok = false;  // a complete answer arrived (of any status)
  int status = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;    // only for status 200
  std::string error;   // what failed, when !ok
};

// Wakes a fetch waiting on another thread, which then fails with "cancelled".
class HttpCancel {
 public:
  HttpCancel();
  ~HttpCancel();
  HttpCancel(const HttpCancel&) = delete;
  HttpCancel& operator=(const HttpCancel&) = delete;
  void Cancel();
  bool Cancelled() const;
  int WaitFd() const { return fds[0]; }

 private:
  int fds[2] = {-1, -1};
};

// Blocks until the answer is complete or a limit or `cancel` ends the fetch.
HttpResult HttpGet(const HttpUrl& url, const HttpLimits& limits, const HttpCancel* cancel = nullptr);

// The answer as it arrives: the status line, the headers, then the body by its framing (a
// length, chunks, or up to the end of the connection). Only a 200 answer's body is read.
class HttpResponseParser {
 public:
  enum class State { NeedMore, Done, Failed };

  explicit HttpResponseParser(const HttpLimits& limits) : limits(limits) {}
  State Feed(const char* data, size_t size);
  // The connection ended; an answer framed by the end of the connection completes here.
  State Finish();

  State state() const { return current; }
  const std::string& error() const { return problem; }
  // The answer so far (complete once Done).
  HttpResult& result() { return answer; }

 private:
  enum class Stage { StatusLine, Headers, Body, ChunkSize, ChunkData, ChunkDataEnd, Trailers, End };

  State Fail(std::string why);
  // Takes one line from `pending` (CRLF or LF), false when none is complete yet.
  bool TakeLine(std::string& line);
  State OnStatusLine(const std::string& line);
  State OnHeaderLine(const std::string& line);
  State OnHeadersDone();
  State OnChunkSize(const std::string& line);
  State AppendBody(const char* data, size_t size);

  const HttpLimits limits;
  State current = State::NeedMore;
  Stage stage = Stage::StatusLine;
  std::string pending;  // bytes of a line not yet complete
  size_t headerBytes = 0;
  bool chunked = false;
  bool untilClose = false;
  bool haveLength = false;
  unsigned long long remaining = 0;  // of the body (by length) or of the current chunk
  std::string problem;
  HttpResult answer;
};

}  // namespace eng::services
