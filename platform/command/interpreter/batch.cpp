// Batch files: reading them, running their lines, and the control commands GOTO, SHIFT
// and IF.
#include <cstdlib>

#include "platform/command/interpreter/interpreter.h"
#include "platform/command/interpreter/parse.h"
#include "platform/command/process.h"
#include "platform/command/text.h"
#include "platform/dos/dos.h"

namespace command {
namespace {

// The next blank-delimited word from position i.
std::string NextWord(const std::string& text, size_t& i) {
  while (i < text.size() && IsBlank(text[i])) ++i;
  size_t start = i;
  while (i < text.size() && !IsBlank(text[i])) ++i;
  return text.substr(start, i - start);
}

// Lines end in CR LF or in a lone LF; a Ctrl-Z ends the text, as in DOS.
bool ReadBatch(const std::string& path, std::vector<std::string>& lines) {
  dos::Handle handle = dos::kNoHandle;
  if (dos::Open(path, dos::kRead, handle) != dos::kOk) return false;
  std::string text;
  char buffer[8192];
  for (;;) {
    size_t done = 0;
    if (dos::Read(handle, buffer, sizeof buffer, done) != dos::kOk || done == 0) break;
    text.append(buffer, done);
  }
  dos::Close(handle);
  size_t eof = text.find('\x1a');
  if (eof != std::string::npos) text.resize(eof);
  lines.clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return true;
}

// The label of a line (":NAME" after blanks), upper case and cut to DOS's eight
// characters; empty when the line is no label.
std::string LabelOf(const std::string& line) {
  size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  if (i >= line.size() || line[i] != ':') return {};
  ++i;
  std::string name = NextWord(line, i);
  // Labels that agree in their first eight characters are the same here, as LONGLABEL1 and
  // LONGLABEL2 both become LONGLABE.
  return UpperText(name.substr(0, 8));
}

bool FileExists(const std::string& path) {
  // "IF EXIST DIR\NUL" is DOS's test for a directory.
  size_t cut = path.find_last_of("\\:");
  std::string last = UpperText(cut == std::string::npos ? path : path.substr(cut + 1));
  if (last == "NUL" || last.starts_with("NUL.")) {
    if (cut == std::string::npos) return true;
    std::string dir = path.substr(0, cut + 1);
    // C:\DIR\NUL leaves C:\DIR\, which loses its backslash for GetAttr; C:\NUL and \NUL leave a
    // root, which keeps it and only has to resolve through FullPath.
    if (dir.back() == '\\' && dir.size() > 1 && dir[dir.size() - 2] != ':') dir.pop_back();
    std::string full;
    if (dir.back() == '\\' || dir.back() == ':') return dos::FullPath(dir, full) == dos::kOk;
    uint8_t attr = 0;
    return dos::GetAttr(dir, attr) == dos::kOk && (attr & dos::kDirectory);
  }
  dos::SearchRec rec;
  bool found = dos::FindFirst(path, 0, rec) == dos::kOk;
  dos::FindClose(rec);
  return found;
}

}  // namespace

// The file is read into a local frame first, so one that cannot be opened leaves the batch stack
// untouched. Only the outermost batch starts a loop here; with one already running, just the stack
// changes, and the active RunBatches loop takes the new top frame on its next turn. After CALL the
// old frame stays below and resumes at its next line.
void StartBatch(const std::string& dosPath, const std::vector<std::string>& params, bool call) {
  State& st = Interp();
  BatchFrame frame;
  frame.path = dosPath;
  frame.params = params;
  if (!ReadBatch(dosPath, frame.lines)) {
    ErrLine("Batch file missing");
    return;
  }
  if (st.batch.empty()) {
    bool echo = st.echo;
    st.batch.push_back(std::move(frame));
    RunBatches(0);
    // Back at the prompt, echo is as it was before the batch file.
    st.echo = echo;
  } else if (call) {
    st.batch.push_back(std::move(frame));
  } else {
    // A batch file named without CALL takes the place of the running one.
    st.batch.back() = std::move(frame);
  }
}

// Runs the top frame line by line until no more than depth frames are left or exit is set. Ctrl-C
// empties the stack whatever depth says.
void RunBatches(size_t depth) {
  State& st = Interp();
  while (st.batch.size() > depth && !st.exit) {
    if (Interrupted()) {
      // Ctrl-C ends every batch level.
      ClearInterrupt();
      st.batch.clear();
      OutLine("^C");
      return;
    }
    BatchFrame& frame = st.batch.back();
    if (frame.next >= frame.lines.size()) {
      st.batch.pop_back();
      continue;
    }
    // The line is copied and next moved on before it runs, because the command may replace, push
    // or pop frames and leave the reference invalid. GOTO also sets next itself, which a later
    // increment would overshoot.
    std::string line = frame.lines[frame.next++];
    size_t i = 0;
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i < line.size() && line[i] == ':') continue;
    bool quiet = i < line.size() && line[i] == '@';
    if (quiet) ++i;
    size_t level = st.batch.size() - 1;
    // The frame is looked up by index and its shift added: with parameters a, b, c and a shift of
    // 1, number 1 gives c and number 2 an empty string.
    auto param = [&st, level](int n) -> std::string {
      const BatchFrame& f = st.batch[level];
      size_t index = f.shift + static_cast<size_t>(n);
      return index < f.params.size() ? f.params[index] : std::string();
    };
    auto env = [](const std::string& name) { return dos::GetEnv(name); };
    std::string expanded = ExpandBatchLine(std::string_view(line).substr(i), param, env);
    if (Trim(expanded).empty()) continue;
    if (st.echo && !quiet) {
      OutLine();
      OutLine(Prompt() + expanded);
    }
    RunLine(expanded);
  }
}

void Goto(const std::string& tail) {
  State& st = Interp();
  if (st.batch.empty()) return;
  size_t i = 0;
  std::string label = NextWord(tail, i);
  if (!label.empty() && label[0] == ':') label = label.substr(1);
  label = UpperText(label.substr(0, 8));
  BatchFrame& frame = st.batch.back();
  for (size_t n = 0; n < frame.lines.size(); ++n) {
    // LabelOf gives an empty string for ordinary lines, so without the empty check a bare GOTO
    // would jump behind the first of them. The scan starts at the top, so a batch can jump back,
    // and the first of equal labels wins.
    if (!label.empty() && LabelOf(frame.lines[n]) == label) {
      frame.next = n + 1;
      return;
    }
  }
  ErrLine("Label not found");
  // Only the current batch ends; a batch that called it goes on.
  st.batch.pop_back();
}

void Shift() {
  State& st = Interp();
  if (!st.batch.empty()) ++st.batch.back().shift;
}

void If(const std::string& tail) {
  State& st = Interp();
  size_t i = 0;
  std::string word = NextWord(tail, i);
  bool negate = UpperText(word) == "NOT";
  if (negate) word = NextWord(tail, i);
  std::string keyword = UpperText(word);
  bool condition = false;
  if (keyword == "ERRORLEVEL" || keyword == "EXIST") {
    std::string operand = NextWord(tail, i);
    if (operand.empty()) {
      ErrLine("Syntax error");
      return;
    }
    if (keyword == "EXIST") {
      condition = FileExists(operand);
    } else {
      char* end = nullptr;
      long level = std::strtol(operand.c_str(), &end, 10);
      if (*end != '\0') {
        ErrLine("Syntax error");
        return;
      }
      // True for the given level and above: an error level of 2 satisfies both 1 and 2, so a chain
      // of tests has to start with the highest.
      condition = st.errorLevel >= level;
    }
  } else {
    // string1==string2: both compared exactly, case counts.
    i = 0;
    while (i < tail.size() && IsBlank(tail[i])) ++i;
    if (negate) {
      NextWord(tail, i);
      while (i < tail.size() && IsBlank(tail[i])) ++i;
    }
    // The scan began again at 0 because NextWord takes a==b as one word. For NOT a==b DIR, left
    // starts at 4, the == is at 5, right is b at 7 and DIR remains.
    size_t start = i;
    while (i < tail.size() && !IsBlank(tail[i]) && tail.compare(i, 2, "==") != 0) ++i;
    std::string left = tail.substr(start, i - start);
    while (i < tail.size() && IsBlank(tail[i])) ++i;
    if (left.empty() || tail.compare(i, 2, "==") != 0) {
      ErrLine("Syntax error");
      return;
    }
    i += 2;
    while (i < tail.size() && IsBlank(tail[i])) ++i;
    std::string right = NextWord(tail, i);
    // Neither side may be empty, so a parameter that may be missing needs quotes on both sides;
    // they are compared like other characters.
    if (right.empty()) {
      ErrLine("Syntax error");
      return;
    }
    condition = left == right;
  }
  std::string rest = Trim(tail.substr(i));
  if (rest.empty()) {
    ErrLine("Syntax error");
    return;
  }
  if (condition != negate) RunCommand(rest);
}

}  // namespace command
