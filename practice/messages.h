// The texts the practice server sends to the coach, in the forms of the coach's protocol.
#ifndef ZELK_PRACTICE_MESSAGES_H
#define ZELK_PRACTICE_MESSAGES_H

#include <string>

#include "match_source.h"

namespace practice {

// The full-field view: "(see_global T ...)"; from protocol 7 on the current format
// (((b) ...), ((p "TEAM" UNUM[ goalie]) ...[ ARM][ t])), below it the old one.
std::string seeGlobal(const Frame& frame, double version, const std::string& left_name,
                      const std::string& right_name);
// The reply to "(look)": the same body as the view under the head "(ok look ".
std::string lookReply(const Frame& frame, double version, const std::string& left_name,
                      const std::string& right_name);
// "(hear T referee TEXT)".
std::string refereeHear(long cycle, const std::string& text);
// "(ok check_ball T POSITION)" with in_field, goal_l, goal_r or out_of_field.
std::string checkBallReply(const Frame& frame);
// "(ok team_names (team l A) (team r B))", leaving out a side whose name is empty.
std::string teamNamesReply(const std::string& left_name, const std::string& right_name);

}  // namespace practice

#endif
