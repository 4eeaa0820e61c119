#pragma once

#include <litehtml/litehtml.h>

#include "platform/ui/web/HtmlTreeWriter.h"

namespace platform {

// The layout engine's own tree of a document, counted as the markup was before it: its
// elements, their deepest nesting, the table grid slots and the most table cells inside
// one another, now with the tables, rows and cells of the page's styles and the elements
// its styles add. Walked without recursion, before layout.
HtmlTreeMeasure measureLayoutTree(const litehtml::element::ptr& root);

}  // namespace platform
