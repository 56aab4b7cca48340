// Build tool: writes the frames' SVG art into the card engine. The engine keeps the art as
// one table, ART, between the lines "// <art>" and "// </art>"; this tool writes that table
// from the sources, one entry a file, keyed by its name without ".svg".
//
//   art_splice ENGINE.js OUT.js ART.svg...   OUT is ENGINE with the table written anew
//   art_splice --check ENGINE.js ART.svg...  fails, naming the file, when ENGINE's table is
//                                            not what the sources give
//
// A source is one SVG element as a person draws it: comments, line breaks and indentation
// are dropped, and a style attribute of the root that sets custom properties (the colours the
// piece shows on its own) is left out, since the card's colour set paints it.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

bool readFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

std::string stem(const std::string& path) {
  std::string name = path.substr(path.find_last_of("/\\") + 1);
  return name.size() > 4 && name.ends_with(".svg") ? name.substr(0, name.size() - 4) : name;
}

// The SVG on one line, as the engine holds it; empty with a reason in `why` when the
// source is not one SVG element the engine can hold in a quoted string.
std::string compact(const std::string& src, std::string& why) {
  std::string s;
  for (std::size_t i = 0; i < src.size();) {
    if (src.compare(i, 4, "<!--") == 0) {
      std::size_t end = src.find("-->", i);
      if (end == std::string::npos) {
        why = "a comment that never ends";
        return "";
      }
      i = end + 3;
    } else {
      s += src[i++];
    }
  }
  // Each line trimmed, joined by one space; then no space between two tags.
  std::string joined;
  std::size_t at = 0;
  while (at <= s.size()) {
    std::size_t nl = s.find('\n', at);
    if (nl == std::string::npos) nl = s.size();
    std::string line = s.substr(at, nl - at);
    std::size_t a = line.find_first_not_of(" \t\r");
    std::size_t b = line.find_last_not_of(" \t\r");
    if (a != std::string::npos) {
      if (!joined.empty()) joined += ' ';
      joined += line.substr(a, b - a + 1);
    }
    at = nl + 1;
  }
  std::string out;
  for (std::size_t i = 0; i < joined.size(); ++i) {
    if (joined[i] == ' ' && !out.empty() && out.back() == '>' && i + 1 < joined.size() &&
        joined[i + 1] == '<')
      continue;
    out += joined[i];
  }
  if (!out.starts_with("<svg ") || !out.ends_with("</svg>")) {
    why = "not one <svg> element";
    return "";
  }
  std::size_t rootEnd = out.find('>');
  std::size_t style = out.find(" style=\"--");
  if (style != std::string::npos && style < rootEnd) {
    std::size_t close = out.find('"', style + 9);
    out.erase(style, close + 1 - style);
  }
  if (out.find_first_of("'\\") != std::string::npos) {
    why = "a quote or a backslash, which the engine's string cannot hold";
    return "";
  }
  return out;
}

struct Block {
  std::size_t from = 0, to = 0;  // the marker lines and everything between, whole lines
};

bool findBlock(const std::string& js, Block& b) {
  std::size_t open = js.find("// <art>");
  std::size_t close = js.find("// </art>");
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  b.from = js.rfind('\n', open);
  b.from = b.from == std::string::npos ? 0 : b.from + 1;
  b.to = js.find('\n', close);
  b.to = b.to == std::string::npos ? js.size() : b.to + 1;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool check = argc > 1 && std::string(argv[1]) == "--check";
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: art_splice ENGINE.js OUT.js ART.svg...\n       art_splice --check "
                 "ENGINE.js ART.svg...\n");
    return 2;
  }
  std::string enginePath = check ? argv[2] : argv[1];
  std::string outPath = check ? "" : argv[2];
  std::vector<std::string> sources(argv + 3, argv + argc);  // in both forms
  std::sort(sources.begin(), sources.end(),
            [](const std::string& a, const std::string& b) { return stem(a) < stem(b); });

  std::string js;
  if (!readFile(enginePath, js)) {
    std::fprintf(stderr, "art_splice: cannot read %s\n", enginePath.c_str());
    return 1;
  }
  Block b;
  if (!findBlock(js, b)) {
    std::fprintf(stderr, "art_splice: %s has no \"// <art>\" and \"// </art>\" lines\n",
                 enginePath.c_str());
    return 1;
  }
  std::string indent = js.substr(b.from, js.find("// <art>", b.from) - b.from);
  std::string table =
      indent +
      "// <art> The frames' art, written from its SVG sources in art/ by tools/art_splice.cpp:\n" +
      indent + "// edit the sources, not these lines.\n" + indent + "var ART = {\n";
  for (std::size_t i = 0; i < sources.size(); ++i) {
    std::string src, why;
    if (!readFile(sources[i], src)) {
      std::fprintf(stderr, "art_splice: cannot read %s\n", sources[i].c_str());
      return 1;
    }
    std::string svg = compact(src, why);
    if (svg.empty()) {
      std::fprintf(stderr, "art_splice: %s: %s\n", sources[i].c_str(), why.c_str());
      return 1;
    }
    if (i > 0 && stem(sources[i]) == stem(sources[i - 1])) {
      std::fprintf(stderr, "art_splice: two sources named %s\n", stem(sources[i]).c_str());
      return 1;
    }
    table += indent + "  '" + stem(sources[i]) + "': '" + svg + "'" +
             (i + 1 < sources.size() ? "," : "") + "\n";
  }
  table += indent + "};\n" + indent + "// </art>\n";

  if (check) {
    std::string now = js.substr(b.from, b.to - b.from);
    if (now == table) return 0;
    // Name the first source whose entry the engine does not hold as the source gives it.
    std::string what = "a line that no source gives";
    for (std::size_t at = 0; at < table.size();) {
      std::size_t nl = table.find('\n', at);
      std::string l = table.substr(at, nl + 1 - at);
      std::size_t key = indent.size() + 3;
      if (l.compare(indent.size(), 3, "  '") == 0 && now.find(l) == std::string::npos) {
        what = l.substr(key, l.find('\'', key) - key) + ".svg";
        break;
      }
      at = nl + 1;
    }
    std::fprintf(stderr,
                 "art_splice: the art in %s is not what its sources give: %s\n"
                 "  write it again: make art\n",
                 enginePath.c_str(), what.c_str());
    return 1;
  }
  std::string out = js.substr(0, b.from) + table + js.substr(b.to);
  std::string tmp = outPath + ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary);
    f << out;
    if (!f) return 1;
  }
  return std::rename(tmp.c_str(), outPath.c_str()) == 0 ? 0 : 1;
}
