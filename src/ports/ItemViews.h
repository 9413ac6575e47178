// The views that drives and folders fill: the browser's tree (nodes that point at folders)
// and its list (items that point at files and folders). The GUI adapts them to its widgets,
// the command line and the tests to their own sinks. Their members come with the folders
// that fill them; the item model only passes them on.
#pragma once

namespace tarvik {

class TreeSink;   // the tree view: adds and finds nodes
class TreeNode;   // one node of it; Data points at a folder item, never owns it
class ListSink;   // the list view: columns, items, the selection
class ListItem;   // one row of it; Data points at a file or folder item, never owns it

}  // namespace tarvik
