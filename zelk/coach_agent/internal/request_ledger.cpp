/*
 * Tracks the requests the coach sends and matches each server answer to one of them. Each
 * transmission goes through sent, which records a request (new or reused) and one try. Replies
 * come back through confirm, refuse or evidence, which settle requests into M_settled for
 * takeSettled to hand out. due picks requests to send again, and expire settles those that waited
 * too long. Settled requests stay in the list while any try still points at them, so that a late
 * answer is not taken for another request's.
 */
#include "zelk/coach_agent/internal/request_ledger.h"

#include <algorithm>

#include "zelk/util/internal/text.h"

namespace zelk {

namespace {

using Kind = CoachCommand::Kind;

// The server's refusals and what each answers. Every one answers a single command, in the
// order the server read them.
struct RefusalRow {
    // Matched as a prefix of the reply, so a row may be only the head of several texts.
    std::string_view text;
    KindSet kinds;
};

// The first row whose text starts the reply wins; rows that share a head, such as the
// "said_too_many_" ones, answer the same kind.
const RefusalRow REFUSALS[] = {
    // The free-form message, and before protocol 7 the plain say.
    {"(error cannot_say_freeform_while_playon)", {CoachCommand::SAY}},
    {"(error said_too_many_freeform_messages)", {CoachCommand::SAY}},
    {"(error could_not_parse_say)", {CoachCommand::SAY}},
    {"(error said_too_many_", {CoachCommand::SAY}},  // the other kinds of the coach language
    {"(warning cannot_say_while_playon)", {CoachCommand::SAY}},
    // One player's change of type.
    {"(warning cannot_sub_while_playon)", {CoachCommand::CHANGE_PLAYER_TYPE}},
    {"(warning cannot_sub_while_penalty_shootouts)", {CoachCommand::CHANGE_PLAYER_TYPE}},
    {"(warning no_subs_left)", {CoachCommand::CHANGE_PLAYER_TYPE}},
    {"(error out_of_range_player_type)", {CoachCommand::CHANGE_PLAYER_TYPE}},
    {"(warning no_left_of_that_type)", {CoachCommand::CHANGE_PLAYER_TYPE}},
    {"(warning no_such_player)", {CoachCommand::CHANGE_PLAYER_TYPE}},
    {"(warning max_of_that_type_on_field)", {CoachCommand::CHANGE_PLAYER_TYPE}},
    {"(warning cannot_change_goalie_while_playon)", {CoachCommand::CHANGE_PLAYER_TYPE}},
    {"(warning cannot_change_goalie_while_penalty_taken)", {CoachCommand::CHANGE_PLAYER_TYPE}},
    {"(error goalie_already_exists)", {CoachCommand::CHANGE_PLAYER_TYPE}},
    // A tile of the team graphic ("(warning invalid_tile_location)" is only a note: the tile is
    // still read and answered).
    {"(warning only_before_kick_off)", {CoachCommand::TEAM_GRAPHIC}},
    {"(error invalid_xpm_data)", {CoachCommand::TEAM_GRAPHIC}},
    {"(warning invalid_tile_size)", {CoachCommand::TEAM_GRAPHIC}},
    {"(warning compression_unsupported)", {CoachCommand::COMPRESSION}},
    // The init, at the init port; the last one from the server's connection for this coach,
    // to an init sent again after it was taken.
    {"(error no_such_team)", {CoachCommand::INIT}},
    {"(error already_have_coach)", {CoachCommand::INIT}},
    {"(error connection_failed)", {CoachCommand::INIT}},
    {"(error illegal_client_version)", {CoachCommand::INIT}},
    {"(error illegal_coachname_or_too_long_coachname)", {CoachCommand::INIT}},
    {"(error only_init_allowed_on_init_port)", {CoachCommand::INIT}},
};

// Whatever the command, when the server could not read it.
constexpr std::string_view ANY_COMMAND[] = {
    "(error illegal_command_form)",
    "(error unknown_command)",
};

}  // namespace

// changeKey(3, 5) gives "3 5"; the key must be built the same way when sending and when
// confirming, or confirm finds nothing.
std::string changeKey(int unum, int type) {
    return std::to_string(unum) + " " + std::to_string(type);
}

std::string tileKey(long long x, long long y) {
    return std::to_string(x) + " " + std::to_string(y);
}

// The forms in ANY_COMMAND are tried before the table, so they answer every kind; a text matching
// no row gives the empty set.
KindSet refusalKinds(std::string_view reply) {
    for (const std::string_view text : ANY_COMMAND) {
        if (startsWith(reply, text)) {
            return KindSet::all();
        }
    }
    for (const RefusalRow& row : REFUSALS) {
        if (startsWith(reply, row.text)) {
            return row.kinds;
        }
    }
    return KindSet();
}

bool RequestLedger::answered(Kind kind) {
    return kind != CoachCommand::DONE && kind != CoachCommand::BYE;
}

void RequestLedger::sent(Kind kind, const std::string& key, const std::string& text,
                         const Resend& resend, Time now) {
    // Kinds without an answer leave neither a request nor a try, so they never show up in due,
    // expire or takeSettled.
    if (!answered(kind)) {
        return;
    }
    // A repeated SAY or CHANGE_PLAYER_TYPES with the same key counts as a separate request; every
    // other kind reuses its unsettled request of the same key as that request's next try.
    const bool always_new = kind == CoachCommand::SAY || kind == CoachCommand::CHANGE_PLAYER_TYPES;
    Request* request = always_new ? nullptr : unsettled(kind, key);
    if (request == nullptr) {
        // tries starts at 0 and is raised just below, so the first send counts as 1, matching
        // Resend::tries, which includes the first send.
        M_requests.push_back(Request{M_next_id++, kind, key, text, resend, now, now, 0, false});
        request = &M_requests.back();
    }
    request->last_sent = now;
    // Saturates rather than overflowing the int.
    if (request->tries < INT_MAX) {
        ++request->tries;
    }
    // Each send, resends included, adds its own try, so one request may have several answers owed.
    M_tries.push_back(Try{request->id, now, false});
}

RequestLedger::Request* RequestLedger::byId(std::uint64_t id) {
    for (Request& request : M_requests) {
        if (request.id == id) {
            return &request;
        }
    }
    return nullptr;
}

RequestLedger::Request* RequestLedger::unsettled(Kind kind, const std::string& key) {
    for (Request& request : M_requests) {
        if (!request.settled && request.kind == kind && request.key == key) {
            return &request;
        }
    }
    return nullptr;
}

const RequestLedger::Request* RequestLedger::find(Kind kind, const std::string& key) const {
    for (const Request& request : M_requests) {
        if (!request.settled && request.kind == kind && request.key == key) {
            return &request;
        }
    }
    return nullptr;
}

// Tries are walked oldest first, and passed ones are not skipped, since an "(ok" names its
// request; a request that is already settled but still owed an answer can match here without being
// settled twice.
bool RequestLedger::confirm(Kind kind, const std::string& key, const std::string& reply,
                            const MatchTime& at, bool settles) {
    for (auto it = M_tries.begin(); it != M_tries.end(); ++it) {
        const Request* request = byId(it->request);
        if (request != nullptr && request->kind == kind && request->key == key) {
            answer(it, RequestAnswer::CONFIRMED, reply, at, settles);
            return true;
        }
    }
    return false;
}

bool RequestLedger::refuse(KindSet kinds, const std::string& reply, const MatchTime& at,
                           bool settles) {
    for (auto it = M_tries.begin(); it != M_tries.end(); ++it) {
        const Request* request = byId(it->request);
        // Passed tries are skipped: their answers were lost, so a refusal that names no request
        // belongs to a later try.
        if (!it->passed && request != nullptr && kinds.contains(request->kind)) {
            answer(it, RequestAnswer::REFUSED, reply, at, settles);
            return true;
        }
    }
    return false;
}

bool RequestLedger::evidence(Kind kind, const std::string& key, const std::string& what,
                             const MatchTime& at) {
    // No try is removed here, so the request's answer is still owed and the request stays listed
    // until that answer comes or expires.
    Request* request = unsettled(kind, key);
    if (request == nullptr) {
        return false;
    }
    settle(*request, RequestAnswer::CONFIRMED, what, at);
    return true;
}

// With tries A, B, C in order, an answer to B marks A passed and removes B, leaving C waiting;
// when settles is false the request stays open for its further tries.
void RequestLedger::answer(std::deque<Try>::iterator it, RequestAnswer::Outcome outcome,
                           const std::string& reply, const MatchTime& at, bool settles) {
    for (auto before = M_tries.begin(); before != it; ++before) {
        before->passed = true;
    }
    const std::uint64_t id = it->request;
    M_tries.erase(it);
    Request* request = byId(id);
    if (settles && request != nullptr && !request->settled) {
        settle(*request, outcome, reply, at);
    }
    forgetDone();
}

void RequestLedger::settle(Request& request, RequestAnswer::Outcome outcome,
                           const std::string& reply, const MatchTime& at) {
    request.settled = true;
    // The tries count is copied when the request settles, so tries sent later are not reflected in
    // the answer.
    M_settled.push_back(
        RequestAnswer{request.kind, request.text, outcome, reply, request.tries, at});
}

std::vector<RequestLedger::Due> RequestLedger::due(Time now) const {
    std::vector<Due> out;
    for (const Request& request : M_requests) {
        const Resend& resend = request.resend;
        // For example, with every = 500 ms and tries = 3, a request first sent at 0 is due at 500
        // and again at 1000, then never; a zero interval turns resending off.
        if (!request.settled && resend.every.count() > 0 && request.tries < resend.tries &&
            now < resend.until && now - request.last_sent >= resend.every) {
            out.push_back(Due{request.kind, request.key, request.text});
        }
    }
    return out;
}

void RequestLedger::expire(Time now, const MatchTime& at) {
    for (Request& request : M_requests) {
        // The wait runs from the last send, so each resend restarts it.
        if (!request.settled && now - request.last_sent >= ANSWER_WAIT) {
            settle(request, RequestAnswer::UNANSWERED, std::string(), at);
        }
    }
    // Tries older than ANSWER_WAIT are dropped, which releases settled requests for forgetDone.
    M_tries.erase(std::remove_if(M_tries.begin(), M_tries.end(),
                                 [&](const Try& t) { return now - t.sent >= ANSWER_WAIT; }),
                  M_tries.end());
    forgetDone();
}

// A settled request is kept while an answer is owed to it, so that the answer is not taken
// for another one's.
void RequestLedger::forgetDone() {
    // Removes only settled requests that no try refers to any more.
    M_requests.remove_if([&](const Request& request) {
        if (!request.settled) {
            return false;
        }
        return std::none_of(M_tries.begin(), M_tries.end(),
                            [&](const Try& t) { return t.request == request.id; });
    });
}

std::vector<RequestAnswer> RequestLedger::takeSettled() {
    std::vector<RequestAnswer> out;
    // The swap leaves M_settled empty, so each answer is handed out once.
    out.swap(M_settled);
    return out;
}

}  // namespace zelk
