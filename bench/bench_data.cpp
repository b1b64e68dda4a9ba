#include "bench/bench_data.h"

#include <zlib.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

namespace zelk {
namespace bench {

namespace {

constexpr unsigned long STATE_ON_FIELD = 0x1;
constexpr unsigned long STATE_GOALIE = 0x8;
constexpr unsigned long STATE_TACKLE = 0x1000;
constexpr double RAD_TO_DEG = 57.29577951308232;

bool isNumberStart(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// Splits "a b (c d) e" into top-level tokens; a parenthesised group is one token.
std::vector<std::string_view> topLevelTokens(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == ' ') ++i;
        if (i >= s.size()) break;
        const std::size_t start = i;
        if (s[i] == '(') {
            int depth = 0;
            for (; i < s.size(); ++i) {
                if (s[i] == '(') ++depth;
                if (s[i] == ')' && --depth == 0) {
                    ++i;
                    break;
                }
            }
        } else {
            while (i < s.size() && s[i] != ' ') ++i;
        }
        out.push_back(s.substr(start, i - start));
    }
    return out;
}

double toDouble(std::string_view s) {
    double v = 0.0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

// Appends one player of a "(show" line, "(l 1) TYPE STATE X Y VX VY BODY NECK [PX PY] ...", as the
// coach sees it; nothing for a player off the field or an entry that cannot be read.
void appendPlayer(std::string_view entry, const std::string& left, const std::string& right,
                  std::string* out) {
    const std::vector<std::string_view> f = topLevelTokens(entry);
    if (f.size() < 9 || f[0].size() < 5) return;
    const char side = f[0][1];
    const std::string_view unum = f[0].substr(3, f[0].size() - 4);
    const unsigned long state = std::strtoul(std::string(f[2]).c_str(), nullptr, 16);
    if (!(state & STATE_ON_FIELD)) return;
    *out += " ((p \"";
    *out += side == 'l' ? left : right;
    *out += "\" ";
    *out += unum;
    *out += (state & STATE_GOALIE) ? " goalie)" : ")";
    for (int j = 3; j <= 8; ++j) {
        *out += ' ';
        *out += f[j];
    }
    if (f.size() > 10 && f[9][0] != '(' && f[10][0] != '(') {
        // A pointing player: the log holds the target, the view its direction.
        const double dx = toDouble(f[9]) - toDouble(f[3]);
        const double dy = toDouble(f[10]) - toDouble(f[4]);
        char dir[32];
        std::snprintf(dir, sizeof(dir), " %.0f", std::atan2(dy, dx) * RAD_TO_DEG);
        *out += dir;
    }
    if (state & STATE_TACKLE) *out += " t";
    *out += ')';
}

// "(show T ((b) ...) ((l 1) TYPE STATE X Y VX VY BODY NECK [PX PY] (v ..) ...) ...)"
// becomes " ((g l) -52.5 0) ((g r) 52.5 0) ((b) ...) ((p \"L\" 1 goalie) X Y VX VY BODY NECK [DIR]
// [t]) ...)".
bool convertShow(const std::string& line, const std::string& left, const std::string& right,
                 RecordedView* view) {
    std::string_view s(line);
    if (s.size() < 8 || s.back() != ')') return false;
    s = s.substr(6, s.size() - 7);  // inside "(show " ... ")"
    const std::vector<std::string_view> items = topLevelTokens(s);
    if (items.size() < 2) return false;
    view->cycle = std::strtol(std::string(items[0]).c_str(), nullptr, 10);
    std::string& out = view->body;
    out = " ((g l) -52.5 0) ((g r) 52.5 0) ";
    out += items[1];  // the ball, "((b) X Y VX VY)", as the coach sees it
    for (std::size_t k = 2; k < items.size(); ++k) {
        const std::string_view entry = items[k];
        if (entry.size() < 4) continue;
        appendPlayer(entry.substr(1, entry.size() - 2), left, right, &out);
    }
    out += ')';
    return true;
}

// Calls use(value) for every number the baseline finds in text.
template <typename Use>
void forEachNumber(std::string_view text, Use&& use) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p != end) {
        if (isNumberStart(*p)) {
            double v;
            const std::from_chars_result r = std::from_chars(p, end, v);
            if (r.ptr != p) {
                use(v);
                p = r.ptr;
                continue;
            }
        }
        ++p;
    }
}

}  // namespace

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "bench: cannot read " << path << std::endl;
        return std::string();
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> readLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    if (!in) {
        std::cerr << "bench: cannot read " << path << std::endl;
        return lines;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

std::vector<RecordedView> loadRecordedViews(const std::string& rcg_path, long first_cycle,
                                            long last_cycle) {
    std::vector<RecordedView> views;
    gzFile in = gzopen(rcg_path.c_str(), "rb");
    if (!in) {
        std::cerr << "bench: cannot read " << rcg_path << std::endl;
        return views;
    }
    std::string left = "left", right = "right";
    std::string line;
    char buf[8192];
    while (gzgets(in, buf, sizeof(buf))) {
        line += buf;
        if (line.empty() || line.back() != '\n') continue;  // a longer line goes on
        line.pop_back();
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.compare(0, 6, "(team ") == 0) {
            std::istringstream ss(line.substr(6));
            long t;
            ss >> t >> left >> right;
        } else if (line.compare(0, 6, "(show ") == 0) {
            RecordedView view;
            if (convertShow(line, left, right, &view) && view.cycle >= first_cycle &&
                view.cycle <= last_cycle) {
                views.push_back(std::move(view));
            }
        }
        line.clear();
    }
    gzclose(in);
    return views;
}

void makeSeeGlobal(long cycle, const RecordedView& view, std::string* out) {
    char head[32];
    const int n = std::snprintf(head, sizeof(head), "(see_global %ld", cycle);
    out->assign(head, static_cast<std::size_t>(n));
    out->append(view.body);
}

double convertAllNumbers(std::string_view text) {
    double sum = 0.0;
    forEachNumber(text, [&sum](double v) { sum += v; });
    return sum;
}

int countNumbers(std::string_view text) {
    int count = 0;
    forEachNumber(text, [&count](double) { ++count; });
    return count;
}

std::string sourceDir() { return ZELK_SOURCE_DIR; }

}  // namespace bench
}  // namespace zelk
