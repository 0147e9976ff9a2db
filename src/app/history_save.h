#pragma once
// The names the save commands use for a history chart window's record.
//
// The name proposed is the window's caption, repaired (app/file_name.h) and given ".hst" unless it
// contains that text already. A caption that is the path of the file the window was opened from keeps
// its folders: only the file's own name is repaired, so that saving proposes the same file again; any
// other caption (a collection's title, an overlay's) is repaired whole. A name chosen in the dialog
// gets ".hst" appended unless it contains ".hst" anywhere, in that letter case ("dados.HST" gets it,
// "dados.hst.bak" does not).
#include <string>
#include <string_view>

namespace ostrevia {

// `captionIsPath`: the caption names a file in a folder that exists.
std::string ProposedHistoryFileName(std::string_view caption, bool captionIsPath);
std::string ChosenHistoryFileName(std::string_view chosen);

}  // namespace ostrevia
