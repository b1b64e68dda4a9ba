// The requests the server answers, from the moment they are sent until an answer settles them:
// which request each answer belongs to, and which requests are due to go again. It calls
// nothing: the agent tells it what went out and what came back, and asks it what is due, so it
// runs on any clock.
#ifndef ZELK_COACH_AGENT_INTERNAL_REQUEST_LEDGER_H
#define ZELK_COACH_AGENT_INTERNAL_REQUEST_LEDGER_H

#include <chrono>
#include <climits>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <list>
#include <string>
#include <string_view>
#include <vector>

#include "zelk/coach_agent/coach_agent.h"
#include "zelk/coach_agent/coach_command.h"
#include "zelk/util/types.h"

namespace zelk {

// A set of command kinds.
class KindSet {
  public:
    KindSet() = default;
    KindSet(std::initializer_list<CoachCommand::Kind> kinds) {
        for (const CoachCommand::Kind kind : kinds) {
            M_bits |= bit(kind);
        }
    }
    static KindSet all() {
        KindSet set;
        set.M_bits = ~0u;
        return set;
    }
    bool contains(CoachCommand::Kind kind) const { return (M_bits & bit(kind)) != 0; }
    bool empty() const { return M_bits == 0; }

  private:
    static std::uint32_t bit(CoachCommand::Kind kind) { return 1u << static_cast<unsigned>(kind); }
    std::uint32_t M_bits = 0;
};

// The keys that tell a player's type changes and the tiles of the team graphic apart.
std::string changeKey(int unum, int type);
std::string tileKey(long long x, long long y);

// The requests that a refusal of the server can answer: empty for a text that answers none (an
// "(ok ...", or a note such as "(warning message_not_null_terminated)" that comes before the
// real answer). A form the server uses for any command it could not read answers any kind.
KindSet refusalKinds(std::string_view reply);

class RequestLedger {
  public:
    using Time = std::chrono::steady_clock::time_point;
    using Kind = CoachCommand::Kind;

    // How long a try waits for its answer: a request whose last try got none by then is settled
    // as unanswered. The server answers at once; this only outlasts a busy machine.
    static constexpr std::chrono::milliseconds ANSWER_WAIT{2000};

    // How a request goes again while nothing settled it.
    struct Resend {
        std::chrono::milliseconds every{0};  // 0: never
        int tries = 1;                       // sends in all, the first one included
        Time until = Time::max();            // no try from then on
    };

    // A request that is due to go again.
    struct Due {
        Kind kind;
        std::string key;
        std::string text;
    };

    // A request from its first try until it is settled and every answer owed to it came (or
    // waited long enough).
    struct Request {
        std::uint64_t id;
        Kind kind;
        std::string key;  // tells requests of one kind apart: "3 5" for a change of 3 to 5
        std::string text;
        Resend resend;
        Time first_sent;
        Time last_sent;
        int tries;
        bool settled;
    };

    // Whether the server answers commands of this kind ("(done)" and "(bye)" get no answer).
    static bool answered(Kind kind);

    // A request handed to the system (also one the system refused: it is as good as lost).
    // The same kind and key while one is unsettled is that request's next try, except for
    // free-form messages and the whole-team change, which are new requests every time.
    void sent(Kind kind, const std::string& key, const std::string& text, const Resend& resend,
              Time now);

    // Answers naming their request (an "(ok ...)" with its numbers): settle the oldest request
    // of that kind and key that awaits an answer. Tries sent before it and still waiting had
    // their answer lost, since the server answers in the order it reads. With settles false
    // the request stays open (it goes on being sent). False when no such request awaits one.
    bool confirm(Kind kind, const std::string& key, const std::string& reply, const MatchTime& at,
                 bool settles = true);
    // A refusal names no request: it answers the oldest try of one of these kinds whose answer
    // may still come. False when none does.
    bool refuse(KindSet kinds, const std::string& reply, const MatchTime& at, bool settles = true);
    // What shows the server took a request without being its answer (a view after "(eye on)",
    // the server's notice of an own change): settles it as confirmed, its answer still owed.
    bool evidence(Kind kind, const std::string& key, const std::string& what, const MatchTime& at);

    // The requests whose next try is due at now.
    std::vector<Due> due(Time now) const;
    // Settles as unanswered the requests whose last try got no answer within ANSWER_WAIT, and
    // forgets the answers owed longer than that.
    void expire(Time now, const MatchTime& at);

    // The answers settled since the last call, in the order they were settled.
    std::vector<RequestAnswer> takeSettled();

    // The unsettled request of this kind and key, or null.
    const Request* find(Kind kind, const std::string& key = std::string()) const;
    // Whether anything is tracked: unsettled requests or answers still owed.
    bool empty() const { return M_requests.empty(); }

  private:
    // One try of a request, awaiting its answer.
    struct Try {
        std::uint64_t request;
        Time sent;
        bool passed;  // an answer to a later try came first: this one's was lost
    };

    Request* byId(std::uint64_t id);
    Request* unsettled(Kind kind, const std::string& key);
    // Takes the answer of try `it`: the tries before it are passed; settles its request.
    void answer(std::deque<Try>::iterator it, RequestAnswer::Outcome outcome,
                const std::string& reply, const MatchTime& at, bool settles);
    void settle(Request& request, RequestAnswer::Outcome outcome, const std::string& reply,
                const MatchTime& at);
    void forgetDone();

    std::list<Request> M_requests;  // in the order first sent
    std::deque<Try> M_tries;        // in the order sent
    std::vector<RequestAnswer> M_settled;
    std::uint64_t M_next_id = 1;
};

}  // namespace zelk

#endif
