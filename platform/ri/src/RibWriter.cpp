#include <rihost/RibWriter.h>

#include <rihost/RibRequests.h>

#include <zlib.h>

#include <charconv>
#include <cstdio>

namespace rihost {

namespace {

constexpr std::size_t kFlushSize = 1 << 20;

class FileSink : public RibSink {
 public:
  explicit FileSink(std::FILE* file) : file_(file) {}
  ~FileSink() override { close(); }
  bool write(const char* bytes, std::size_t count) override {
    return file_ && std::fwrite(bytes, 1, count, file_) == count;
  }
  bool close() override {
    if (!file_) return ok_;
    ok_ = std::fclose(file_) == 0 && ok_;
    file_ = nullptr;
    return ok_;
  }

 private:
  std::FILE* file_;
  bool ok_ = true;
};

class GzipSink : public RibSink {
 public:
  explicit GzipSink(gzFile file) : file_(file) {}
  ~GzipSink() override { close(); }
  bool write(const char* bytes, std::size_t count) override {
    while (count > 0 && file_) {
      unsigned piece = count > (1u << 30) ? (1u << 30) : static_cast<unsigned>(count);
      if (gzwrite(file_, bytes, piece) != static_cast<int>(piece)) return false;
      bytes += piece;
      count -= piece;
    }
    return file_ != nullptr;
  }
  bool close() override {
    if (!file_) return ok_;
    ok_ = gzclose(file_) == Z_OK && ok_;
    file_ = nullptr;
    return ok_;
  }

 private:
  gzFile file_;
  bool ok_ = true;
};

class StringSink : public RibSink {
 public:
  explicit StringSink(std::string& out) : out_(out) {}
  bool write(const char* bytes, std::size_t count) override {
    out_.append(bytes, count);
    return true;
  }
  bool close() override { return true; }

 private:
  std::string& out_;
};

class NullSink : public RibSink {
 public:
  bool write(const char*, std::size_t) override { return true; }
  bool close() override { return true; }
};

void appendInt(std::string& out, int v) {
  char text[16];
  auto result = std::to_chars(text, text + sizeof text, v);
  out.append(text, result.ptr);
}

void appendFloat(std::string& out, float v) {
  char text[32];
  auto result = std::to_chars(text, text + sizeof text, v);
  out.append(text, result.ptr);
}

void appendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char octal[8];
          std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += octal;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void appendValue(std::string& out, const RibValue& value) {
  switch (value.kind) {
    case RibKind::Int:
      appendInt(out, value.ints.empty() ? 0 : value.ints[0]);
      return;
    case RibKind::Float:
      appendFloat(out, value.floats.empty() ? 0.0f : value.floats[0]);
      return;
    case RibKind::String:
      appendQuoted(out, value.strings.empty() ? std::string_view() : std::string_view(value.strings[0]));
      return;
    case RibKind::IntArray:
      out += "[ ";
      for (int v : value.ints) {
        appendInt(out, v);
        out += ' ';
      }
      out += ']';
      return;
    case RibKind::FloatArray:
      out += "[ ";
      for (float v : value.floats) {
        appendFloat(out, v);
        out += ' ';
      }
      out += ']';
      return;
    case RibKind::StringArray:
      out += "[ ";
      for (const std::string& v : value.strings) {
        appendQuoted(out, v);
        out += ' ';
      }
      out += ']';
      return;
  }
}

// Parameter values are always written as arrays, whatever kind the caller stored.
void appendParamValue(std::string& out, const RibValue& value) {
  if (value.isArray()) {
    appendValue(out, value);
    return;
  }
  RibValue asArray = value;
  asArray.kind = value.kind == RibKind::Int ? RibKind::IntArray
                 : value.kind == RibKind::Float ? RibKind::FloatArray
                                                : RibKind::StringArray;
  appendValue(out, asArray);
}

void appendArchiveRecord(std::string& out, const RibRequest& r) {
  const std::string& type = r.args.size() > 0 && !r.args[0].strings.empty() ? r.args[0].strings[0] : std::string();
  const std::string& text = r.args.size() > 1 && !r.args[1].strings.empty() ? r.args[1].strings[0] : std::string();
  if (type == "verbatim") {
    out += text;
    return;
  }
  // A comment is one line per line of its text; a final line end adds no empty comment.
  const char* mark = type == "structure" ? "##" : "#";
  std::string_view rest = text;
  if (!rest.empty() && rest.back() == '\n') rest.remove_suffix(1);
  for (;;) {
    std::size_t end = rest.find('\n');
    out += mark;
    out += rest.substr(0, end);
    out += '\n';
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
}

}  // namespace

std::unique_ptr<RibSink> openFileSink(const std::string& path, bool gzip) {
  if (gzip) {
    gzFile file = gzopen(path.c_str(), "wb");
    if (!file) return nullptr;
    gzbuffer(file, 1 << 18);
    return std::make_unique<GzipSink>(file);
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return nullptr;
  return std::make_unique<FileSink>(file);
}

std::unique_ptr<RibSink> openAppendSink(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "ab");
  if (!file) return nullptr;
  return std::make_unique<FileSink>(file);
}

std::unique_ptr<RibSink> stringSink(std::string& out) { return std::make_unique<StringSink>(out); }

std::unique_ptr<RibSink> nullSink() { return std::make_unique<NullSink>(); }

std::string floatText(float value) {
  std::string out;
  appendFloat(out, value);
  return out;
}

std::string quotedText(std::string_view text) {
  std::string out;
  appendQuoted(out, text);
  return out;
}

RibWriter::RibWriter(std::unique_ptr<RibSink> sink) : sink_(std::move(sink)) {
  buffer_.reserve(kFlushSize + 4096);
  buffer_ += "##RenderMan RIB\nversion 3.04\n";
}

RibWriter::~RibWriter() { close(); }

void RibWriter::flushIfFull() {
  if (buffer_.size() < kFlushSize) return;
  if (good_ && !sink_->write(buffer_.data(), buffer_.size())) good_ = false;
  buffer_.clear();
}

void RibWriter::request(const RibRequest& r) {
  if (closed_) return;
  if (r.name == "ArchiveRecord") {
    appendArchiveRecord(buffer_, r);
    flushIfFull();
    return;
  }
  const RequestSpec* spec = findRequest(r.name);
  buffer_ += r.name;
  std::size_t argIndex = 0;
  bool arrayWritten = false;
  bool inGroup = false;
  bool groupOpened = false;
  std::string_view letters = spec ? spec->args : std::string_view();
  for (char letter : letters) {
    if (letter == '(') {
      inGroup = true;
      groupOpened = false;
      continue;
    }
    if (letter == ')') {
      inGroup = false;
      continue;
    }
    if (argIndex >= r.args.size()) break;
    const RibValue& value = r.args[argIndex++];
    // Every array but the first opens a line of its own, unless it joins its group's line.
    buffer_ += value.isArray() && arrayWritten && !(inGroup && groupOpened) ? '\n' : ' ';
    appendValue(buffer_, value);
    if (value.isArray()) {
      arrayWritten = true;
      if (inGroup) groupOpened = true;
    }
  }
  // Requests this writer does not know keep their arguments in order on the request line.
  for (; argIndex < r.args.size(); ++argIndex) {
    buffer_ += ' ';
    appendValue(buffer_, r.args[argIndex]);
  }
  for (const RibParam& p : r.params) {
    buffer_ += '\n';
    appendQuoted(buffer_, p.token);
    buffer_ += ' ';
    appendParamValue(buffer_, p.value);
  }
  buffer_ += '\n';
  flushIfFull();
}

bool RibWriter::close() {
  if (closed_) return good_;
  closed_ = true;
  if (good_ && !buffer_.empty() && !sink_->write(buffer_.data(), buffer_.size())) good_ = false;
  buffer_.clear();
  if (!sink_->close()) good_ = false;
  return good_;
}

}  // namespace rihost
