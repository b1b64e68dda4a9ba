// A recorded game log (the simulator's text format, versions 5 and 6, gzip or plain) played back
// to the coach instead of a simulation: its parameter messages, then one frame per show line with
// the play mode changes as referee announcements.
#ifndef ZELK_PRACTICE_REPLAY_H
#define ZELK_PRACTICE_REPLAY_H

#include <string>
#include <vector>

#include "match_source.h"

namespace practice {

class Replay : public MatchSource {
  public:
    Replay() = default;

    // Reads the whole log. Reports on stderr and returns false when it cannot be read.
    // `synch` is the practice server's own mode, which replaces the recorded synch_mode: the
    // coach must wait for "(think)" only when this server sends it.
    bool load(const std::string& path, bool synch);

    const ParamSet& serverParams() const override { return M_server; }
    const ParamSet& playerParams() const override { return M_player; }
    const std::vector<PlayerTypeSpec>& playerTypes() const override { return M_types; }
    std::vector<std::string> parameterMessages(double version) const override;
    std::string teamName(char side) const override;
    void coachJoined(char, const std::string&) override {}
    int trueType(char side, int unum) const override;
    void setType(char, int, int) override {}
    bool assignsTypesAtKickOff() const override { return false; }
    Frame kickOffFrame() const override;
    bool step(Frame* out) override;

    size_t frameCount() const { return M_frames.size(); }

  private:
    bool parseShow(const std::string& line, Frame* frame);
    // "(team TIME LEFT RIGHT[ SCORE_L SCORE_R])"
    void readTeams(const std::string& line, int* score_l, int* score_r);
    // The parameter and player type messages; other lines are left alone.
    void readParameters(const std::string& line);

    ParamSet M_server{"server_param"};
    ParamSet M_player{"player_param"};
    std::vector<std::string> M_type_messages;
    std::vector<PlayerTypeSpec> M_types;
    std::string M_left_name = "left";
    std::string M_right_name = "right";
    std::vector<Frame> M_frames;
    size_t M_next = 0;
    bool M_time_over_sent = false;
};

}  // namespace practice

#endif
