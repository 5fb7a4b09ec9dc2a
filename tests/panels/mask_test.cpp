// The wildcard matcher of select and deselect: "?" needs a character, "*" takes any rest of
// its part and ends the comparison, a name or mask without a dot has the bare dot as its
// extension.
#include <gtest/gtest.h>

#include "panels/selection.h"

using namespace krilmain;

namespace {

TEST(MaskMatches, Table) {
  struct Case {
    const char* mask;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"*.*", "README.TXT", true},
      {"*.*", "AXC", true},
      {"*", "AXC", true},
      {"*", "README.TXT", false},
      {"*.TXT", "README.TXT", true},
      {"*.TXT", "A.TX", false},
      {"*.TX", "A.TXT", false},  // without a star the parts must be equal
      {"A?C.*", "ABC.DOC", true},
      {"A?C.*", "AXC", true},
      {"A?C.*", "AC.DOC", false},
      {"A?C.*", "ABCD.DOC", false},
      {"????????.???", "READ.ME", false},
      {"????????.???", "ABCDEFGH.TXT", true},
      {"AB*X.*", "ABC.DOC", true},
      {"AB*X.*", "AB", true},
      {"AB*X.*", "A.DOC", false},
      {"ABC*", "ABCD.DOC", false},  // no dot in the mask: only names without extension
      {"ABC*", "ABCD", true},
      {"X*.*", "X1.BAK", true},
      {"X*.*", "Y.BAK", false},
      {"README.TXT", "README.TXT", true},
      {"README.TXT", "readme.txt", false},  // case-sensitive: the caller upper-cases
      {"*.", "AXC", true},
      {"*.", "A.B", false},
      {"A.B.C", "A.B", false},  // the mask's extension is ".B.C"
      {"?", "", false},
      {"*", ".", true},
  };
  for (const Case& test : cases)
    EXPECT_EQ(MaskMatches(test.mask, test.name), test.matches)
        << "mask " << test.mask << ", name " << test.name;
}

}  // namespace
