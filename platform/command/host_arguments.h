// What a word typed for a host program becomes in its argument vector: names and DOS
// paths of existing entries become host names, wildcards expand to the entries they
// match, everything else goes as typed. Platform code only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dos::launch {

// A word of a host program's command tail: blanks inside double quotes belong to it and
// the quotes are removed.
struct TypedWord {
  std::string text;
  bool quoted = false;  // held a quote: its wildcards are text, as in a shell
};
std::vector<TypedWord> SplitTypedWords(std::string_view tail);

// The host arguments one word becomes. A name is looked up in its directory by these
// rules, in order, so case twins are never confused:
//   1. an entry whose host name is exactly the word (in UTF-8) is that entry;
//   2. a whole 8.3 name (no part cut) is the entry with that DOS name (an alias gives
//      the long host name, "FOO.EXE" an extension-less program);
//   3. otherwise the one entry whose host name differs from the word only in the case of
//      ASCII letters; when several do, or none, the word names nothing.
// Every directory of a DOS path goes by the same rules. A plain name stays relative (a
// child runs in the current directory) and gets "./" when it begins with "-", so it is
// never read as an option; a DOS path becomes a whole host path. A word that names
// nothing goes as typed (in UTF-8), except a DOS path into an existing directory, which
// becomes the host path a new file of that name would get.
// An unquoted word with * or ? in its last part expands, DOS-style, to the host names of
// the entries whose DOS names match, sorted, hidden entries left out; a host path
// ("src/*.c") expands the same way in its directory. A pattern that matches nothing, and
// an entry named exactly as the pattern, go as typed.
std::vector<std::string> HostArguments(std::string_view word, bool quoted);

// The one argument a word becomes, without wildcard expansion.
std::string HostArgument(const std::string& word);

}  // namespace dos::launch
