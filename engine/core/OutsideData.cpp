#include "engine/core/OutsideData.h"

#include <fcntl.h>     // open
#include <sys/stat.h>  // fstat
#include <unistd.h>    // read, close

#include <algorithm>
#include <cerrno>
#include <cstring>  // std::strerror

namespace eng {

ReadStatus ReadRegularFile(const std::filesystem::path& path, size_t maxBytes, std::string& out,
                           std::string& error) {
  out.clear();
  // Non-blocking, so that opening a FIFO with no writer returns at once; regular files ignore it.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    // ENOTDIR: a path component is a file, so this file cannot exist either.
    if (errno == ENOENT || errno == ENOTDIR) return ReadStatus::Missing;
    error = std::strerror(errno);
    return ReadStatus::Failed;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    error = std::strerror(errno);
    ::close(fd);
    return ReadStatus::Failed;
  }
  if (!S_ISREG(info.st_mode)) {
    error = S_ISDIR(info.st_mode) ? "a directory, not a file" : "not a regular file (a FIFO, device or socket)";
    ::close(fd);
    return ReadStatus::Failed;
  }
  const auto tooLarge = [&] {
    error = "larger than " + DescribeBytes(maxBytes);
    ::close(fd);
    return ReadStatus::Failed;
  };
  if (static_cast<unsigned long long>(info.st_size) > maxBytes) return tooLarge();
  out.reserve(static_cast<size_t>(info.st_size));
  char buffer[16384];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      error = std::strerror(errno);
      ::close(fd);
      out.clear();
      return ReadStatus::Failed;
    }
    if (got == 0) break;
    // The file may grow while it is read.
    if (static_cast<size_t>(got) > maxBytes - out.size()) {
      out.clear();
      return tooLarge();
    }
    out.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return ReadStatus::Ok;
}

std::string DescribeBytes(size_t bytes) {
  if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0) return std::to_string(bytes / (1024 * 1024)) + " MiB";
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KiB";
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

namespace {

using Json = nlohmann::json;
using DomBuilder = nlohmann::detail::json_sax_dom_parser<Json>;

// The library's tree builder with the limits counted on the way: returning false from an
// event ends the parse there, before anything deeper or further is built.
class LimitedBuilder {
 public:
  LimitedBuilder(Json& root, std::string_view inText, const JsonLimits& inLimits)
      : dom(root, false), text(inText), limits(inLimits) {}

  bool null() { return Count() && dom.null(); }
  bool boolean(bool v) { return Count() && dom.boolean(v); }
  bool number_integer(Json::number_integer_t v) { return Count() && dom.number_integer(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return Count() && dom.number_unsigned(v); }
  bool number_float(Json::number_float_t v, const Json::string_t& s) { return Count() && dom.number_float(v, s); }
  bool string(Json::string_t& v) { return Count() && dom.string(v); }
  bool binary(Json::binary_t& v) { return Count() && dom.binary(v); }
  bool start_object(size_t n) { return Count() && Enter() && dom.start_object(n); }
  bool key(Json::string_t& v) { return dom.key(v); }
  bool end_object() {
    --depth;
    return dom.end_object();
  }
  bool start_array(size_t n) { return Count() && Enter() && dom.start_array(n); }
  bool end_array() {
    --depth;
    return dom.end_array();
  }
  // Where, never what: the text may hold account keys.
  template <typename Exception>
  bool parse_error(size_t position, const std::string&, const Exception& e) {
    // `position` counts the characters read, the offending one included.
    const size_t end = std::min(position > 0 ? position - 1 : 0, text.size());
    size_t line = 1, column = 1;
    for (size_t i = 0; i < end; ++i) {
      if (text[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    // 406: a number beyond the double range; everything else is a syntax error.
    problem = std::string(e.id == 406 ? "a number too large for JSON" : "not valid JSON") + " (line " +
              std::to_string(line) + ", column " + std::to_string(column) + ")";
    return false;
  }

  std::string problem;

 private:
  bool Count() {
    if (++values <= limits.maxValues) return true;
    problem = "holds more than " + std::to_string(limits.maxValues) + " values";
    return false;
  }
  bool Enter() {
    if (++depth <= limits.maxDepth) return true;
    problem = "nested deeper than " + std::to_string(limits.maxDepth) + " levels";
    return false;
  }

  DomBuilder dom;
  std::string_view text;
  const JsonLimits& limits;
  size_t depth = 0;
  size_t values = 0;
};

}  // namespace

std::optional<Json> ParseJson(std::string_view text, const JsonLimits& limits, std::string& error) {
  Json root;
  LimitedBuilder builder(root, text, limits);
  bool ok = false;
  try {
    ok = Json::sax_parse(text, &builder);
  } catch (const std::exception& e) {
    // Only allocation can throw past the builder; the input is refused like any other.
    builder.problem = std::string("cannot be parsed: ") + e.what();
  }
  if (!ok) {
    error = builder.problem.empty() ? "not valid JSON" : builder.problem;
    return std::nullopt;
  }
  return root;
}

}  // namespace eng
