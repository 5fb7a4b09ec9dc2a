// The internal commands that work on files: DIR, TYPE, COPY, DEL/ERASE, REN, MD and RD,
// all through the DOS file services.
#include <cinttypes>
#include <cstdio>

#include "platform/command/interpreter/interpreter.h"
#include "platform/command/launch.h"
#include "platform/command/text.h"
#include "platform/dos/dos.h"
#include "platform/pc/pc.h"

namespace command {
namespace {

bool HasWildcards(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

// Words of a tail and its switches ("/W/P" holds two).
void SplitArguments(const std::string& tail, std::vector<std::string>& words,
                    std::string& switches) {
  // A word is cut at its first "/": "A.TXT/P" gives the word "A.TXT" and the switch P, while
  // "/W/P" gives no word and adds "WP". Switches are gathered in upper case, one letter each.
  for (const std::string& word : dos::launch::SplitQuoted(tail)) {
    size_t slash = word.find('/');
    if (slash != 0 && slash != std::string::npos) words.push_back(word.substr(0, slash));
    if (slash == std::string::npos) {
      words.push_back(word);
      continue;
    }
    for (size_t i = slash; i < word.size(); ++i)
      if (word[i] != '/') switches += UpperChar(word[i]);
  }
}

// Empty text counts as the current directory; COPY without a target relies on this.
bool IsDirectory(const std::string& path) {
  uint8_t attr = 0;
  if (path.empty()) return true;
  // "C:\" and "C:" have no entry of their own to ask the attributes of, so it is enough that the
  // path resolves.
  if (path.back() == '\\' || path.back() == ':') {
    std::string full;
    return dos::FullPath(path, full) == dos::kOk;
  }
  return dos::GetAttr(path, attr) == dos::kOk && (attr & dos::kDirectory);
}

// "C:\DIR\" for a pattern "C:\DIR\*.TXT": the text before its last part.
std::string DirectoryPart(const std::string& pattern) {
  // The separator is kept, so a file name can be appended directly: "A:*.TXT" gives "A:", and a
  // bare name gives an empty string.
  size_t cut = pattern.find_last_of("\\:");
  return cut == std::string::npos ? std::string() : pattern.substr(0, cut + 1);
}

std::string JoinPath(const std::string& dir, const std::string& name) {
  // No "\" is added after a drive: "C:" and "X" make "C:X", in that drive's current directory,
  // where "C:\X" would mean the root.
  if (dir.empty() || dir.back() == '\\' || dir.back() == ':') return dir + name;
  return dir + "\\" + name;
}

// The file pattern a DIR, COPY or DEL argument stands for: a directory means all its
// files, a name without an extension in DIR means every extension.
std::string PatternOf(const std::string& arg, bool dirStyle) {
  // "C:\DOS" becomes "C:\DOS\*.*" if it is a directory, and empty text becomes "*.*". Otherwise
  // DIR turns "README" into "README.*", while COPY and DEL take "README" as it stands.
  if (IsDirectory(arg)) return JoinPath(arg, "*.*");
  std::string last = arg.substr(DirectoryPart(arg).size());
  if (dirStyle && last.find('.') == std::string::npos) return arg + ".*";
  return arg;
}

// The whole result is collected before the caller acts on it, so COPY, DEL and REN can create,
// erase or rename files without disturbing a search in progress. No match gives an empty list.
std::vector<dos::SearchRec> Find(const std::string& pattern, uint8_t attr) {
  std::vector<dos::SearchRec> found;
  dos::SearchRec rec;
  for (int err = dos::FindFirst(pattern, attr, rec); err == dos::kOk; err = dos::FindNext(rec)) {
    dos::SearchRec copy = rec;
    // The stored copy needs only the entry's data; the search state stays with rec, which FindNext
    // and FindClose go on using.
    copy.state.reset();
    found.push_back(copy);
  }
  dos::FindClose(rec);
  return found;
}

// Text already at or over the width comes back whole; nothing is cut.
std::string Pad(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// Right-aligned; a number wider than the column pushes the line out instead of losing digits.
std::string Number(uint64_t value, int width) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%*" PRIu64, width, value);
  return buffer;
}

// "FILE     TXT": stem and extension in their 8 and 3 columns.
std::string NameColumns(const std::string& name) {
  // Splitting at the dot would leave these two without a stem. 12 is the width of the split form
  // too: 8 + 1 + 3.
  if (name == "." || name == "..") return Pad(name, 12);
  size_t dot = name.find('.');
  std::string stem = name.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  return Pad(stem, 8) + " " + Pad(ext, 3);
}

std::string DateColumns(uint32_t packed) {
  int year, month, day, hour, minute, second;
  dos::UnpackTime(packed, year, month, day, hour, minute, second);
  char buffer[32];
  // Twelve-hour clock: hour 0 shows as 12 with "a", 12 as 12 with "p", and 13 as 1 with "p".
  int h12 = hour % 12 == 0 ? 12 : hour % 12;
  std::snprintf(buffer, sizeof buffer, "%2d-%02d-%02d  %2d:%02d%c", month, day, year % 100, h12,
                minute, hour < 12 ? 'a' : 'p');
  return buffer;
}

// Two rows fewer than the screen has: a stored 24 means 25 rows and a page of 23. The same 23
// serves when there is no PC memory or the stored count is too small to use.
int PageRows() {
  if (!pc::Memory()) return 23;
  int rows = pc::At(pc::kBdaRowsMinus1)[0] + 1;
  return rows > 2 ? rows - 2 : 23;
}

// Copies one open file to another; the target keeps the source's date.
int CopyOpen(dos::Handle from, dos::Handle to) {
  uint64_t size = 0;
  dos::FileSize(from, size);
  // Moves up to 1 MiB a turn, so Ctrl-C is noticed between pieces of a large file. A turn that
  // moves nothing marks the end.
  for (;;) {
    uint64_t done = 0;
    int err = dos::CopyData(from, to, 1u << 20, done);
    if (err != dos::kOk) return err;
    if (done == 0) return dos::kOk;
    // Reported as an error so that Copy erases the incomplete target. Both handles stay open here;
    // closing them is the caller's part.
    if (Interrupted()) return dos::kWriteFault;
  }
}

// Splits a command's tail into words and switches; false, with DOS's message, when fewer
// than `needed` words were given.
bool TakeArguments(const std::string& tail, size_t needed, std::vector<std::string>& words,
                   std::string& switches) {
  SplitArguments(tail, words, switches);
  // Switches do not count: "TYPE /P" still lacks its parameter.
  if (words.size() >= needed) return true;
  ErrLine("Required parameter missing");
  return false;
}

}  // namespace

void Dir(const std::string& tail) {
  std::vector<std::string> words;
  std::string switches;
  SplitArguments(tail, words, switches);
  bool wide = switches.find('W') != std::string::npos;
  bool paged = switches.find('P') != std::string::npos;
  // Only the first word is used; without one the pattern is "*.*" in the current directory.
  std::string pattern = PatternOf(words.empty() ? std::string() : words[0], true);
  std::string full;
  if (dos::FullPath(pattern, full) != dos::kOk) {
    ErrLine(words.empty() ? "Invalid drive" : "Path not found");
    return;
  }
  std::string dir = DirectoryPart(full);
  // "C:\DOS\" is shown as "C:\DOS", but the three characters of a root, "C:\", must keep their
  // backslash.
  if (dir.size() > 3) dir.pop_back();
  int lines = 0;
  // Counts each line it prints and, with /P, waits for a key when a page is full. Listing lines
  // have to go through it, or the count falls behind the screen.
  auto line = [&](const std::string& text) {
    OutLine(text);
    if (paged && ++lines >= PageRows()) {
      Out("Strike a key when ready . . .");
      ReadKey();
      OutLine();
      lines = 0;
    }
  };
  line("");
  line(std::string(" Volume in drive ") + full[0] + " has no label");
  line(" Directory of  " + dir);
  line("");
  std::vector<dos::SearchRec> entries = Find(full, dos::kDirectory);
  if (entries.empty()) {
    OutLine("File not found");
    return;
  }
  std::string row;
  // Ctrl-C ends the rows only; the closing summary still follows, with the count of all entries
  // found.
  for (size_t i = 0; i < entries.size() && !Interrupted(); ++i) {
    const dos::SearchRec& e = entries[i];
    if (wide) {
      // Five names of 15 columns fill 75. The row is printed at every fifth entry, with the
      // padding of its last name trimmed.
      row += Pad(NameColumns(e.name), 15);
      if ((i + 1) % 5 == 0) {
        line(row.substr(0, row.find_last_not_of(' ') + 1));
        row.clear();
      }
      continue;
    }
    std::string size = (e.attr & dos::kDirectory) ? "     <DIR>" : Number(e.size, 10);
    line(NameColumns(e.name) + size + "  " + DateColumns(e.time));
  }
  // The last row of /W, when the number of entries is no multiple of five.
  if (!row.empty()) line(row.substr(0, row.find_last_not_of(' ') + 1));
  // DiskFree counts A as 1. A negative result is shown as 0, since the cast to unsigned would turn
  // it into a huge number.
  int64_t free = dos::DiskFree(full[0] - 'A' + 1);
  line(Number(entries.size(), 9) + " File(s) " + Number(free < 0 ? 0 : uint64_t(free), 12) +
       " bytes free");
}

void Type(const std::string& tail) {
  std::vector<std::string> words;
  std::string switches;
  if (!TakeArguments(tail, 1, words, switches)) return;
  dos::Handle handle = dos::kNoHandle;
  // TYPE takes one file, so a wildcard gets the same message as a missing name.
  if (HasWildcards(words[0]) || dos::Open(words[0], dos::kRead, handle) != dos::kOk) {
    ErrLine("File not found - " + words[0]);
    return;
  }
  char buffer[65536];
  // Bytes go out unchanged. End of file, a read error, Ctrl-C or a failed write, such as to a pipe
  // whose reader has gone, all leave the loop and reach the Close below.
  while (!Interrupted()) {
    size_t done = 0;
    if (dos::Read(handle, buffer, sizeof buffer, done) != dos::kOk || done == 0) break;
    if (std::fwrite(buffer, 1, done, stdout) != done) break;
  }
  dos::Close(handle);
}

void Copy(const std::string& tail) {
  std::vector<std::string> words;
  std::string switches;
  if (!TakeArguments(tail, 1, words, switches)) return;
  std::string pattern = PatternOf(words[0], false);
  std::string sourceDir = DirectoryPart(pattern);
  // Attribute 0 leaves directories out, where DIR and REN ask for them.
  std::vector<dos::SearchRec> sources = Find(pattern, 0);
  if (sources.empty()) {
    ErrLine("File not found - " + words[0]);
    OutLine("        0 File(s) copied");
    return;
  }
  // Without a second word the target is empty, which IsDirectory takes as the current directory,
  // and JoinPath then gives the bare source name.
  std::string target = words.size() > 1 ? words[1] : std::string();
  bool intoDir = IsDirectory(target);
  bool echoNames = HasWildcards(words[0]) || IsDirectory(words[0]);
  int copied = 0;
  dos::Handle joined = dos::kNoHandle;  // several sources into one file: appended
  for (const dos::SearchRec& source : sources) {
    if (Interrupted()) break;
    std::string from = sourceDir + source.name;
    std::string to = intoDir ? JoinPath(target, source.name) : target;
    if (echoNames) OutLine(from);
    dos::FileId a, b;
    // Compares file identities, not spellings, so two paths to one file are caught. This must come
    // before Create, which would empty the source. A target that does not exist has no identity
    // and passes.
    if (dos::GetFileId(from, a) == dos::kOk && dos::GetFileId(to, b) == dos::kOk && a == b) {
      ErrLine("File cannot be copied onto itself");
      continue;
    }
    dos::Handle in = dos::kNoHandle;
    if (dos::Open(from, dos::kRead, in) != dos::kOk) {
      ErrLine("File not found - " + from);
      continue;
    }
    // With a single target file, the first source creates it and later ones find its handle in
    // joined: "COPY *.TXT ALL" writes one file after another into ALL.
    dos::Handle out = joined;
    if (out == dos::kNoHandle && dos::Create(to, 0, out) != dos::kOk) {
      dos::Close(in);
      ErrLine("File creation error");
      break;
    }
    int err = CopyOpen(in, out);
    uint32_t time = 0;
    // In a joined copy only the first source gives its date, as joined is still unset then.
    if (dos::GetFileTime(in, time) == dos::kOk && joined == dos::kNoHandle)
      dos::SetFileTime(out, time);
    dos::Close(in);
    if (err != dos::kOk) {
      dos::Close(out);
      // A half-written copy is no copy: it goes.
      dos::Erase(to);
      ErrLine(err == dos::kDiskFull ? "Insufficient disk space" : "Write fault");
      // out may be the joined handle and is closed already; clearing joined keeps the Close after
      // the loop from closing it twice.
      joined = dos::kNoHandle;
      break;
    }
    ++copied;
    if (intoDir) {
      dos::Close(out);
    } else {
      joined = out;
    }
  }
  if (joined != dos::kNoHandle) dos::Close(joined);
  OutLine(Number(static_cast<uint64_t>(copied), 9) + " File(s) copied");
}

void Del(const std::string& tail) {
  std::vector<std::string> words;
  std::string switches;
  if (!TakeArguments(tail, 1, words, switches)) return;
  std::string pattern = PatternOf(words[0], false);
  std::string last = pattern.substr(DirectoryPart(pattern).size());
  // The test is made on the expanded pattern, so "DEL TEMP" for a directory TEMP asks as well.
  if (last == "*.*" || last == "????????.???") {
    OutLine("All files in directory will be deleted!");
    Out("Are you sure (Y/N)?");
    std::string answer;
    // Anything but a first letter Y keeps the files, including an empty line, end of input and
    // Ctrl-C.
    if (!ReadAnswer(answer) || (answer.empty() || (answer[0] != 'Y' && answer[0] != 'y'))) {
      OutLine();
      return;
    }
  }
  std::string dir = DirectoryPart(pattern);
  std::vector<dos::SearchRec> files = Find(pattern, 0);
  if (files.empty()) {
    ErrLine("File not found");
    return;
  }
  // A file that cannot be erased is reported and the rest are still tried.
  for (const dos::SearchRec& file : files)
    if (dos::Erase(dir + file.name) != dos::kOk) ErrLine("Access denied - " + dir + file.name);
}

namespace {

// REN's template: "?" keeps the source's character, "*" the rest of its field.
std::string ApplyTemplate(const std::string& pattern, const std::string& name) {
  auto field = [](const std::string& text, bool ext) {
    size_t dot = text.find('.');
    if (ext) return dot == std::string::npos ? std::string() : text.substr(dot + 1);
    return text.substr(0, dot);
  };
  std::string out[2];
  for (int part = 0; part < 2; ++part) {
    std::string p = field(pattern, part == 1), n = field(name, part == 1);
    for (size_t k = 0; k < p.size(); ++k) {
      if (p[k] == '*') {
        if (k < n.size()) out[part] += n.substr(k);
        break;
      }
      if (p[k] == '?') {
        // A "?" beyond the end of the source's field adds nothing, whereas a plain character is
        // always added.
        if (k < n.size()) out[part] += n[k];
      } else {
        out[part] += p[k];
      }
    }
  }
  // No dot is written without an extension: "*.*" on "README" gives "README".
  return out[1].empty() ? out[0] : out[0] + "." + out[1];
}

}  // namespace

void Ren(const std::string& tail) {
  std::vector<std::string> words;
  std::string switches;
  if (!TakeArguments(tail, 2, words, switches)) return;
  // The new name must be a bare one, because the file stays in the directory of the first
  // argument.
  if (words[1].find_first_of("\\:") != std::string::npos) {
    ErrLine("Invalid parameter");
    return;
  }
  std::string dir = DirectoryPart(words[0]);
  std::vector<dos::SearchRec> files = Find(words[0], dos::kDirectory);
  bool failed = files.empty();
  for (const dos::SearchRec& file : files) {
    if (file.name == "." || file.name == "..") continue;
    // The template is upper-cased; a new name without wildcards is passed on as typed.
    std::string to =
        HasWildcards(words[1]) ? ApplyTemplate(UpperText(words[1]), file.name) : words[1];
    // A failure does not stop the others. However many files fail, one message follows at the end.
    if (dos::Rename(dir + file.name, dir + to) != dos::kOk) failed = true;
  }
  if (failed) ErrLine("Duplicate file name or File not found");
}

void Md(const std::string& tail) {
  std::vector<std::string> words;
  std::string switches;
  if (!TakeArguments(tail, 1, words, switches)) return;
  if (dos::MkDir(words[0]) != dos::kOk) ErrLine("Unable to create directory");
}

void Rd(const std::string& tail) {
  std::vector<std::string> words;
  std::string switches;
  if (!TakeArguments(tail, 1, words, switches)) return;
  int err = dos::RmDir(words[0]);
  // Removing the current directory has its own message; every other failure shares the two-line
  // one.
  if (err == dos::kCurrentDirectory) {
    ErrLine("Attempt to remove current directory - " + words[0]);
  } else if (err != dos::kOk) {
    ErrLine("Invalid path, not directory,");
    ErrLine("or directory not empty");
  }
}

}  // namespace command
