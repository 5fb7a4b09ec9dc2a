#include "panels/quick_search.h"

// Not built yet: the search ends at once.
void QuickSearch() {}
void DrawSearchBox(std::string_view) {}
