// HttpFetch: the link check, the answer's parser and the fetch over a socket. See HttpFetch.h.
//
// The fetch waits with poll() on the socket and on the cancel pipe, each wait bounded by the
// read (or connect) time-out and by what is left of the whole fetch's time, so a server that
// trickles a byte at a time cannot hold it. TLS runs over the same non-blocking socket.
#include "engine/services/HttpFetch.h"

#include <arpa/inet.h>   // inet_pton
#include <fcntl.h>       // pipe2 flags
#include <netdb.h>       // getaddrinfo
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>      // pthread_sigmask, sigtimedwait
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <sstream>

#include "engine/core/OutsideData.h"

namespace eng::services {
namespace {

// Longest line accepted for a chunk's size or the end of a chunk; header and trailer lines count
// against limits.maxHeaderBytes instead.
constexpr size_t kMaxChunkLine = 1024;

// ASCII only and independent of the locale, so header names and schemes compare the same way on
// every machine.
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string LowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Lower(c);
  return out;
}

// The result is a view into the caller's text, so it must be copied before that text goes away, as
// OnHeaderLine does.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsHostChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '-' || c == '.' || c == '_';
}

// RFC 9110 token characters, for header names.
bool IsTokenChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) ||
         std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

// Three significant digits: 2.5 becomes "2.5 s" and 0.12345 becomes "0.123 s".
std::string Seconds(double seconds) {
  std::ostringstream out;
  out.precision(3);
  out << seconds << " s";
  return out.str();
}

}  // namespace

// ---- the link --------------------------------------------------------------------------------

bool ParseHttpUrl(std::string_view url, HttpUrl& out, std::string& reason) {
  // Checked before anything looks at the text: a long host is what some URL parsers recurse on.
  if (url.size() > kMaxUrlBytes) {
    reason = "the link is longer than " + std::to_string(kMaxUrlBytes) + " characters";
    return false;
  }
  // The target and host end up in the request text that HttpGet builds, where a space or a line
  // break would end the field early. The loop variable is unsigned so that bytes from 0x80 up do
  // not compare as negative.
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) {
      reason = "the link contains spaces or control characters";
      return false;
    }
  const size_t schemeEnd = url.find("://");
  // Without "://" the scheme is empty and is refused just below, so the later schemeEnd + 3 is not
  // reached with npos.
  const std::string scheme = schemeEnd == std::string_view::npos ? std::string() : LowerCase(url.substr(0, schemeEnd));
  if (scheme != "http" && scheme != "https") {
    reason = "the link is not an absolute http or https link";
    return false;
  }
  const size_t hostStart = schemeEnd + 3;
  size_t authorityEnd = url.find_first_of("/?#", hostStart);
  if (authorityEnd == std::string_view::npos) authorityEnd = url.size();
  const std::string_view authority = url.substr(hostStart, authorityEnd - hostStart);
  if (authority.find('@') != std::string_view::npos) {
    reason = "user information in the link is not supported";
    return false;
  }
  std::string_view host = authority;
  std::string_view port;
  if (!host.empty() && host.front() == '[') {
    const size_t close = host.find(']');
    if (close == std::string_view::npos) {
      reason = "the link's host is not a valid address";
      return false;
    }
    // The port keeps its ':' here and in the branch below. That tells "host" (no port, the default
    // applies) from "host:" (a port that is present but empty, which is refused).
    port = host.substr(close + 1);
    host = host.substr(1, close - 1);
    in6_addr address{};
    // Empty brackets pass this test on purpose of the message: "[]" is then reported as a link
    // with no host.
    if (!std::string(host).empty() && inet_pton(AF_INET6, std::string(host).c_str(), &address) != 1) {
      reason = "the link's host is not a valid address";
      return false;
    }
    if (!port.empty() && port.front() != ':') {
      reason = "the link's port is not a number from 1 to 65535";
      return false;
    }
  } else {
    const size_t colon = host.find(':');
    if (colon != std::string_view::npos) {
      port = host.substr(colon);
      host = host.substr(0, colon);
    }
  }
  if (host.empty()) {
    reason = "the link has no host";
    return false;
  }
  if (host.size() > kMaxHostBytes) {
    reason = "the link's host is longer than " + std::to_string(kMaxHostBytes) + " characters";
    return false;
  }
  // A bracketed host has already gone through inet_pton, and its ':' would fail this test. The
  // host is not empty at this point, so neither is the authority and front() is valid.
  if (authority.front() != '[' && !std::all_of(host.begin(), host.end(), IsHostChar)) {
    reason = "the link's host has characters a host name cannot have";
    return false;
  }
  int portNumber = scheme == "https" ? 443 : 80;
  if (!port.empty()) {
    port.remove_prefix(1);  // the ':'
    // The length and digit tests run before std::stoi, which throws on text that is no number or
    // does not fit. Five digits fit an int, so "99999" reaches the range test and is refused
    // there.
    if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), IsDigit) ||
        std::stoi(std::string(port)) < 1 || std::stoi(std::string(port)) > 65535) {
      reason = "the link's port is not a number from 1 to 65535";
      return false;
    }
    portNumber = std::stoi(std::string(port));
  }
  // The fragment stays with the client; bytes past ASCII travel percent-encoded.
  std::string_view rest = url.substr(authorityEnd);
  // When there is no '#', find gives npos and substr keeps the whole text.
  rest = rest.substr(0, rest.find('#'));
  // The request line needs a path, so a '/' is put in front when the link has none: "" becomes
  // "/", and "?x=1" becomes "/?x=1".
  std::string target = rest.empty() || rest.front() != '/' ? "/" : "";
  static const char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : rest) {
    // Each byte is encoded by itself, so a two-byte UTF-8 character C3 A9 becomes "%C3%A9". An
    // existing '%' is ASCII and stays as it is, which keeps links that are already encoded
    // unchanged.
    if (c >= 0x80) {
      target += '%';
      target += kHex[c >> 4];
      target += kHex[c & 0xF];
    } else {
      target += static_cast<char>(c);
    }
  }
  // `out` is written from here on, after the last check, so a refused link leaves the caller's
  // value untouched.
  out.scheme = scheme;
  out.host = std::string(host);
  out.port = portNumber;
  out.target = std::move(target);
  out.origin = scheme + "://" + std::string(authority);
  return true;
}

std::string OriginForLog(std::string_view url) {
  const size_t schemeEnd = url.find("://");
  if (schemeEnd == std::string_view::npos) return {};
  const size_t hostStart = schemeEnd + 3;
  const size_t authorityEnd = url.find_first_of("/?#", hostStart);
  std::string_view authority = url.substr(hostStart, authorityEnd - hostStart);  // to the end when npos
  // The last '@' counts, so if the user information itself holds an '@', all of it is still
  // dropped.
  const size_t at = authority.rfind('@');
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);
  // Only what a scheme may hold, and a host longer than any real one cut short.
  std::string out;
  for (char c : url.substr(0, std::min<size_t>(schemeEnd, 16)))
    if (IsHostChar(c) || c == '+') out.push_back(c);
  out += "://";
  // The 8 characters beyond the host limit leave room for a port such as ":65535" (6) and the two
  // brackets of an IPv6 address.
  for (unsigned char c : authority.substr(0, kMaxHostBytes + 8))
    if (c > 0x20 && c != 0x7f) out.push_back(static_cast<char>(c));
  return out;
}

// ---- the answer ------------------------------------------------------------------------------

HttpResponseParser::State HttpResponseParser::Fail(std::string why) {
  // Failed is final: Feed's loop does not run in that state and Finish returns it unchanged, so
  // the first problem is the one reported.
  problem = std::move(why);
  current = State::Failed;
  return current;
}

// Gives a line once `pending` ends in '\n', without the "\n" or "\r\n". Otherwise the partial text
// stays in `pending` and the next Feed adds to it, so a line may be split across reads at any
// byte.
bool HttpResponseParser::TakeLine(std::string& line) {
  if (pending.empty() || pending.back() != '\n') return false;
  pending.pop_back();
  if (!pending.empty() && pending.back() == '\r') pending.pop_back();
  line = std::move(pending);
  // A moved-from string has an unspecified value, so it is emptied before the next line is
  // collected.
  pending.clear();
  return true;
}

// Takes the answer in pieces of any size and keeps its place in `stage`, `pending` and `remaining`
// between calls. Bytes after the end of the answer are ignored.
HttpResponseParser::State HttpResponseParser::Feed(const char* data, size_t size) {
  size_t i = 0;
  // Stage::End keeps the loop going with no input left, so an answer whose last byte was just used
  // becomes Done in this call instead of waiting for more data.
  while (current == State::NeedMore && (i < size || stage == Stage::End)) {
    if (stage == Stage::End) {
      current = State::Done;
      break;
    }
    if (stage == Stage::Body || stage == Stage::ChunkData) {
      size_t n = size - i;
      // Takes no more than the chunk or the declared length still owes. With 10 bytes left to read
      // and `remaining` at 4, 4 go to the body and the other 6 are read as chunk framing. A body
      // that runs until the close takes everything.
      if (stage == Stage::ChunkData || haveLength) n = static_cast<size_t>(std::min<unsigned long long>(n, remaining));
      if (AppendBody(data + i, n) == State::Failed) break;
      i += n;
      if (stage == Stage::ChunkData || haveLength) {
        remaining -= n;
        if (remaining == 0) stage = stage == Stage::ChunkData ? Stage::ChunkDataEnd : Stage::End;
      }
      continue;
    }
    // A line: the status line, a header, a chunk's size or the end of a chunk.
    const char* newline = static_cast<const char*>(std::memchr(data + i, '\n', size - i));
    // The count includes the '\n'. Without one, the rest of the input is taken, so the failed
    // TakeLine below can leave the loop without losing bytes.
    const size_t take = newline ? static_cast<size_t>(newline - (data + i)) + 1 : size - i;
    const bool headerPart = stage == Stage::StatusLine || stage == Stage::Headers || stage == Stage::Trailers;
    if (headerPart) {
      // The count is not reset between an interim answer and the real one, and trailers add to it,
      // so the limit covers all header text of one fetch.
      headerBytes += take;
      if (headerBytes > limits.maxHeaderBytes)
        return Fail("the answer's headers are larger than " + DescribeBytes(limits.maxHeaderBytes));
    } else if (pending.size() + take > kMaxChunkLine) {
      return Fail("the answer's chunk framing is malformed");
    }
    pending.append(data + i, take);
    i += take;
    std::string line;
    if (!TakeLine(line)) break;
    switch (stage) {
      case Stage::StatusLine:
        OnStatusLine(line);
        break;
      case Stage::Headers:
        OnHeaderLine(line);
        break;
      case Stage::ChunkSize:
        OnChunkSize(line);
        break;
      case Stage::ChunkDataEnd:
        // Chunk data must be followed by an empty line; anything else means the size did not match
        // the data. Setting the stage after a failure has no effect, because the loop stops on the
        // state.
        if (!line.empty()) Fail("the answer's chunk framing is malformed");
        stage = Stage::ChunkSize;
        break;
      case Stage::Trailers:
        // Trailer fields are read and dropped; the empty line ends the answer.
        if (line.empty()) stage = Stage::End;
        break;
      default:
        break;
    }
  }
  if (current == State::NeedMore && stage == Stage::End) current = State::Done;
  return current;
}

// To be called when the connection has ended. That is a proper end for a body with neither length
// nor chunks; at any other unfinished point the answer was cut short. The state afterwards is Done
// or Failed, which is what ends HttpGet's loop.
HttpResponseParser::State HttpResponseParser::Finish() {
  if (current != State::NeedMore) return current;
  if (stage == Stage::Body && untilClose) {
    current = State::Done;
    return current;
  }
  if (stage == Stage::StatusLine && headerBytes == 0) return Fail("the server closed the connection without answering");
  return Fail("the server closed the connection before the answer was complete");
}

// Reads by fixed positions: the minor version at 7, the status at 9 to 11. "HTTP/1.1 200" is
// exactly 12 characters and is accepted without a reason phrase, while "HTTP/1.1 2000" fails on
// the character at 12.
HttpResponseParser::State HttpResponseParser::OnStatusLine(const std::string& line) {
  // "HTTP/1.1 200 OK"; the reason phrase is optional.
  if (line.size() < 12 || line.compare(0, 7, "HTTP/1.") != 0 || !IsDigit(line[7]) || line[8] != ' ' ||
      !IsDigit(line[9]) || !IsDigit(line[10]) || !IsDigit(line[11]) || (line.size() > 12 && line[12] != ' '))
    return Fail("the answer is not HTTP");
  answer.status = (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
  // Three digits can still be too small: "099" gives 99.
  if (answer.status < 100) return Fail("the answer is not HTTP");
  stage = Stage::Headers;
  return current;
}

// The name must be made of token characters right up to the ':', so "Name : x" and a folded line
// starting with a space are refused. Repeated headers are kept as separate entries in the order
// received.
HttpResponseParser::State HttpResponseParser::OnHeaderLine(const std::string& line) {
  if (line.empty()) return OnHeadersDone();
  const size_t colon = line.find(':');
  if (colon == 0 || colon == std::string::npos ||
      !std::all_of(line.begin(), line.begin() + static_cast<long>(colon), IsTokenChar))
    return Fail("the answer has a malformed header line");
  answer.headers.emplace_back(line.substr(0, colon), std::string(Trim(std::string_view(line).substr(colon + 1))));
  return current;
}

// Chooses how the body's end will be found: by chunks, by length or by the closing of the
// connection. The stage set here decides how Feed treats the next byte.
HttpResponseParser::State HttpResponseParser::OnHeadersDone() {
  if (answer.status >= 100 && answer.status < 200) {
    if (answer.status == 101) return Fail("the server switched protocols");
    // An interim answer ("100 Continue"); the real one follows.
    answer.headers.clear();
    stage = Stage::StatusLine;
    return current;
  }
  if (answer.status != 200) {
    stage = Stage::End;  // the caller only needs the status
    return current;
  }
  std::string length;
  for (const auto& [name, value] : answer.headers) {
    const std::string key = LowerCase(name);
    if (key == "transfer-encoding") {
      // The whole value has to be "chunked"; a list such as "gzip, chunked" is refused because
      // nothing here could undo the other coding.
      if (LowerCase(value) != "chunked")
        return Fail("the answer uses the transfer coding \"" + value + "\", which is not supported");
      chunked = true;
    } else if (key == "content-encoding") {
      if (LowerCase(value) != "identity") return Fail("the answer is compressed (" + value + "), which was not asked for");
    } else if (key == "content-length") {
      // The same length given twice is accepted; two that differ would leave the body's end in
      // doubt.
      if (!length.empty() && length != value) return Fail("the answer gives two different lengths");
      length = value;
    }
  }
  // Chunks take precedence: a length sent along with them is not used.
  if (chunked) {
    stage = Stage::ChunkSize;
  } else if (!length.empty()) {
    // Nineteen digits are at most 9999999999999999999, which fits 64 unsigned bits, so std::stoull
    // cannot throw for range.
    if (length.size() > 19 || !std::all_of(length.begin(), length.end(), IsDigit))
      return Fail("the answer's length is not a number");
    remaining = std::stoull(length);
    // Refused from the header alone, before any of the body is read.
    if (remaining > limits.maxBodyBytes)
      return Fail("the answer is larger than " + DescribeBytes(limits.maxBodyBytes));
    haveLength = true;
    // A length of 0 is complete already. Stage::Body would wait for a byte that does not come.
    stage = remaining == 0 ? Stage::End : Stage::Body;
  } else {
    untilClose = true;
    stage = Stage::Body;
  }
  return current;
}

HttpResponseParser::State HttpResponseParser::OnChunkSize(const std::string& line) {
  // Chunk extensions after ';' are ignored: "1A;name=x" is read as "1A", which is 1 * 16 + 10 = 26
  // bytes.
  std::string_view size = Trim(std::string_view(line).substr(0, line.find(';')));
  // Fifteen hex digits are 60 bits, so `value` cannot overflow in the loop below.
  if (size.empty() || size.size() > 15) return Fail("the answer's chunk framing is malformed");
  unsigned long long value = 0;
  for (char c : size) {
    const char l = Lower(c);
    if (IsDigit(l))
      value = value * 16 + static_cast<unsigned long long>(l - '0');
    else if (l >= 'a' && l <= 'f')
      value = value * 16 + static_cast<unsigned long long>(l - 'a' + 10);
    else
      return Fail("the answer's chunk framing is malformed");
  }
  if (value == 0) {
    stage = Stage::Trailers;
    return current;
  }
  // The body is kept within the limit, so the subtraction cannot wrap. Comparing this way also
  // avoids a sum that could overflow.
  if (value > limits.maxBodyBytes - answer.body.size())
    return Fail("the answer is larger than " + DescribeBytes(limits.maxBodyBytes));
  remaining = value;
  stage = Stage::ChunkData;
  return current;
}

HttpResponseParser::State HttpResponseParser::AppendBody(const char* data, size_t size) {
  // This check is what bounds a body that runs until the close, since no size was announced for
  // it.
  if (size > limits.maxBodyBytes - answer.body.size())
    return Fail("the answer is larger than " + DescribeBytes(limits.maxBodyBytes));
  answer.body.append(data, size);
  return current;
}

// ---- the fetch -------------------------------------------------------------------------------

HttpCancel::HttpCancel() {
  // Non-blocking, so a write by Cancel returns at once even if the pipe is full. If no pipe can be
  // made, both ends are -1 and Cancel and Cancelled do nothing.
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) fds[0] = fds[1] = -1;
}

HttpCancel::~HttpCancel() {
  for (int fd : fds)
    if (fd >= 0) ::close(fd);
}

// One byte makes the read end readable, which wakes a poll() in WaitFor. Neither Cancelled nor
// WaitFor takes the byte out, so they go on seeing the cancellation.
void HttpCancel::Cancel() {
  const char byte = 1;
  if (fds[1] >= 0) {
    [[maybe_unused]] ssize_t ignored = ::write(fds[1], &byte, 1);
  }
}

bool HttpCancel::Cancelled() const {
  pollfd p{fds[0], POLLIN, 0};
  return fds[0] >= 0 && ::poll(&p, 1, 0) > 0;
}

namespace {

using Clock = std::chrono::steady_clock;

// Timeout is the limit of a single wait, Deadline that of the whole fetch; they are told apart for
// the error text.
enum class Wait { Ready, Timeout, Deadline, Cancelled };

// Waits for `events` on `fd` for at most `seconds` and never past `deadline`.
Wait WaitFor(int fd, short events, double seconds, Clock::time_point deadline, const HttpCancel* cancel) {
  const Clock::time_point until =
      std::min(deadline, Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
  for (;;) {
    // Whole milliseconds, rounded down: with less than one left the wait is over.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    // `until` is the earlier of the two limits, so it equals the deadline exactly when the
    // deadline was the one that applied.
    if (left <= 0) return until >= deadline ? Wait::Deadline : Wait::Timeout;
    // poll() skips an entry whose descriptor is negative, so no cancel object and a failed pipe
    // need no special case.
    pollfd p[2] = {{fd, events, 0}, {cancel ? cancel->WaitFd() : -1, POLLIN, 0}};
    // One poll() lasts at most a second, which also keeps the value within an int; the loop then
    // works out the time left again.
    const int n = ::poll(p, 2, static_cast<int>(std::min<long long>(left, 1000)));
    if (n < 0 && errno != EINTR) return Wait::Ready;  // the next call reports the socket's error
    // Cancellation is looked at first, so a socket that is busy all the time cannot hide it.
    if (n > 0 && p[1].revents) return Wait::Cancelled;
    if (n > 0 && p[0].revents) return Wait::Ready;
  }
}

std::string ConnectError(int err) {
  switch (err) {
    case ECONNREFUSED:
      return "the connection was refused";
    case ENETUNREACH:
    case EHOSTUNREACH:
      return "the host cannot be reached";
    case ETIMEDOUT:
      return "the connection timed out";
    default:
      return std::string("could not connect (") + std::strerror(err) + ")";
  }
}

// One connection, with TLS over it for https.
class Connection {
 public:
  Connection(const HttpLimits& inLimits, Clock::time_point inDeadline, const HttpCancel* inCancel)
      : limits(inLimits), deadline(inDeadline), cancel(inCancel) {}
  // SSL_set_fd leaves the descriptor with the caller, so freeing `ssl` does not close it and it is
  // closed here.
  ~Connection() {
    if (ssl) SSL_free(ssl);
    if (ctx) SSL_CTX_free(ctx);
    if (fd >= 0) ::close(fd);
  }

  bool Open(const HttpUrl& url) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int lookup = ::getaddrinfo(url.host.c_str(), std::to_string(url.port).c_str(), &hints, &found);
    if (lookup != 0) return Fail(std::string("the host name could not be looked up (") + ::gai_strerror(lookup) + ")");
    std::string lastError = "could not connect";
    bool connected = false;
    // Tries the addresses in the order given until one connects. A failed attempt is noted in
    // lastError and the next is tried; `failed` is set in this loop by a cancellation, which ends
    // it.
    for (addrinfo* a = found; a && !connected && !failed; a = a->ai_next) {
      // Closes the socket of the previous attempt, which would otherwise be lost when `fd` is
      // overwritten.
      if (fd >= 0) ::close(fd);
      fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
      if (fd < 0) {
        lastError = std::string("could not connect (") + std::strerror(errno) + ")";
        continue;
      }
      if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
        connected = true;
        break;
      }
      // EINPROGRESS is the normal answer of a non-blocking connect; its outcome is collected after
      // the wait.
      if (errno != EINPROGRESS) {
        lastError = ConnectError(errno);
        continue;
      }
      switch (WaitFor(fd, POLLOUT, limits.connectSeconds, deadline, cancel)) {
        case Wait::Cancelled:
          Fail("cancelled");
          break;
        case Wait::Deadline:
        case Wait::Timeout:
          lastError = "the connection timed out after " + Seconds(limits.connectSeconds);
          break;
        case Wait::Ready: {
          // Being writable says that the attempt is over, not that it worked; SO_ERROR holds the
          // result.
          int err = 0;
          socklen_t len = sizeof err;
          ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
          if (err == 0)
            connected = true;
          else
            lastError = ConnectError(err);
          break;
        }
      }
    }
    ::freeaddrinfo(found);
    if (failed) return false;
    if (!connected) return Fail(lastError);
    return url.scheme != "https" || StartTls(url.host);
  }

  bool SendAll(std::string_view data) {
    while (!data.empty() && !failed) {
      ssize_t sent;
      if (ssl) {
        size_t written = 0;
        // `data` is not moved when the call does not complete, so the retry passes the same buffer
        // and length, as OpenSSL requires.
        const int r = SSL_write_ex(ssl, data.data(), data.size(), &written);
        sent = r == 1 ? static_cast<ssize_t>(written) : -1;
        if (r != 1 && !WaitForTls(r, "the request could not be sent")) return false;
      } else {
        sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
          if (!WaitOrFail(POLLOUT)) return false;
          continue;
        }
        if (sent < 0) return Fail(std::string("the request could not be sent (") + std::strerror(errno) + ")");
      }
      // A send may take just part of the data; the rest goes out on the next turn.
      if (sent > 0) data.remove_prefix(static_cast<size_t>(sent));
    }
    return !failed;
  }

  // Bytes read into `buffer`; 0 at the end of the connection; -1 on failure (see error).
  ssize_t Receive(char* buffer, size_t size) {
    for (;;) {
      if (failed) return -1;
      if (ssl) {
        size_t got = 0;
        const int r = SSL_read_ex(ssl, buffer, size, &got);
        if (r == 1) return static_cast<ssize_t>(got);
        const int err = SSL_get_error(ssl, r);
        // The peer ended the TLS session, reported as 0 like the end of a plain socket. The option
        // set in StartTls brings a connection dropped without that goodbye here too.
        if (err == SSL_ERROR_ZERO_RETURN) return 0;
        if (!WaitForTls(r, "the TLS connection failed")) return -1;
        continue;
      }
      const ssize_t got = ::recv(fd, buffer, size, 0);
      if (got >= 0) return got;
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        if (!WaitOrFail(POLLIN)) return -1;
        continue;
      }
      if (errno == ECONNRESET) {
        Fail("the server reset the connection");
        return -1;
      }
      Fail(std::string("reading the answer failed (") + std::strerror(errno) + ")");
      return -1;
    }
  }

  const std::string& error() const { return problem; }

 private:
  // Keeps the first reason, since later errors tend to follow from it. Returns false so that
  // callers can write `return Fail(...)`.
  bool Fail(std::string why) {
    if (!failed) problem = std::move(why);
    failed = true;
    return false;
  }

  bool WaitOrFail(short events) {
    // The read time-out starts afresh with each wait, while the deadline is shared by the whole
    // connection.
    switch (WaitFor(fd, events, limits.readSeconds, deadline, cancel)) {
      case Wait::Ready:
        return true;
      case Wait::Cancelled:
        return Fail("cancelled");
      case Wait::Timeout:
        return Fail("the server sent nothing within the " + Seconds(limits.readSeconds) + " read time-out");
      case Wait::Deadline:
        return Fail("no complete answer within the " + Seconds(limits.totalSeconds) + " the whole fetch may take");
    }
    return false;
  }

  // After a TLS call that did not complete: waits for what it needs, or fails.
  bool WaitForTls(int result, const char* what) {
    const int err = SSL_get_error(ssl, result);
    // The direction comes from OpenSSL, not from the caller's operation: a TLS write may first
    // have to read, and a read may have to write.
    if (err == SSL_ERROR_WANT_READ) return WaitOrFail(POLLIN);
    if (err == SSL_ERROR_WANT_WRITE) return WaitOrFail(POLLOUT);
    const unsigned long detail = ERR_get_error();
    // The error queue belongs to the thread and SSL_get_error looks at it, so leftover entries
    // would distort the result of a later TLS call.
    ERR_clear_error();
    if (detail != 0) {
      char text[256];
      ERR_error_string_n(detail, text, sizeof text);
      return Fail(std::string(what) + " (" + text + ")");
    }
    if (err == SSL_ERROR_SYSCALL && errno == ECONNRESET) return Fail("the server reset the connection");
    return Fail(what);
  }

  bool StartTls(const std::string& host) {
    ctx = SSL_CTX_new(TLS_client_method());
    if (!ctx) return Fail("TLS could not be set up");
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    // With no callback, a certificate that fails verification ends the handshake.
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    if (SSL_CTX_set_default_verify_paths(ctx) != 1) return Fail("the trusted certificates could not be loaded");
    // A server that drops the connection without a TLS goodbye ends the answer like a plain
    // socket's end; the framing still tells a cut answer from a whole one.
    SSL_CTX_set_options(ctx, SSL_OP_IGNORE_UNEXPECTED_EOF);
    ssl = SSL_new(ctx);
    if (!ssl || SSL_set_fd(ssl, fd) != 1) return Fail("TLS could not be set up");
    in6_addr v6{};
    in_addr v4{};
    const bool address = inet_pton(AF_INET, host.c_str(), &v4) == 1 || inet_pton(AF_INET6, host.c_str(), &v6) == 1;
    // An address has to match an IP entry in the certificate. A name is both sent to the server,
    // which may choose its certificate by it, and compared with the certificate received.
    if (address) {
      X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str());
    } else {
      SSL_set_tlsext_host_name(ssl, host.c_str());
      SSL_set1_host(ssl, host.c_str());
    }
    for (;;) {
      const int r = SSL_connect(ssl);
      if (r == 1) return true;
      // The result stays X509_V_OK until a certificate has failed, so a handshake that merely
      // needs to wait passes this test. Asked before WaitForTls to give the exact reason instead
      // of a general TLS error.
      const long verify = SSL_get_verify_result(ssl);
      if (verify != X509_V_OK) {
        ERR_clear_error();
        return Fail(std::string("the server's certificate is not trusted (") +
                    X509_verify_cert_error_string(verify) + ")");
      }
      if (!WaitForTls(r, "the TLS connection failed")) return false;
    }
  }

  // Limits and cancel are not owned; both must outlive the connection.
  const HttpLimits& limits;
  const Clock::time_point deadline;
  const HttpCancel* cancel;
  int fd = -1;
  SSL_CTX* ctx = nullptr;
  SSL* ssl = nullptr;
  bool failed = false;
  std::string problem;
};

// A write to a socket the server closed raises SIGPIPE, which would end the game; TLS writes
// cannot ask the kernel not to. Held off for this thread while the fetch runs, and any pending
// one taken away before the mask is restored.
class NoSigpipe {
 public:
  // The signal mask belongs to the thread, so the object must be destroyed on the thread that made
  // it.
  NoSigpipe() {
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous);
  }
  ~NoSigpipe() {
    // A zero time-out makes sigtimedwait return at once when no signal is pending.
    const timespec now{0, 0};
    while (sigtimedwait(&pipeOnly, nullptr, &now) == SIGPIPE) {
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }

 private:
  sigset_t pipeOnly{};
  sigset_t previous{};
};

}  // namespace

HttpResult HttpGet(const HttpUrl& url, const HttpLimits& limits, const HttpCancel* cancel) {
  // Declared before the connection and so destroyed after it, which keeps SIGPIPE blocked while
  // the connection is torn down.
  NoSigpipe noSigpipe;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limits.totalSeconds));
  Connection connection(limits, deadline, cancel);
  HttpResult failed;
  if (!connection.Open(url)) {
    failed.error = connection.error();
    return failed;
  }
  // The Host header leaves out a default port and puts back the brackets that ParseHttpUrl
  // removed: host "::1" with port 8080 gives "[::1]:8080".
  const bool defaultPort = url.port == (url.scheme == "https" ? 443 : 80);
  const bool v6 = url.host.find(':') != std::string::npos;
  const std::string host = (v6 ? "[" + url.host + "]" : url.host) + (defaultPort ? "" : ":" + std::to_string(url.port));
  // The headers match what the parser can take: "identity" because a compressed answer is refused,
  // and "close" so that a body without a length has an end.
  const std::string request = "GET " + url.target + " HTTP/1.1\r\nHost: " + host +
                              "\r\nAccept: application/json\r\nAccept-Encoding: identity\r\nUser-Agent: skorva/" +
                              SKORVA_VERSION + "\r\nConnection: close\r\n\r\n";
  if (!connection.SendAll(request)) {
    failed.error = connection.error();
    return failed;
  }
  HttpResponseParser parser(limits);
  char buffer[16384];
  while (parser.state() == HttpResponseParser::State::NeedMore) {
    const ssize_t got = connection.Receive(buffer, sizeof buffer);
    if (got < 0) {
      failed.error = connection.error();
      return failed;
    }
    if (got == 0)
      parser.Finish();
    else
      parser.Feed(buffer, static_cast<size_t>(got));
  }
  if (parser.state() == HttpResponseParser::State::Failed) {
    failed.error = parser.error();
    return failed;
  }
  HttpResult result = std::move(parser.result());
  // `ok` means that a complete answer came, not that it was a 200: a 404 arrives here with its
  // status and an empty body, so the caller must check the status.
  result.ok = true;
  return result;
}

}  // namespace eng::services
