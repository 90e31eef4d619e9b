// The layers of the source tree, checked on every include: game code reaches
// the engine only through src/platform/ headers, never a library header, and
// each folder uses only the folders the table below allows (CONTRIBUTING.md
// has the same table in words).
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// One row of the table. `folder` is a path from the source root, while `may_use` holds the first
// part of an include's name, so `src/board` is written `board` there. A folder's own name has to
// be listed too, or its files could not include each other by folder.
struct Layer {
  std::string_view folder;
  // Project folders whose headers it may include (itself included).
  std::vector<std::string_view> may_use;
  // Whether it may include headers of the libraries behind the engine.
  bool libraries;
};

// The game's own design makes three folders meet both ways: the units read
// `game_run` of the board's GameController while the board holds the
// rosters and the units on its cells (board and battle); the board and the
// battle reach the level's UiManager and SoundManager for coins, panels and
// sounds while UiManager places bought units through GameController (board
// and interface, battle to interface). No other folder is used both ways.
const std::vector<Layer>& layers() {
  // Built once and shared by all callers. The second test takes `begin()` and `end()` from two
  // separate calls and keeps a reference to a row, which works only because both calls return the
  // same vector.
  static const std::vector<Layer> table = {
      {"src/platform", {"platform"}, false},
      {"src/engine", {"platform", "engine"}, true},
      {"src/progress", {"platform", "progress"}, false},
      {"src/ads", {"platform", "ads"}, false},
      {"src/rating", {"platform", "rating"}, false},
      {"src/promotion", {"platform", "promotion", "progress"}, false},
      {"src/startup", {"platform", "startup", "ads"}, false},
      {"src/battle", {"platform", "battle", "board", "interface"}, false},
      {"src/board", {"platform", "board", "battle", "interface", "progress"}, false},
      {"src/interface", {"platform", "interface", "board", "progress", "ads", "rating"}, false},
      {"src/aids", {"platform", "aids", "interface", "board", "battle", "progress"}, false},
      {"src/scenes",
       {"platform", "scenes", "progress", "board", "battle", "interface", "aids", "startup", "ads",
        "promotion", "rating"},
       false},
      {"src/render", {"platform", "render"}, true},
  };
  return table;
}

// The C++ standard library's headers (and the C library's under their C++ names).
bool standard_header(std::string_view name) {
  // Names are matched whole: `vector` is found, while `stdio.h` is not and counts as a library
  // header. A standard header absent from this list is refused in folders without `libraries`, so
  // one newly used there has to be added.
  static const std::set<std::string_view> names = {"algorithm",
                                                   "any",
                                                   "array",
                                                   "atomic",
                                                   "barrier",
                                                   "bit",
                                                   "bitset",
                                                   "cassert",
                                                   "cctype",
                                                   "cerrno",
                                                   "cfenv",
                                                   "cfloat",
                                                   "charconv",
                                                   "chrono",
                                                   "cinttypes",
                                                   "climits",
                                                   "clocale",
                                                   "cmath",
                                                   "compare",
                                                   "complex",
                                                   "concepts",
                                                   "condition_variable",
                                                   "coroutine",
                                                   "csetjmp",
                                                   "csignal",
                                                   "cstdarg",
                                                   "cstddef",
                                                   "cstdint",
                                                   "cstdio",
                                                   "cstdlib",
                                                   "cstring",
                                                   "ctime",
                                                   "cuchar",
                                                   "cwchar",
                                                   "cwctype",
                                                   "deque",
                                                   "exception",
                                                   "execution",
                                                   "expected",
                                                   "filesystem",
                                                   "format",
                                                   "forward_list",
                                                   "fstream",
                                                   "functional",
                                                   "future",
                                                   "initializer_list",
                                                   "iomanip",
                                                   "ios",
                                                   "iosfwd",
                                                   "iostream",
                                                   "istream",
                                                   "iterator",
                                                   "latch",
                                                   "limits",
                                                   "list",
                                                   "locale",
                                                   "map",
                                                   "memory",
                                                   "memory_resource",
                                                   "mutex",
                                                   "new",
                                                   "numbers",
                                                   "numeric",
                                                   "optional",
                                                   "ostream",
                                                   "queue",
                                                   "random",
                                                   "ranges",
                                                   "ratio",
                                                   "regex",
                                                   "scoped_allocator",
                                                   "semaphore",
                                                   "set",
                                                   "shared_mutex",
                                                   "source_location",
                                                   "span",
                                                   "sstream",
                                                   "stack",
                                                   "stdexcept",
                                                   "stop_token",
                                                   "streambuf",
                                                   "string",
                                                   "string_view",
                                                   "syncstream",
                                                   "system_error",
                                                   "thread",
                                                   "tuple",
                                                   "type_traits",
                                                   "typeindex",
                                                   "typeinfo",
                                                   "unordered_map",
                                                   "unordered_set",
                                                   "utility",
                                                   "valarray",
                                                   "variant",
                                                   "vector",
                                                   "version"};
  return names.count(name) != 0;
}

// An include as written: its line counted from 1, whether it used angle brackets, and the name
// without its delimiters. `fault` applies different rules to the two forms.
struct Include {
  int line;
  bool angled;
  std::string name;
};

// Reads the text line by line without preprocessing, so includes in every branch of an `#if` are
// reported, even those not compiled on this platform. A line that begins with `//` is passed over
// because its first visible character is not `#`. A file that cannot be opened gives an empty
// list.
std::vector<Include> includes_of(const fs::path& file) {
  std::vector<Include> found;
  std::ifstream in(file);
  std::string text;
  for (int number = 1; std::getline(in, text); ++number) {
    const auto start = text.find_first_not_of(" \t");
    if (start == std::string::npos || text.compare(start, 1, "#") != 0) continue;
    // Blanks may stand between the `#` and the word, as in `#  include`. A lone `#` finds no word
    // and is skipped.
    const auto word = text.find_first_not_of(" \t", start + 1);
    if (word == std::string::npos || text.compare(word, 7, "include") != 0) continue;
    // The search starts right after the seven letters of `include`. An include that names a macro
    // has no opening delimiter and is skipped, since its target is unknown without preprocessing.
    const auto open = text.find_first_of("<\"", word + 7);
    if (open == std::string::npos) continue;
    const char close_char = text[open] == '<' ? '>' : '"';
    const auto close = text.find(close_char, open + 1);
    if (close == std::string::npos) continue;
    // With `#include <set>` the brackets are at 9 and 13, so the name is the 13 - 9 - 1 = 3
    // characters from position 10: `set`.
    found.push_back({number, text[open] == '<', text.substr(open + 1, close - open - 1)});
  }
  return found;
}

// What is wrong with one include of a file in `layer`, or "" when it is allowed.
std::string fault(const Layer& layer, const Include& include) {
  const std::string& name = include.name;
  // Angle brackets never consult `may_use`: a project header written as `<board/x.h>` is judged as
  // a library header.
  if (include.angled) {
    // `rfind` from position 0 can match only at the start, so this is a prefix test. It comes
    // before the `libraries` check, which opens glm to every folder.
    if (standard_header(name) || name.rfind("glm/", 0) == 0) return {};
    if (layer.libraries) return {};
    return "includes the library header <" + name + ">; game code reaches libraries only " +
           "through src/platform/";
  }
  const auto slash = name.find('/');
  // A header beside the file.
  if (slash == std::string::npos) return {};
  // Only the part before the first slash counts: `board/sub/x.h` belongs to `board`. A path such
  // as `../engine/x.h` gives `..`, which no row lists, so it is refused and cannot slip past the
  // table.
  const std::string folder = name.substr(0, slash);
  // This holds for folders with `libraries` as well: the flag opens angled includes only, so
  // `src/render` still may not include `"engine/x.h"`.
  if (std::find(layer.may_use.begin(), layer.may_use.end(), folder) != layer.may_use.end()) {
    return {};
  }
  // Lists the permitted folders in table order for the message; for `src/rating` that is
  // `platform, rating`.
  std::string allowed;
  for (const std::string_view use : layer.may_use) {
    if (!allowed.empty()) allowed += ", ";
    allowed += use;
  }
  return "includes \"" + name + "\"; " + std::string(layer.folder) + " may use " + allowed;
}

// Walks the folders of the table, not the whole tree: a new folder under `src` is checked only
// once it has a row. Faults come out grouped by row, with the files of a row in whatever order the
// file system gives them.
std::vector<std::string> faults_in_tree(const fs::path& root) {
  std::vector<std::string> faults;
  for (const Layer& layer : layers()) {
    const fs::path folder = root / layer.folder;
    // The directory iterator would throw on a missing folder; a row without one adds no faults.
    if (!fs::exists(folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      const fs::path& file = entry.path();
      // The file type is tested as well as the extension, so a directory named like a header is
      // not opened as one.
      if (!entry.is_regular_file() || (file.extension() != ".h" && file.extension() != ".cpp")) {
        continue;
      }
      for (const Include& include : includes_of(file)) {
        const std::string why = fault(layer, include);
        if (!why.empty()) {
          // The path is made relative to the root and followed by the line, as in
          // `src/board/x.cpp:12`, so the message points at the include.
          faults.push_back(fs::relative(file, root).string() + ":" + std::to_string(include.line) +
                           " " + why);
        }
      }
    }
  }
  return faults;
}

// `CADRE_SOURCE_DIR` has to be defined by the build as the folder that holds `src`.
TEST(Layers, EveryIncludeFollowsTheTable) {
  const std::vector<std::string> faults = faults_in_tree(CADRE_SOURCE_DIR);
  // `ADD_FAILURE` does not stop the test, so one run lists all the faults.
  for (const std::string& line : faults) ADD_FAILURE() << line;
}

// The tree test passes whenever no fault is reported, which would also happen if `fault` accepted
// everything. This one feeds it includes with known answers, so a rule that stops refusing is
// noticed.
TEST(Layers, TheCheckRefusesEngineAndLibraryHeadersInGameCode) {
  // The result is dereferenced directly, so the table must keep a row for `src/battle`.
  const Layer& battle = *std::find_if(layers().begin(), layers().end(),
                                      [](const Layer& l) { return l.folder == "src/battle"; });
  struct Row {
    Include include;
    bool allowed;
  };
  const Row rows[] = {
      {{1, false, "platform/world.h"}, true},
      {{1, false, "battle/monster.h"}, true},
      {{1, false, "local.h"}, true},
      {{1, true, "vector"}, true},
      {{1, true, "glm/glm.hpp"}, true},
      {{1, false, "engine/prefs_sqlite.h"}, false},
      {{1, false, "rating/rate_box.h"}, false},
      {{1, true, "SDL.h"}, false},
      {{1, true, "SDL2/SDL.h"}, false},
      {{1, true, "sqlite3.h"}, false},
      {{1, true, "nlohmann/json.hpp"}, false},
  };
  for (const Row& row : rows) {
    // An empty message means allowed, so only the verdict is compared and the wording can change
    // freely. The name is printed on failure to tell which row went wrong.
    EXPECT_EQ(fault(battle, row.include).empty(), row.allowed) << row.include.name;
  }
}

}  // namespace
