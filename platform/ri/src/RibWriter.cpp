/*
 * Turns requests into RIB text and sends it to a file, a gzip file, a string or nowhere.
 * RibWriter::request lays out one request with the forms from RibRequests, Output collects the
 * text in a fixed buffer, and a RibSink receives it when the buffer fills or the writer closes. A
 * failed write is remembered in Output, after which text is dropped, and good() and close() report
 * it. Arguments are not checked here; a request that fits no form is still written, with its
 * arguments in order.
 */
#include <rihost/RibWriter.h>

#include <rihost/RibRequests.h>

#include <zlib.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace rihost {

namespace {

// Size in bytes of the text buffer in Output, 1,048,576.
constexpr std::size_t kFlushSize = 1 << 20;

// The shortest text of `v`. Whole numbers below 100,000 are their integer text (what the shortest
// form gives them, fixed notation winning ties), which skips the general search for most zeros and
// ones of mesh data.
char* floatChars(char* at, float v) {
  // The range tests come first because casting a float that int cannot hold is undefined; NaN
  // fails them as well. Negative zero is left to the general path, which keeps its sign as "-0".
  // The limit is where the shortest form changes, since 100000 becomes "1e+05". Callers provide 32
  // bytes, and no terminating zero is written.
  if (v > -100000.0f && v < 100000.0f && v == static_cast<float>(static_cast<int>(v)) && !(v == 0.0f && std::signbit(v)))
    return std::to_chars(at, at + 16, static_cast<int>(v)).ptr;
  return std::to_chars(at, at + 32, v).ptr;
}

// Owns the stdio file. Closing twice is harmless and returns the first result again.
class FileSink : public RibSink {
 public:
  explicit FileSink(std::FILE* file) : file_(file) {}
  ~FileSink() override { close(); }
  bool write(const char* bytes, std::size_t count) override {
    return file_ && std::fwrite(bytes, 1, count, file_) == count;
  }
  bool close() override {
    if (!file_) return ok_;
    // fclose writes out what stdio still holds, so a full disk may show up only here.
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
      // gzwrite takes an unsigned length but returns an int, so pieces are held to 1 << 30 bytes,
      // which both can represent.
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

// Appends to the caller's string without clearing it. Only a reference is kept, so the string must
// outlive the sink.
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

}  // namespace

// Text on its way to the sink: a fixed buffer written out whenever it fills, so that an array of
// any length passes through without a copy of its whole text.
class RibWriter::Output {
 public:
  explicit Output(RibSink* sink) : sink_(sink), data_(new char[kFlushSize]) {}

  // Room for `n` more bytes (n well below the buffer's size).
  char* room(std::size_t n) {
    // Flushing moves the write position back to the start, so a pointer from an earlier call must
    // not be used after this one. The caller fills the space and then advances used_, through
    // commit or directly.
    if (used_ + n > kFlushSize) flush();
    return data_.get() + used_;
  }
  void commit(char* end) { used_ = static_cast<std::size_t>(end - data_.get()); }
  void put(char c) { *room(1) = c, ++used_; }
  void put(std::string_view text) {
    // Long text skips the buffer. The flush has to come first, or this text would overtake what is
    // still waiting.
    if (text.size() > kFlushSize / 4) {
      flush();
      write(text.data(), text.size());
      return;
    }
    std::memcpy(room(text.size()), text.data(), text.size());
    used_ += text.size();
  }
  void putInt(int v) { commit(std::to_chars(room(16), data_.get() + kFlushSize, v).ptr); }
  void putFloat(float v) { commit(floatChars(room(32), v)); }

  void putQuoted(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    for (char c : text) {
      switch (c) {
        case '"':
          quoted += "\\\"";
          break;
        case '\\':
          quoted += "\\\\";
          break;
        case '\n':
          quoted += "\\n";
          break;
        case '\t':
          quoted += "\\t";
          break;
        case '\r':
          quoted += "\\r";
          break;
        default:
          // Other control bytes become three octal digits, so byte 7 is written as \007 and a
          // digit after it cannot be read as part of the escape. The cast matters where char is
          // signed: bytes from 0x80 up would look negative and be escaped instead of passing
          // through.
          if (static_cast<unsigned char>(c) < 0x20) {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned>(static_cast<unsigned char>(c)));
            quoted += octal;
          } else {
            quoted += c;
          }
      }
    }
    quoted += '"';
    put(quoted);
  }

  // Writes a bare value, or an array such as "[ 1 2 3 ]" with a space after each element. asArray
  // puts brackets round a single value too. An empty scalar is written as 0 or "", while an empty
  // array gives "[ ]".
  void putValue(const RibValue& value, bool asArray) {
    if (!value.isArray() && !asArray) {
      if (value.kind == RibKind::Int) {
        putInt(value.ints.empty() ? 0 : value.ints[0]);
      } else if (value.kind == RibKind::Float) {
        putFloat(value.floats.empty() ? 0.0f : value.floats[0]);
      } else {
        putQuoted(value.strings.empty() ? std::string_view() : std::string_view(value.strings[0]));
      }
      return;
    }
    put("[ ");
    switch (value.kind) {
      case RibKind::Int:
      case RibKind::IntArray:
        for (int v : value.ints) {
          char* p = std::to_chars(room(16), data_.get() + kFlushSize, v).ptr;
          *p++ = ' ';
          commit(p);
        }
        break;
      case RibKind::Float:
      case RibKind::FloatArray:
        for (float v : value.floats) {
          // The 32 bytes leave room for the number and the space after it.
          char* p = floatChars(room(32), v);
          *p++ = ' ';
          commit(p);
        }
        break;
      case RibKind::String:
      case RibKind::StringArray:
        for (const std::string& v : value.strings) {
          putQuoted(v);
          put(' ');
        }
        break;
    }
    put(']');
  }

  void flush() {
    if (used_ > 0) write(data_.get(), used_);
    // Reset even after a failed write, so the buffer can go on taking text.
    used_ = 0;
  }
  bool good() const { return good_; }

 private:
  void write(const char* bytes, std::size_t count) {
    // Once a write has failed the sink is not called again, so no later text lands after a gap.
    if (good_ && !sink_->write(bytes, count)) good_ = false;
  }
  RibSink* sink_;
  std::unique_ptr<char[]> data_;
  std::size_t used_ = 0;
  bool good_ = true;
};

namespace {

void putArchiveRecord(RibWriter::Output& out, const RibRequest& r) {
  const std::string& type = r.args.size() > 0 && !r.args[0].strings.empty() ? r.args[0].strings[0] : std::string();
  const std::string& text = r.args.size() > 1 && !r.args[1].strings.empty() ? r.args[1].strings[0] : std::string();
  // Goes out exactly as given, with no line end added.
  if (type == "verbatim") {
    out.put(text);
    return;
  }
  // A comment is one line per line of its text; a final line end adds no empty comment.
  const char* mark = type == "structure" ? "##" : "#";
  std::string_view rest = text;
  // "a\nb\n" therefore gives the two lines "#a" and "#b", and empty text gives a single "#".
  if (!rest.empty() && rest.back() == '\n') rest.remove_suffix(1);
  for (;;) {
    std::size_t end = rest.find('\n');
    out.put(mark);
    out.put(rest.substr(0, end));
    out.put('\n');
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
}

}  // namespace

// Replaces an existing file. Returns null when the file cannot be opened, which the caller must
// test before building a RibWriter.
std::unique_ptr<RibSink> openFileSink(const std::string& path, bool gzip) {
  if (gzip) {
    gzFile file = gzopen(path.c_str(), "wb");
    if (!file) return nullptr;
    // zlib accepts a new buffer size only before the first write.
    gzbuffer(file, 1 << 18);
    return std::make_unique<GzipSink>(file);
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return nullptr;
  return std::make_unique<FileSink>(file);
}

// Keeps what the file already holds, but a RibWriter on this sink still starts with its own header
// lines.
std::unique_ptr<RibSink> openAppendSink(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "ab");
  if (!file) return nullptr;
  return std::make_unique<FileSink>(file);
}

std::unique_ptr<RibSink> stringSink(std::string& out) { return std::make_unique<StringSink>(out); }

std::unique_ptr<RibSink> nullSink() { return std::make_unique<NullSink>(); }

std::string floatText(float value) {
  char text[32];
  return std::string(text, floatChars(text, value));
}

std::string quotedText(std::string_view text) {
  std::string out;
  std::unique_ptr<RibSink> sink = stringSink(out);
  RibWriter::Output output(sink.get());
  output.putQuoted(text);
  // Output does not flush when destroyed, so without this the string would stay empty.
  output.flush();
  return out;
}

// The sink must not be null, as Output calls it at the first flush. sink_ must be initialised
// before out_, which takes its pointer.
RibWriter::RibWriter(std::unique_ptr<RibSink> sink) : sink_(std::move(sink)), out_(std::make_unique<Output>(sink_.get())) {
  out_->put("##RenderMan RIB\nversion 3.04\n");
}

// The result of close() is lost here, so call close() yourself to learn of a failure.
RibWriter::~RibWriter() { close(); }

// Covers only text already handed to the sink; buffered text may still fail later.
bool RibWriter::good() const { return out_->good(); }

// Requests made after close() are ignored.
void RibWriter::request(const RibRequest& r) {
  if (closed_) return;
  Output& out = *out_;
  if (r.name == "ArchiveRecord") {
    putArchiveRecord(out, r);
    return;
  }
  const RequestSpec* spec = findRequest(r.name);
  out.put(r.name);
  std::size_t argIndex = 0;
  bool arrayWritten = false;
  bool inGroup = false;
  bool groupOpened = false;
  // Unknown or badly fitting requests get no letters, so the loop below is skipped and the generic
  // loop writes all their arguments on one line.
  std::string_view letters = spec ? matchingForm(*spec, r).value_or(std::string_view()) : std::string_view();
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
    out.put(value.isArray() && arrayWritten && !(inGroup && groupOpened) ? '\n' : ' ');
    out.putValue(value, false);
    if (value.isArray()) {
      arrayWritten = true;
      if (inGroup) groupOpened = true;
    }
  }
  // Generic requests keep their arguments in order on the request line.
  for (; argIndex < r.args.size(); ++argIndex) {
    out.put(' ');
    out.putValue(r.args[argIndex], false);
  }
  for (const RibParam& p : r.params) {
    out.put('\n');
    out.putQuoted(p.token);
    out.put(' ');
    // Parameter values are always written as arrays, whatever kind the caller stored.
    out.putValue(p.value, true);
  }
  out.put('\n');
}

bool RibWriter::close() {
  if (closed_) return out_->good() && closeOk_;
  // Set first so that later calls, including the destructor's, only repeat the result. The flush
  // must precede closing the sink, or the last buffered text would be lost.
  closed_ = true;
  out_->flush();
  closeOk_ = sink_->close();
  return out_->good() && closeOk_;
}

}  // namespace rihost
