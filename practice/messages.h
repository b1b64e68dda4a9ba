// The texts the practice server sends to the coach, in the forms of the coach's protocol.
#ifndef ZELK_PRACTICE_MESSAGES_H
#define ZELK_PRACTICE_MESSAGES_H

#include <string>

#include "match_source.h"

namespace practice {

// The full-field view in the form of the protocol version: "(see T ((goal r) ...) ((ball) ...)
// ((player TEAM UNUM) X Y BODY NECK VX VY) ...)" below 7, "(see_global T ((g r) ...) ((b) ...)
// ((p "TEAM" UNUM[ goalie]) X Y VX VY BODY NECK[ ARM][ MARKS]) ...)" from 7 on.
std::string seeGlobal(const Frame& frame, double version, const std::string& left_name,
                      const std::string& right_name);
// The reply to "(look)": the view's body under the head "(ok look ", with the marks of an older
// protocol (no pointing before 13, the tackle mark alone from 13 on).
std::string lookReply(const Frame& frame, double version, const std::string& left_name,
                      const std::string& right_name);
// "(hear T referee TEXT)".
std::string refereeHear(long cycle, const std::string& text);
// "(ok check_ball T POSITION)" with in_field, goal_l, goal_r or out_of_field.
std::string checkBallReply(const Frame& frame);
// "(ok team_names (team l A) (team r B))" and a line break, leaving out a side without a name.
std::string teamNamesReply(const std::string& left_name, const std::string& right_name);

}  // namespace practice

#endif
