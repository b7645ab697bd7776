/*
 * Pins down the byte format of FormArchive by comparing what it writes with literal little-endian
 * streams and by feeding it valid and broken streams to read. A default-constructed archive
 * collects output, while one constructed over bytes reads them. Errors are kept as state in the
 * archive, so the tests call the read or write first and look at Failed and Error afterwards. The
 * cases go from text and counts to object tags, whose indexes depend on all the tags before them
 * in the same stream, and end with the nesting limit.
 */
#include "forms/io/FormArchive.h"

#include "ByteBuilder.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace {

using forms::FormArchive;
using formstest::ByteBuilder;

// Runs the callback on a fresh writing archive and returns the bytes it produced. The check has to
// be EXPECT, as ASSERT cannot be used in a function that returns a value, so the caller goes on
// with whatever was written.
std::string Written(const std::function<void(FormArchive&)>& write) {
    FormArchive ar;
    write(ar);
    EXPECT_FALSE(ar.Failed()) << ar.Error();
    return ar.Data();
}

// Lengths up to 254 take one byte, lengths up to 0xFFFD take 0xFF and a word, and longer ones take
// 0xFF, 0xFFFF and 32 bits. 0xFFFE cannot be a word length because that word marks wide text. Each
// case sits on one side of a boundary between forms.
TEST(FormArchiveText, LengthPrefixFollowsTheThreeForms) {
    struct Case {
        std::size_t length;
        std::string prefix;
    };
    // Prefixes that hold a zero byte need an explicit size, since a std::string built from a plain
    // literal would stop at it.
    const Case cases[] = {
        {0, std::string("\x00", 1)},
        {254, "\xFE"},
        {255, std::string("\xFF\xFF\x00", 3)},
        {0xFFFD, "\xFF\xFD\xFF"},
        {0xFFFE, std::string("\xFF\xFF\xFF\xFE\xFF\x00\x00", 7)},
    };
    for (const auto& c : cases) {
        std::string text(c.length, 'a');
        std::string bytes = Written([&](FormArchive& ar) { ar.WriteString(text); });
        EXPECT_EQ(bytes.substr(0, c.prefix.size()), c.prefix) << c.length;
        EXPECT_EQ(bytes.size(), c.prefix.size() + c.length) << c.length;
        FormArchive in(bytes);
        EXPECT_EQ(in.ReadString(), text) << c.length;
        EXPECT_TRUE(in.AtEnd());
    }
}

TEST(FormArchiveText, ChineseIsGbkInTheStreamAndCountsGbkBytes) {
    std::string bytes = Written([](FormArchive& ar) { ar.WriteString("宋体A"); });
    // Two Chinese characters of two bytes each and one ASCII letter make the length 5, not 3. The
    // literal is split before the A because A is a hex digit and would be swallowed by the \xE5
    // escape.
    EXPECT_EQ(bytes, "\x05\xCB\xCE\xCC\xE5"
                     "A");
    FormArchive in(bytes);
    EXPECT_EQ(in.ReadString(), "宋体A");
}

TEST(FormArchiveText, TextThatGbkCannotHoldFailsTheWriter) {
    FormArchive ar;
    ar.WriteString("emoji \xF0\x9F\x98\x80");
    EXPECT_TRUE(ar.Failed());
    EXPECT_FALSE(ar.Error().empty());
}

TEST(FormArchiveText, WideMarkerReadsUtf16AndKeepsWhatTheCodePageHolds) {
    // 0xFF 0xFFFE marker, then 3 characters: "汉", "A", and U+0E01 (Thai, not in GBK) -> "?"
    ByteBuilder b;
    b.U8(0xFF).U16(0xFFFE).U8(3).U16(0x6C49).U16('A').U16(0x0E01);
    FormArchive in(b.Bytes());
    // The length 3 counts 16-bit units, so six bytes follow it. On reading, a character outside
    // the code page becomes a question mark without failing the archive, whereas on writing such a
    // character is an error.
    EXPECT_EQ(in.ReadString(), "汉A?");
    EXPECT_FALSE(in.Failed());
    EXPECT_TRUE(in.AtEnd());
}

TEST(FormArchiveText, InvalidGbkAndOverlongLengthsAreRefused) {
    const std::string cases[] = {
        std::string("\x02\x81\x20", 3), // lead byte with a bad trail byte
        std::string("\x05"
                    "abc",
                    4),                                 // length past the end
        std::string("\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 7), // 32-bit length past the end
        std::string("\xFF\xFE\xFF\x10", 4),             // wide: 16 characters, no bytes
    };
    for (const auto& bytes : cases) {
        FormArchive in(bytes);
        in.ReadString();
        EXPECT_TRUE(in.Failed()) << testing::PrintToString(bytes);
        // The message must contain the word for offset, so that an error says where in the stream
        // it arose.
        EXPECT_NE(in.Error().find("偏移"), std::string::npos);
    }
}

// A count is one word up to 0xFFFE; 0xFFFF announces a 32-bit count after it. Unlike in text
// lengths, 0xFFFE is an ordinary value here.
TEST(FormArchiveCount, WordBelowFfffElseLongForm) {
    EXPECT_EQ(Written([](FormArchive& ar) { ar.WriteCount(0xFFFE); }), "\xFE\xFF");
    EXPECT_EQ(Written([](FormArchive& ar) { ar.WriteCount(0xFFFF); }), std::string("\xFF\xFF\xFF\xFF\x00\x00", 6));
    const std::string bytes("\xFF\xFF\x00\x00\x01\x00", 6);
    FormArchive in(bytes);
    EXPECT_EQ(in.ReadCount(), 0x10000u);
}

// A loading archive keeps a view of its bytes: a temporary text does not compile.
static_assert(!std::is_constructible_v<FormArchive, std::string>);
// A named string is accepted because it can outlive the archive; the caller has to keep it alive
// and unchanged while reading.
static_assert(std::is_constructible_v<FormArchive, const std::string&>);
static_assert(std::is_constructible_v<FormArchive, std::string_view>);

TEST(FormArchiveRead, ShortStreamFailsOnceAndReadsOnAsZero) {
    const std::string bytes("\x01\x02", 2);
    FormArchive in(bytes);
    EXPECT_EQ(in.ReadInt32(), 0);
    EXPECT_TRUE(in.Failed());
    std::string first = in.Error();
    // Two bytes would be enough for the word 0x0201, yet the result is 0: once a read has failed,
    // later ones yield zero or empty values and leave the first error message in place.
    EXPECT_EQ(in.ReadWord(), 0);
    EXPECT_EQ(in.ReadString(), "");
    EXPECT_EQ(in.Error(), first);
}

TEST(FormArchiveRead, CountsLargerThanTheRestAreRefusedBeforeAllocating) {
    ByteBuilder b;
    // The long form announces 0x7FFFFFFF strings with no bytes behind it, so the count must be
    // refused before it is used to reserve memory.
    b.U16(0xFFFF).I32(0x7FFFFFFF);
    FormArchive in(b.Bytes());
    auto strings = in.ReadStringArray();
    EXPECT_TRUE(strings.empty());
    EXPECT_TRUE(in.Failed());
    // Eight bytes are available, so the count of -1 is refused for its sign and not for a lack of
    // data.
    const std::string zeros(8, '\0');
    FormArchive negative(zeros);
    EXPECT_FALSE(negative.CheckCount(-1, 1, "x"));
}

TEST(FormArchiveTags, WriterDescribesTheClassOnceThenUsesItsIndex) {
    std::string bytes = Written([](FormArchive& ar) {
        ar.WriteNewObjectTag("CObjPageItem");
        ar.WriteNewObjectTag("CObjPageItem");
    });
    // The first tag is 0xFFFF, a schema word of 0, the name length 12 and the name. The second is
    // the single word 0x8001: the top bit says class and the rest is index 1. Together they take
    // 18 + 2 = 20 bytes.
    EXPECT_EQ(bytes, std::string("\xFF\xFF\x00\x00\x0C\x00"
                                 "CObjPageItem"
                                 "\x01\x80",
                                 20));
}

// Classes and objects draw their indexes from one shared counter starting at 1. The first tag
// therefore uses up 1 for the class and 2 for its object, and the next two objects become 3 and 4.
// In the long form, 0x7FFF is followed by 32 bits whose top bit marks a class.
TEST(FormArchiveTags, ReaderAcceptsEveryFormTheFormatAllows) {
    using Kind = FormArchive::TagKind;
    ByteBuilder b;
    b.U16(0xFFFF).U16(0).U16(12).Raw("CObjPageItem");          // class 1, object 2
    b.U16(0x8001);                                             // object 3 of class 1
    b.U16(0x7FFF).I32(static_cast<std::int32_t>(0x80000001u)); // long form class 1: object 4
    b.U16(0x0000);                                             // null
    b.U16(0x0002);                                             // the object of index 2
    b.U16(0x7FFF).I32(3);                                      // long form reference to object 3
    FormArchive in(b.Bytes());
    const std::pair<Kind, std::uint32_t> expected[] = {
        {Kind::NewObject, 0}, {Kind::NewObject, 0}, {Kind::NewObject, 0},
        {Kind::Null, 0},      {Kind::Reference, 2}, {Kind::Reference, 3},
    };
    for (const auto& [kind, index] : expected) {
        auto tag = in.ReadObjectTag();
        ASSERT_FALSE(in.Failed()) << in.Error();
        EXPECT_EQ(tag.kind, kind);
        if (kind == Kind::NewObject) {
            EXPECT_EQ(tag.className, "CObjPageItem");
        }
        if (kind == Kind::Reference) {
            EXPECT_EQ(tag.index, index);
        }
    }
    EXPECT_TRUE(in.AtEnd());
}

TEST(FormArchiveTags, MalformedTagsAreRefused) {
    const std::pair<const char*, std::string> cases[] = {
        {"class index of nothing", std::string("\x05\x80", 2)},
        {"class index zero", std::string("\x00\x80", 2)},
        {"reference to nothing", std::string("\x01\x00", 2)},
        {"schema other than 0", std::string("\xFF\xFF\x01\x00\x01\x00"
                                            "A",
                                            7)},
        {"empty class name", std::string("\xFF\xFF\x00\x00\x00\x00", 6)},
        {"class name past the end", std::string("\xFF\xFF\x00\x00\x20\x00"
                                                "AB",
                                                8)},
        {"class name not printable", std::string("\xFF\xFF\x00\x00\x02\x00"
                                                 "A\x01",
                                                 8)},
        {"long form reference to nothing", std::string("\xFF\x7F\x09\x00\x00\x00", 6)},
        {"class index naming an object", std::string("\xFF\xFF\x00\x00\x01\x00"
                                                     "A"
                                                     "\x02\x80",
                                                     9)},
    };
    for (const auto& [name, bytes] : cases) {
        FormArchive in(bytes);
        // The loop is needed for the last case, whose first tag is valid: class A takes index 1
        // and its object index 2, so only the following 0x8002 is wrong. Reaching the end without
        // a failure also stops the loop and fails the check below.
        while (!in.Failed() && !in.AtEnd()) {
            in.ReadObjectTag();
        }
        EXPECT_TRUE(in.Failed()) << name;
    }
}

// The limit itself is allowed and one level more fails the archive. The empty stream shows that
// entering a level consumes no data.
TEST(FormArchiveNesting, DepthIsBounded) {
    FormArchive in(std::string_view{});
    for (int i = 0; i < FormArchive::kMaxNesting; ++i) {
        ASSERT_TRUE(in.EnterNested());
    }
    EXPECT_FALSE(in.EnterNested());
    EXPECT_TRUE(in.Failed());
}

} // namespace
