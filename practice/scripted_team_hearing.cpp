/*
 * Takes a coach's words out of a raw hear message and logs each distinct time and content pair
 * once for the team.
 */
#include "scripted_team_hearing.h"

#include <cctype>
#include <cstdlib>

namespace scripted {

bool parseCoachSpeech(const std::string& msg, int* time, std::string* content) {
    static const std::string HEAR = "(hear ";
    if (msg.compare(0, HEAR.size(), HEAR) != 0) {
        return false;
    }
    const char* begin = msg.c_str() + HEAR.size();
    char* end = nullptr;
    const long t = std::strtol(begin, &end, 10);
    // The time must be followed by exactly one space, so "(hear 12 online_coach_left (x))" yields
    // time 12 and content "(x)".
    if (end == begin || *end != ' ') {
        return false;
    }
    size_t pos = static_cast<size_t>(end - msg.c_str()) + 1;
    for (const std::string speaker : {"online_coach_left ", "online_coach_right "}) {
        if (msg.compare(pos, speaker.size(), speaker) == 0) {
            pos += speaker.size();
            // The content runs to the parenthesis that closes the hear message.
            if (msg.size() < pos + 2 || msg.back() != ')') {
                return false;
            }
            *time = static_cast<int>(t);
            *content = msg.substr(pos, msg.size() - 1 - pos);
            return true;
        }
    }
    return false;
}

bool CoachHearing::heard(int time, const StepCount& steps, const std::string& content) {
    // The key is time and content together, so the same words heard at another time are logged
    // again.
    if (!M_heard.insert({time, content}).second) {
        return false;
    }
    *M_out << "scripted_team: " << M_team << " heard the coach at " << time << " after ["
           << steps.time() << ", " << steps.stopped() << "]: " << content << std::endl;
    return true;
}

}  // namespace scripted
