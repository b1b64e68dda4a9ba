// The report printed at the end: what the coach did with its own players, how its announcements
// of the opponents' types compare with the truth, and the free-form messages it sent.
#ifndef ZELK_PRACTICE_REPORT_H
#define ZELK_PRACTICE_REPORT_H

#include <map>
#include <ostream>
#include <string>

#include "match_source.h"
#include "session.h"

namespace practice {

// Reads the pairs of a "(player_types (1 T)(2 T)...)" text: unum -> type. Pairs that cannot be
// read are skipped; an empty map when the text is not of that form.
std::map<int, int> parsePlayerTypesAnnouncement(const std::string& text);

struct OpponentVerdict {
    int unum = 0;
    int true_type = -1;
    bool announced = false;  // a message named a type (not -1) for this player
    int last_announced = -1;
    long right_from = -1;  // cycle of the first message that named the true type
};

struct ReportTotals {
    int right = 0;
    int wrong = 0;
    int never = 0;
};

// Compares the announcements with the opponents' true types.
std::map<int, OpponentVerdict> judgeAnnouncements(const SessionRecord& record,
                                                  const MatchSource& source, ReportTotals* totals);

void printReport(std::ostream& out, const SessionRecord& record, const MatchSource& source);

}  // namespace practice

#endif
