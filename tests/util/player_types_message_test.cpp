/*
 * Checks the player-types announcement in both directions. writePlayerTypesMessage must produce
 * the sample coach's exact text, and readPlayerTypesMessage must take that text alone, inside each
 * form of a heard coach message, or with extra blanks. Any malformed text is refused without
 * touching the output, and a null output is refused too.
 */
#include "zelk/util/player_types_message.h"

#include <gtest/gtest.h>

#include <string>

namespace zelk {
namespace {

// Announcements as the sample coach sends them, and the types they carry.
const struct {
    // Entry i of types is the type of uniform number i + 1; -1 appears as a value alongside the
    // real type ids.
    const char* text;
    PlayerTypeIds types;
} SENT[] = {
    {"(player_types (1 0)(2 0)(3 0)(4 -1)(5 0)(6 0)(7 1)(8 0)(9 0)(10 0)(11 0))",
     {0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0}},
    {"(player_types (1 0)(2 3)(3 12)(4 13)(5 15)(6 9)(7 2)(8 11)(9 5)(10 16)(11 14))",
     {0, 3, 12, 13, 15, 9, 2, 11, 5, 16, 14}},
    {"(player_types (1 -1)(2 -1)(3 -1)(4 -1)(5 -1)(6 -1)(7 -1)(8 -1)(9 -1)(10 -1)(11 -1))",
     {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
};

TEST(PlayerTypesMessage, TheWriterAndTheReaderAgreeWithTheCoachsMessages) {
    for (const auto& m : SENT) {
        EXPECT_EQ(writePlayerTypesMessage(m.types), m.text);
        PlayerTypeIds read;
        // Filling with 99 makes an entry the reader left unset show up.
        read.fill(99);
        ASSERT_TRUE(readPlayerTypesMessage(m.text, &read)) << m.text;
        EXPECT_EQ(read, m.types) << m.text;
    }
}

// What a player hears: the free-form message inside the coach's hear message (protocol
// 7 and up), or the plain say of an older coach.
TEST(PlayerTypesMessage, ReadsTheAnnouncementInsideWhatAPlayerHears) {
    // SENT[1] gives each number a different type, so a shifted or swapped pair would fail the
    // comparison.
    const std::string sent = SENT[1].text;
    for (const std::string& heard :
         {"(hear 120 online_coach_left (freeform \"" + sent + "\"))",
          "(hear 120 online_coach_right " + sent + ")",
          "(hear 120 online_coach_left \"" + sent + "\")"}) {
        PlayerTypeIds read{};
        ASSERT_TRUE(readPlayerTypesMessage(heard, &read)) << heard;
        EXPECT_EQ(read, SENT[1].types) << heard;
    }
    PlayerTypeIds read{};
    EXPECT_TRUE(readPlayerTypesMessage(
        "(player_types  ( 1 0 ) (2 3)(3 12)(4 13)(5 15)(6 9)(7 2)(8 11)(9 5)(10 16)(11  14) )",
        &read))
        << "blanks between the parts";
    EXPECT_EQ(read, SENT[1].types);
}

TEST(PlayerTypesMessage, AnythingButElevenPairsInOrderIsRefusedWhole) {
    // Refused in turn: ten pairs, no closing parenthesis, a cut pair, pairs out of order, a type
    // below -1, a non-number, three numbers in a pair, a number too large for an int, twelve
    // pairs, a longer keyword, a pair with one number, another message, empty text.
    const char* const refused[] = {
        "(player_types (1 0)(2 3)(3 12)(4 13)(5 15)(6 9)(7 2)(8 11)(9 5)(10 16))",
        "(player_types (1 0)(2 3)(3 12)(4 13)(5 15)(6 9)(7 2)(8 11)(9 5)(10 16)(11 14)",
        "(player_types (1 0)(2 3)(3 12)(4 13)(5 15)(6 9)(7 2)(8 11)(9 5)(10 16)(11 1",
        "(player_types (2 3)(1 0)(3 12)(4 13)(5 15)(6 9)(7 2)(8 11)(9 5)(10 16)(11 14))",
        "(player_types (1 0)(2 -2)(3 12)(4 13)(5 15)(6 9)(7 2)(8 11)(9 5)(10 16)(11 14))",
        "(player_types (1 0)(2 x)(3 12)(4 13)(5 15)(6 9)(7 2)(8 11)(9 5)(10 16)(11 14))",
        "(player_types (1 0)(2 3 4)(3 12)(4 13)(5 15)(6 9)(7 2)(8 11)(9 5)(10 16)(11 14))",
        "(player_types (1 0)(2 12345678901)(3 12)(4 13)(5 15)(6 9)(7 2)(8 11)(9 5)(10 16)(11 14))",
        "(player_types (1 0)(2 3)(3 12)(4 13)(5 15)(6 9)(7 2)(8 11)(9 5)(10 16)(11 14)(12 1))",
        "(player_typesx (1 0)(2 3)(3 12)(4 13)(5 15)(6 9)(7 2)(8 11)(9 5)(10 16)(11 14))",
        "(player_types (1 0)(23)(3 12)(4 13)(5 15)(6 9)(7 2)(8 11)(9 5)(10 16)(11 14))",
        "(say hello)",
        "",
    };
    for (const char* text : refused) {
        PlayerTypeIds read;
        // Filling with 7 checks that a refused text writes nothing, not even the pairs before the
        // fault.
        read.fill(7);
        EXPECT_FALSE(readPlayerTypesMessage(text, &read)) << text;
        EXPECT_EQ(read, PlayerTypeIds({7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7})) << text;
    }
    EXPECT_FALSE(readPlayerTypesMessage(SENT[0].text, nullptr));
}

}  // namespace
}  // namespace zelk
