// Parser of one kind of part in the players' say messages.
#ifndef ZELK_COACH_AGENT_SAY_MESSAGE_PARSER_H
#define ZELK_COACH_AGENT_SAY_MESSAGE_PARSER_H

#include "zelk/util/types.h"

namespace zelk {

/// A say message is a run of parts, each opened by a one-character header.
/// A parser handles the parts opened by its header(); concrete parsers are
/// registered with the coach audio sensor for each sender.
class SayMessageParser {
  public:
    virtual ~SayMessageParser() = default;

    /// The header character of the parts this parser reads.
    virtual char header() const = 0;

    /// Reads the part that starts at msg (its header character), NUL-ended,
    /// said by player sender with direction dir, heard at time current.
    /// Returns the number of characters consumed, or a negative value on
    /// failure. A result of 0 ends the sensor's dispatch.
    virtual int parse(int sender, double dir, const char* msg, const MatchTime& current) = 0;
};

}  // namespace zelk

#endif
