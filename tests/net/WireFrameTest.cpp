#include "net/wire/Frame.h"
#include "net/wire/FrameParser.h"
#include "net/wire/Message.h"
#include "platform/text/Gbk.h"
#include "tests/net/WirePeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace {

using wire::Bytes;
using wire::FrameParser;
using Kind = FrameParser::Event::Kind;

Bytes Frame(const std::string& text, const Bytes& binary = {}) {
    std::optional<Bytes> frame = wire::BuildFrame(text, binary.data(), binary.size());
    EXPECT_TRUE(frame);
    return frame.value_or(Bytes());
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

std::vector<FrameParser::Event> Drain(FrameParser& parser) {
    std::vector<FrameParser::Event> events;
    while (std::optional<FrameParser::Event> e = parser.Next()) {
        events.push_back(std::move(*e));
    }
    return events;
}

TEST(WireFrame, SuccessReplyIsNineteenBytesWithItsChecksum) {
    const Bytes frame = Frame("201|1");
    const Bytes expected = {'M', 'E', 'R', 'Q', 'A', 'T', 0x00, 0x05, 0, 0, 0, 0, '2', '0', '1', '|', '1', 0xA2, 0x1F};
    EXPECT_EQ(frame, expected);
}

TEST(WireFrame, ChecksumRuleCountsInSixteenBits) {
    // The check value of the nine digits, low byte first.
    const Bytes digits = Frame("123456789");
    EXPECT_EQ(digits[digits.size() - 2], 0x37);
    EXPECT_EQ(digits[digits.size() - 1], 0x4B);
    // T + B of exactly 65536: the checksum of no bytes.
    const Bytes binary(65536 - 3, 0x5A);
    const Bytes big = Frame("205", binary);
    EXPECT_EQ(big.size(), 12u + 65536u + 2u);
    EXPECT_EQ(big[big.size() - 2], 0xFF);
    EXPECT_EQ(big[big.size() - 1], 0xFF);
    // Past 65536 only the leading (T + B) mod 65536 bytes count: a change after them goes unseen.
    Bytes longer(65536 + 10, 0x11);
    const Bytes a = Frame("205|1", longer);
    longer.back() = 0x22;
    const Bytes b = Frame("205|1", longer);
    EXPECT_EQ(Bytes(a.end() - 2, a.end()), Bytes(b.end() - 2, b.end()));
    FrameParser parser(1u << 20);
    parser.Feed(b.data(), b.size());
    const auto events = Drain(parser);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, Kind::Frame);
}

// In parts, the same bytes as the whole frame, with the binary part moved in as it is.
TEST(WireFrame, AFrameInPartsIsTheWholeFrameCutAtItsBinaryPart) {
    for (const Bytes& binary : {Bytes{}, Bytes{1, 2, 3}, Bytes(70000, 0x5A)}) {
        std::string error;
        std::optional<std::array<Bytes, 3>> parts = wire::EncodeMessageParts({205, "1", binary}, error);
        ASSERT_TRUE(parts);
        EXPECT_EQ((*parts)[1], binary);
        Bytes joined;
        for (const Bytes& part : *parts) {
            joined.insert(joined.end(), part.begin(), part.end());
        }
        EXPECT_EQ(joined, Frame("205|1", binary));
    }
    std::string error;
    EXPECT_FALSE(wire::EncodeMessageParts({wire::kExecute, std::string(65536, 'x'), {}}, error));
    EXPECT_EQ(error, wire::kTextTooLong);
}

TEST(WireFrame, SenderRefusesTextsOverSixtyFiveThousandBytes) {
    EXPECT_TRUE(wire::BuildFrame(std::string(65535, 'x')));
    EXPECT_FALSE(wire::BuildFrame(std::string(65536, 'x')));
    std::string error;
    EXPECT_FALSE(wire::EncodeMessage({wire::kExecute, std::string(65536, 'x'), {}}, error));
    EXPECT_EQ(error, wire::kTextTooLong);
    EXPECT_FALSE(wire::EncodeMessage({wire::kExecute, "\xF0\x9F\x98\x80", {}}, error)); // no GBK form
    EXPECT_EQ(error, wire::kTextNotGbk);
}

TEST(WireFrame, ParserTakesFramesHoweverTheBytesAreCut) {
    const Bytes one = Frame("200|update ad01 set xh=1");
    const Bytes two = Frame("204|select * from ad01", Bytes{1, 2, 3});
    const Bytes three = Frame("206");
    const Bytes stream = Join({one, two, three});

    FrameParser byByte(1024);
    std::vector<FrameParser::Event> events;
    for (std::uint8_t b : stream) {
        byByte.Feed(&b, 1);
        for (auto& e : Drain(byByte)) {
            events.push_back(std::move(e));
        }
    }
    FrameParser atOnce(1024);
    atOnce.Feed(stream.data(), stream.size());
    const auto together = Drain(atOnce);

    const std::vector<FrameParser::Event>* lists[] = {&events, &together};
    for (const std::vector<FrameParser::Event>* list : lists) {
        ASSERT_EQ(list->size(), 3u);
        EXPECT_EQ((*list)[0].text, "200|update ad01 set xh=1");
        EXPECT_EQ((*list)[1].binary, (Bytes{1, 2, 3}));
        EXPECT_EQ((*list)[2].text, "206");
        for (const auto& e : *list) {
            EXPECT_EQ(e.kind, Kind::Frame);
        }
    }
    EXPECT_FALSE(atOnce.HasPartialFrame());
}

TEST(WireFrame, MagicInsideABinaryPartIsJustBytes) {
    Bytes binary(5000, 0);
    const std::string magic = "MERQAT";
    std::copy(magic.begin(), magic.end(), binary.begin() + 2048);
    const Bytes frame = Frame("208|#select * from ad03 where 1=0#SJ", binary);
    FrameParser parser(1u << 20);
    for (std::size_t at = 0; at < frame.size(); at += 2048) {
        parser.Feed(frame.data() + at, std::min<std::size_t>(2048, frame.size() - at));
    }
    const auto events = Drain(parser);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].binary, binary);
}

TEST(WireFrame, BadChecksumIsToldAndTheNextFrameStillComes) {
    Bytes bad = Frame("200|delete from ad01");
    bad[20] ^= 0x01;
    const Bytes good = Frame("206|select count(*) from ad01");
    FrameParser parser(1024);
    const Bytes stream = Join({bad, good});
    parser.Feed(stream.data(), stream.size());
    const auto events = Drain(parser);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, Kind::BadCrc);
    EXPECT_EQ(wire::CommandOf(events[0].text), 200);
    EXPECT_EQ(events[1].kind, Kind::Frame);
}

TEST(WireFrame, WrongMagicOrOversizedEndsTheStreamTellingTheCommandWhenReadable) {
    struct Case {
        const char* name;
        Bytes bytes;
        Kind kind;
        bool commandComplete;
    };
    Bytes badMagic = Frame("202|a|b");
    badMagic[0] = 'X';
    Bytes cutMagic(badMagic.begin(), badMagic.begin() + 14); // "20" of the text only
    const Bytes oversized = Frame("208|x", Bytes(2000, 7));
    const Case cases[] = {
        {"bad magic", badMagic, Kind::BadMagic, true},
        {"bad magic, text cut", cutMagic, Kind::BadMagic, false},
        {"oversized", Bytes(oversized.begin(), oversized.begin() + 20), Kind::Oversized, true},
    };
    for (const Case& c : cases) {
        FrameParser parser(1024);
        parser.Feed(c.bytes.data(), c.bytes.size());
        const auto events = Drain(parser);
        ASSERT_EQ(events.size(), 1u) << c.name;
        EXPECT_EQ(events[0].kind, c.kind) << c.name;
        EXPECT_EQ(events[0].commandComplete, c.commandComplete) << c.name;
        EXPECT_TRUE(parser.Broken()) << c.name;
        const Bytes more = Frame("206");
        parser.Feed(more.data(), more.size());
        EXPECT_FALSE(parser.Next()) << c.name;
    }
}

TEST(WireFrame, BufferGrowsWithWhatArrivesAndALongBinaryPartIsReceivedOnceIntoItsDeclaredSize) {
    // The service's cap on requests and the client's on replies.
    for (const std::size_t cap : {std::size_t{80u << 20}, std::size_t{512u << 20}}) {
        FrameParser parser(cap);
        const Bytes header = nettest::HeaderClaiming(5, cap - 1);
        parser.Feed(header.data(), header.size());
        EXPECT_FALSE(parser.Next());
        EXPECT_LE(parser.BufferCapacity(), 64u << 10) << cap;
        const Bytes text = {'2', '0', '8', '|', 'x'};
        parser.Feed(text.data(), text.size());
        EXPECT_LE(parser.BufferCapacity(), 64u << 10) << cap;
    }

    // A long frame in reads of 64 KiB, alone, with a short one after it, or after a short one in the same
    // reads: its binary part is received once into a buffer of its declared size and handed over as it is
    // (never grown, put together or moved: its room is exactly its size); the parser holds at most one read
    // besides it, and nothing once the frames are taken.
    const Bytes blob(3u << 20, 0x5A);
    const std::pair<Bytes, std::size_t> streams[] = {{Join({Frame("208|x", blob), Frame("206|y")}), 2},
                                                     {Frame("208|x", blob), 1},
                                                     {Join({Frame("206|y"), Frame("208|x", blob)}), 2}};
    for (const auto& [stream, count] : streams) {
        for (const std::size_t read : {std::size_t{64u << 10}, std::size_t{1000}}) {
            FrameParser parser(80u << 20);
            std::vector<FrameParser::Event> events;
            for (std::size_t at = 0; at < stream.size(); at += read) {
                parser.Feed(stream.data() + at, std::min(read, stream.size() - at));
                EXPECT_LE(parser.BufferCapacity(), blob.size() + 2 * read + FrameParser::kMinAhead) << at;
                for (FrameParser::Event& e : Drain(parser)) {
                    events.push_back(std::move(e));
                }
            }
            ASSERT_EQ(events.size(), count);
            const FrameParser::Event& long_ = events[0].text == "208|x" ? events[0] : events[1];
            EXPECT_EQ(long_.kind, FrameParser::Event::Kind::Frame);
            EXPECT_EQ(long_.binary, blob);
            EXPECT_EQ(long_.binary.capacity(), blob.size()) << "the binary part was put together or moved";
            EXPECT_EQ(events.back().text, count == 2 && events[0].text == "208|x" ? "206|y" : "208|x");
            EXPECT_FALSE(parser.HasPartialFrame());
            EXPECT_LE(parser.BufferCapacity(), FrameParser::kMinAhead);
        }
    }

    // Reads that put the long part's bytes straight into the room it keeps, as the service's socket does:
    // the part handed over is that room, and its bytes passed no other buffer.
    for (const auto& [stream, count] : streams) {
        FrameParser parser(80u << 20);
        std::vector<FrameParser::Event> events;
        const std::uint8_t* firstRoom = nullptr;
        std::size_t placed = 0;
        for (std::size_t at = 0; at < stream.size();) {
            const std::size_t left = stream.size() - at;
            if (const std::span<std::uint8_t> room = parser.Room(1u << 20); !room.empty()) {
                if (firstRoom == nullptr) {
                    // A read that found nothing gives its room back.
                    const std::size_t held = parser.BufferedBytes();
                    parser.Placed(0);
                    EXPECT_EQ(parser.BufferedBytes() + room.size(), held);
                    ASSERT_EQ(parser.Room(1u << 20).data(), room.data());
                    firstRoom = room.data();
                }
                // A read that finds less than the room holds.
                const std::size_t got = std::min({room.size(), left, std::size_t{300000}});
                std::memcpy(room.data(), stream.data() + at, got);
                parser.Placed(got);
                placed += got;
                at += got;
            } else {
                const std::size_t got = std::min(left, std::size_t{64u << 10});
                parser.Feed(stream.data() + at, got);
                at += got;
            }
            for (FrameParser::Event& e : Drain(parser)) {
                events.push_back(std::move(e));
            }
        }
        ASSERT_EQ(events.size(), count);
        const FrameParser::Event& long_ = events[0].text == "208|x" ? events[0] : events[1];
        EXPECT_EQ(long_.kind, FrameParser::Event::Kind::Frame);
        EXPECT_EQ(long_.binary, blob);
        // The first room lies in the part handed over, after what came with the header.
        EXPECT_TRUE(firstRoom >= long_.binary.data() && firstRoom <= long_.binary.data() + (64u << 10));
        EXPECT_GT(placed, blob.size() - (64u << 10)) << "only what came with the header passes a read buffer";
        EXPECT_TRUE(parser.Room(1u << 20).empty());
        EXPECT_FALSE(parser.HasPartialFrame());
    }
}

TEST(WireFrame, AVeryLongBinaryPartIsMadeByItsOwnerAStepAheadOfItsBytesAndKeepsWhatCameBefore) {
    // A part of kMadeAway bytes or more gets no room from the parser: its owner makes the part's buffer a step
    // at a time as the part's bytes arrive, never more than two steps past them. Bytes that come before a step
    // is ready wait and are placed once it is; the buffer made whole is the part handed on, and one of the
    // wrong size is not taken.
    const std::size_t size = FrameParser::kMadeAway + 3 * FrameParser::kMadeStep + 12345;
    Bytes blob(size);
    for (std::size_t i = 0; i < size; ++i) {
        blob[i] = static_cast<std::uint8_t>(i * 31 + i / 977);
    }
    const Bytes stream = Join({Frame("208|x", blob), Frame("206|y")});
    const std::size_t head = wire::kHeaderSize + 5;
    constexpr std::size_t kRead = 64u << 10;
    {
        // A client's parser (no owner to make it) reserves the part itself: it is never grown or moved.
        FrameParser client(64u << 20);
        std::vector<FrameParser::Event> events;
        for (std::size_t at = 0; at < stream.size(); at += kRead) {
            client.Feed(stream.data() + at, std::min(kRead, stream.size() - at));
            EXPECT_EQ(client.LongPartToMake(), 0u);
            for (FrameParser::Event& e : Drain(client)) {
                events.push_back(std::move(e));
            }
        }
        ASSERT_EQ(events.size(), 2u);
        EXPECT_TRUE(events[0].binary == blob);
        EXPECT_EQ(events[0].binary.capacity(), size) << "the client's part was grown";
    }
    FrameParser parser(64u << 20);
    parser.LetOwnerMakeLongParts();
    // The owner's buffer: address space only, until its steps are made.
    Bytes made;
    made.reserve(size);
    const std::uint8_t* madeAt = made.data();
    std::vector<FrameParser::Event> events;
    std::size_t at = 0;
    int steps = 0;
    for (int turn = 0; at < stream.size() || parser.ReadyWanted() > 0; ++turn) {
        const std::size_t wanted = parser.ReadyWanted();
        // The owner makes a step every other turn: reads come before it now and then, and wait for it.
        if (wanted > 0 && (turn % 2 == 0 || parser.AwaitsMaking())) {
            made.resize(wanted);
            ++steps;
            if (wanted < size) {
                parser.MadeReady(made.data(), wanted);
            } else {
                parser.GiveMadeLongPart(Bytes(size - 1));
                EXPECT_EQ(parser.LongPartToMake(), size) << "a buffer of the wrong size was taken";
                parser.GiveMadeLongPart(std::move(made));
                EXPECT_EQ(parser.LongPartToMake(), 0u);
            }
        } else if (const std::span<std::uint8_t> room = parser.Room(1u << 20); !room.empty()) {
            const std::size_t got = std::min({room.size(), stream.size() - at, std::size_t{300000}});
            std::memcpy(room.data(), stream.data() + at, got);
            parser.Placed(got);
            at += got;
        } else if (!parser.AwaitsMaking()) {
            const std::size_t got = std::min(stream.size() - at, kRead);
            parser.Feed(stream.data() + at, got);
            at += got;
        }
        const std::size_t arrived = std::min(at > head ? at - head : 0, size);
        ASSERT_LE(parser.LongPartMade(), arrived + 2 * FrameParser::kMadeStep) << "made ahead of the bytes";
        for (FrameParser::Event& e : Drain(parser)) {
            events.push_back(std::move(e));
        }
    }
    EXPECT_GE(steps, static_cast<int>(size / FrameParser::kMadeStep));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, FrameParser::Event::Kind::Frame);
    EXPECT_TRUE(events[0].binary == blob);
    EXPECT_EQ(events[0].binary.data(), madeAt);
    EXPECT_EQ(events[1].text, "206|y");
    EXPECT_FALSE(parser.HasPartialFrame());
}

TEST(WireFrame, TextIsDecodedBeforeItIsSplit) {
    // The GBK form of "亅" ends in 0x7C, the byte of "|".
    const std::string gbk = *text::Utf8ToGbk("204|select * from ad01 where mc='亅'");
    ASSERT_NE(gbk.find("\x81\x7C"), std::string::npos);
    wire::Message message;
    ASSERT_EQ(wire::DecodeMessage(gbk, {}, message), wire::DecodeResult::Ok);
    EXPECT_EQ(message.command, 204);
    EXPECT_EQ(message.argument, "select * from ad01 where mc='亅'");

    EXPECT_EQ(wire::DecodeMessage("200|\x81\x20", {}, message), wire::DecodeResult::NotGbk);
    EXPECT_EQ(wire::DecodeMessage("|200", {}, message), wire::DecodeResult::NoCommand);
    // Splits at the first bar only; a command alone has an empty argument.
    ASSERT_EQ(wire::DecodeMessage("202|a|b||c", {}, message), wire::DecodeResult::Ok);
    EXPECT_EQ(message.argument, "a|b||c");
    ASSERT_EQ(wire::DecodeMessage("201", {}, message), wire::DecodeResult::Ok);
    EXPECT_EQ(message.command, 201);
    EXPECT_EQ(message.argument, "");
}

} // namespace
