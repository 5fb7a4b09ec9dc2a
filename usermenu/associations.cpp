#include "usermenu/associations.h"

// Not built yet: no extension has an association.
std::string FindAssociation(std::string_view) {
  return {};
}
std::string ExpandMacros(std::string_view) {
  return {};
}
void WriteAssociationBatch(std::string_view) {}
