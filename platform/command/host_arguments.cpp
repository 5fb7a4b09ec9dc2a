// Words typed for host programs as host arguments: exact host names first, DOS names and
// unambiguous case-insensitive names after, wildcards expanded over the directory tables.
#include "platform/command/host_arguments.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/command/text.h"
#include "platform/dos/dos.h"
#include "platform/dos/host_path.h"
#include "platform/dos/internal.h"

namespace dos::launch {
namespace {

using detail::DirEntry;
using detail::DirTable;

bool HasWildcards(std::string_view word) {
  return word.find_first_of("*?") != std::string_view::npos;
}

std::string Join(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

DirTable* TableOf(const std::string& hostDir) {
  int error = 0;
  return detail::GetDirTable(hostDir, error);
}

// The entry a typed name (code page 437) stands for in a directory, by the three rules.
const DirEntry* Lookup(DirTable& table, std::string_view typed) {
  std::string host = HostText(typed);
  if (const DirEntry* e = table.FindHost(host)) return e;
  std::string dosName;
  // A name that normalising cuts or alters no longer equals its upper-cased form, so it skips this
  // lookup and cannot land on some other file's short name.
  if (detail::NormalizePart(typed, false, dosName) && dosName == detail::Upper(typed))
    if (const DirEntry* e = table.FindDos(dosName)) return e;
  // A first hit does not end the scan, since a second one has to cancel it: with Makefile and
  // MAKEFILE present, makefile gives null.
  const DirEntry* only = nullptr;
  for (const DirEntry& e : table.entries) {
    if (!command::SameText(e.hostName, host)) continue;
    if (only) return nullptr;  // case twins: never guess
    only = &e;
  }
  return only;
}

bool IsDirectory(const std::string& hostDir, const DirEntry& e) {
  if (e.type == DT_DIR) return true;
  // A symbolic link or an entry of unknown type is settled by stat, which follows links, so a link
  // to a directory counts as one and a dangling link does not.
  if (e.type != DT_LNK && e.type != DT_UNKNOWN) return false;
  struct stat st;
  return stat(Join(hostDir, e.hostName).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string AsOperand(std::string name) {
  return name[0] == '-' ? "./" + name : name;
}

// Host names in `hostDir` whose DOS names match a DOS pattern, sorted; entries the DOS
// view hides (dot names) are left out.
std::vector<std::string> Matches(const std::string& hostDir, std::string_view typedPattern) {
  std::string pattern;
  // An unusable pattern, a directory without a table and no match all give an empty list, which
  // both callers answer by passing the word as typed.
  if (!detail::NormalizePart(typedPattern, true, pattern)) return {};
  DirTable* table = TableOf(hostDir);
  if (!table) return {};
  std::vector<std::string> names;
  for (const DirEntry& e : table->entries)
    if (e.hostName[0] != '.' && detail::WildMatch(pattern, e.dosName)) names.push_back(e.hostName);
  std::sort(names.begin(), names.end());
  return names;
}

// A host path: as typed, or its matches when its last part holds wildcards.
std::vector<std::string> HostPathArguments(std::string_view word, bool quoted) {
  std::string typed = HostText(word);
  size_t slash = typed.rfind('/');
  std::string last = typed.substr(slash + 1);
  struct stat st;
  // lstat also finds a dangling link that is named like the pattern, so such a name is kept too.
  // Wildcards before the last slash are not expanded.
  if (quoted || !HasWildcards(last) || lstat(typed.c_str(), &st) == 0 ||
      HasWildcards(typed.substr(0, slash)))
    return {typed};
  std::string prefix = typed.substr(0, slash + 1);  // "src/", "/", "./"
  std::string dir = slash == 0 ? "/" : typed.substr(0, slash);
  if (dir[0] != '/') {
    std::string here;
    if (HostPathOf(".", here) != kOk) return {typed};
    dir = Join(here, dir);
  }
  // Matches wants the text as typed, in code page 437, so the pattern is cut from word and not
  // from the converted string.
  std::vector<std::string> names = Matches(dir, word.substr(word.rfind('/') + 1));
  if (names.empty()) return {typed};
  for (std::string& name : names) name = prefix + name;
  return names;
}

}  // namespace

// A quote toggles the state without ending the word: a "b c"d gives a and b cd, the second marked
// quoted. An unclosed quote runs to the end of the tail, and "" gives an empty word.
std::vector<TypedWord> SplitTypedWords(std::string_view tail) {
  std::vector<TypedWord> words;
  size_t i = 0;
  while (i < tail.size()) {
    while (i < tail.size() && command::IsBlank(tail[i])) ++i;
    if (i >= tail.size()) break;
    TypedWord word;
    bool inQuotes = false;
    for (; i < tail.size() && (inQuotes || !command::IsBlank(tail[i])); ++i) {
      if (tail[i] == '"') {
        inQuotes = !inQuotes;
        word.quoted = true;
      } else {
        word.text += tail[i];
      }
    }
    words.push_back(std::move(word));
  }
  return words;
}

std::vector<std::string> HostArguments(std::string_view word, bool quoted) {
  if (word.empty() || word == "." || word == "..") return {HostText(word)};
  if (word.find('/') != std::string_view::npos) return HostPathArguments(word, quoted);
  bool hasDrive = word.size() >= 2 && word[1] == ':' && command::UpperChar(word[0]) >= 'A' &&
                  command::UpperChar(word[0]) <= 'Z';
  std::string_view rest = hasDrive ? word.substr(2) : word;
  bool dosPath = hasDrive || rest.find('\\') != std::string_view::npos;
  std::string drive(hasDrive ? word.substr(0, 2) : "");
  std::string root, dir;
  // The root is needed even for a relative path, because the walk below compares against it to
  // stop .. at the top of the drive.
  if (HostPathOf(drive + "\\", root) != kOk) return {HostText(word)};
  bool absolute = !rest.empty() && rest[0] == '\\';
  if (absolute)
    dir = root;
  else if (HostPathOf(drive + ".", dir) != kOk)
    return {HostText(word)};

  // Every directory of the path, by the same rules as the last part.
  size_t cut = rest.rfind('\\');
  // For C:\SRC\*.C, rest is \SRC\*.C, last is *.C and dirs is \SRC, whose leading backslash yields
  // an empty part that the loop skips.
  std::string_view last = cut == std::string_view::npos ? rest : rest.substr(cut + 1);
  std::string_view dirs = cut == std::string_view::npos ? "" : rest.substr(0, cut);
  for (size_t i = 0; i < dirs.size();) {
    size_t j = dirs.find('\\', i);
    if (j == std::string_view::npos) j = dirs.size();
    std::string_view part = dirs.substr(i, j - i);
    i = j + 1;
    if (part.empty() || part == ".") continue;
    if (HasWildcards(part)) return {HostText(word)};
    if (part == "..") {
      // The floor of 1 keeps the slash: /home has its last slash at 0 and becomes / instead of an
      // empty string.
      if (dir != root) dir = dir.substr(0, std::max<size_t>(dir.rfind('/'), 1));
      continue;
    }
    DirTable* table = TableOf(dir);
    const DirEntry* e = table ? Lookup(*table, part) : nullptr;
    if (!e || !IsDirectory(dir, *e)) return {HostText(word)};
    dir = Join(dir, e->hostName);
  }
  if (last.empty() || last == ".") return {dir};
  if (last == "..") return {dir == root ? dir : dir.substr(0, std::max<size_t>(dir.rfind('/'), 1))};

  DirTable* table = TableOf(dir);
  if (!table) return {HostText(word)};
  if (const DirEntry* e = table->FindHost(HostText(last)); !e && !quoted && HasWildcards(last)) {
    std::vector<std::string> names = Matches(dir, last);
    if (names.empty()) return {HostText(word)};
    for (std::string& name : names) name = dosPath ? Join(dir, name) : AsOperand(name);
    return names;
  }
  if (const DirEntry* e = Lookup(*table, last))
    return {dosPath ? Join(dir, e->hostName) : AsOperand(e->hostName)};
  if (!dosPath || HasWildcards(last)) return {HostText(word)};
  // A new file: the host name the DOS services would create it under.
  std::string created;
  // Only the last part of this path is used; the directory stays the one found by the walk above.
  if (HostPathOf(word, created) != kOk) return {HostText(word)};
  return {Join(dir, created.substr(created.rfind('/') + 1))};
}

std::string HostArgument(const std::string& word) {
  // Each return in HostArguments holds at least one string, so front() has an element; passing
  // true for quoted turns expansion off.
  return HostArguments(word, true).front();
}

}  // namespace dos::launch
