/*
 * Builds the end-of-session report from a SessionRecord and the MatchSource.
 * parsePlayerTypesAnnouncement pulls (unum type) pairs out of each free-form text.
 * judgeAnnouncements sets those pairs against the opponents' types from source.trueType and counts
 * them as right, wrong or never announced. printReport is the single entry point: it writes the
 * header, then the coach's own types, the per-opponent verdict table with totals, any lost or
 * withheld messages and every free-form message, in that order. With no coach connected it prints
 * only the header and one line.
 */
#include "report.h"

#include <cstdio>

#include "text.h"

namespace practice {

namespace {

// Any side other than 'l' prints as right.
std::string sideName(char side) { return side == 'l' ? "left" : "right"; }

}  // namespace

std::map<int, int> parsePlayerTypesAnnouncement(const std::string& text) {
    std::map<int, int> pairs;
    const std::string head = "(player_types ";
    // Any text that does not start with the exact head, including one with a leading space, gives
    // an empty map.
    if (text.compare(0, head.size(), head) != 0) {
        return pairs;
    }
    size_t pos = head.size();
    // Each '(' after the head starts a candidate pair. After a pair that cannot be read, the
    // search goes on from pos, so one bad pair drops only itself.
    while ((pos = text.find('(', pos)) != std::string::npos) {
        ++pos;
        int unum = 0;
        int type = 0;
        // An announcement is written by a program: only spaces stand between its numbers.
        if (readInt(text, &pos, &unum, " ") && readInt(text, &pos, &type, " ") &&
            pos < text.size() && text[pos] == ')' && unum >= 1 && unum <= TEAM_SIZE) {
            // A later pair for the same unum replaces an earlier one. The type is not
            // range-checked, so a -1 passes through.
            pairs[unum] = type;
        }
    }
    return pairs;
}

std::map<int, OpponentVerdict> judgeAnnouncements(const SessionRecord& record,
                                                  const MatchSource& source, ReportTotals* totals) {
    const char opponent = record.coach_side == 'l' ? 'r' : 'l';
    std::map<int, OpponentVerdict> verdicts;
    // Every unum from 1 to TEAM_SIZE gets an entry, so players who were never announced still
    // appear in the table and the totals. true_type is whatever source.trueType reports, which may
    // be -1.
    for (int unum = 1; unum <= TEAM_SIZE; ++unum) {
        OpponentVerdict& v = verdicts[unum];
        v.unum = unum;
        v.true_type = source.trueType(opponent, unum);
    }
    // Messages are taken in record order. last_announced therefore ends as the word of the last
    // message, and right_from keeps the first message that matched. Example: (3 2) at cycle 100,
    // then (3 5) at 200, with true type 2, gives right_from 100 and last_announced 5, counted
    // wrong.
    for (const FreeformMessage& m : record.freeforms) {
        for (const auto& pair : parsePlayerTypesAnnouncement(m.text)) {
            // The parser yields only unums 1..TEAM_SIZE, so this finds an entry made above and
            // adds no new one.
            OpponentVerdict& v = verdicts[pair.first];
            v.last_announced = pair.second;
            v.announced = true;
            // The comparison is with the single true type from the source, not the type at the
            // message's cycle.
            if (pair.second == v.true_type && v.right_from < 0) {
                v.right_from = m.cycle;
            }
        }
    }
    *totals = ReportTotals();
    for (const auto& entry : verdicts) {
        const OpponentVerdict& v = entry.second;
        // A player whose last word was -1 counts as never announced, even though announced is set.
        if (!v.announced || v.last_announced == -1) {
            ++totals->never;
        } else if (v.last_announced == v.true_type) {
            ++totals->right;
        } else {
            ++totals->wrong;
        }
    }
    return verdicts;
}

namespace {

void printOwnTypes(std::ostream& out, const SessionRecord& record) {
    out << "own players' types given by the coach:";
    // The line says none when the coach gave no types, so it is never left bare.
    if (record.own_types.empty()) {
        out << " none";
    }
    for (const auto& entry : record.own_types) {
        out << " " << entry.first << ":" << entry.second;
    }
    out << "\n";
    // The server's line appears only when the server gave any type at the kick-off.
    if (!record.server_types.empty()) {
        out << "own players' types given by the server at the kick-off:";
        for (const auto& entry : record.server_types) {
            out << " " << entry.first << ":" << entry.second;
        }
        out << "\n";
    }
}

void printVerdicts(std::ostream& out, const SessionRecord& record, const MatchSource& source) {
    ReportTotals totals;
    const auto verdicts = judgeAnnouncements(record, source, &totals);
    out << "opponents: unum  true  announced  right from cycle\n";
    for (const auto& entry : verdicts) {
        const OpponentVerdict& v = entry.second;
        char line[128];
        // An announced player whose last word was -1 prints -1 here but, by the check below, gets
        // no WRONG mark.
        const std::string announced = v.announced ? std::to_string(v.last_announced) : "-";
        const std::string from = v.right_from >= 0 ? std::to_string(v.right_from) : "-";
        // The fixed widths line the values up under the heading printed above; the 128-byte buffer
        // holds the whole row.
        std::snprintf(line, sizeof(line), "           %4d  %4d  %9s  %16s", v.unum, v.true_type,
                      announced.c_str(), from.c_str());
        out << line;
        // This is the same rule that counts a player as wrong in the totals, so the marks and the
        // wrong total agree.
        if (v.announced && v.last_announced != -1 && v.last_announced != v.true_type) {
            out << "  WRONG";
        }
        out << "\n";
    }
    out << "totals: right " << totals.right << ", wrong " << totals.wrong << ", never announced "
        << totals.never << "\n";
}

void printLosses(std::ostream& out, const SessionRecord& record) {
    if (!record.lost_parameters.empty()) {
        // Without a player type the coach cannot rule it out, so it names no type at all.
        out << "parameter messages lost:";
        for (const std::string& head : record.lost_parameters) {
            out << " " << head;
        }
        out << "\n";
    }
    if (!record.lost_notices.empty()) {
        // The protocol tells a change once: a coach that missed it must see it in the play.
        out << "opponents' change notices lost:";
        for (const int unum : record.lost_notices) {
            out << " " << unum;
        }
        out << "\n";
    }
    if (!record.withheld_notices.empty()) {
        out << "opponents' change notices withheld:";
        for (const int unum : record.withheld_notices) {
            out << " " << unum;
        }
        out << "\n";
    }
}

void printFreeforms(std::ostream& out, const SessionRecord& record) {
    out << "free-form messages received: " << record.freeforms.size();
    if (record.refused_says > 0) {
        out << " (" << record.refused_says << " refused)";
    }
    out << "\n";
    for (const FreeformMessage& m : record.freeforms) {
        out << "  cycle " << m.cycle << ": " << m.text << "\n";
    }
}

}  // namespace

void printReport(std::ostream& out, const SessionRecord& record, const MatchSource& source) {
    const char opponent = record.coach_side == 'l' ? 'r' : 'l';
    out << "==== practice_server report ====\n";
    // Without a connection the record holds nothing to report; the stream is still flushed before
    // returning.
    if (!record.connected) {
        out << "no coach connected\n";
        out.flush();
        return;
    }
    out << "coach \"" << record.coach_team << "\" (" << sideName(record.coach_side)
        << "), protocol " << record.version << "; opponent \"" << source.teamName(opponent)
        << "\" (" << sideName(opponent) << ")\n";
    // An empty end reason prints as a question mark.
    out << "match: score " << record.score_l << "-" << record.score_r << ", ended at cycle "
        << record.last_cycle << " by " << (record.end_reason.empty() ? "?" : record.end_reason)
        << "\n";
    printOwnTypes(out, record);
    printVerdicts(out, record, source);
    printLosses(out, record);
    printFreeforms(out, record);
    // The junk line appears only when at least one junk datagram was sent.
    if (record.junk_sent > 0) {
        out << "junk datagrams sent: " << record.junk_sent << "\n";
    }
    out.flush();
}

}  // namespace practice
