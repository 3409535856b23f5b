/*
 * Prints a page id to a stream, slot 13 as "page 13".
 */
#include "shell/page_ids.h"

#include <ostream>

std::ostream& operator<<(std::ostream& out, PageId id) { return out << "page " << PageSlot(id); }
