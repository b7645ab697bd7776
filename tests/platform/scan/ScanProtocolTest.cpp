/*
 * Pins the byte format of the scan messages and how the reader and the decoders treat damaged
 * input, without any process or device. The encoders build frames, ReadAll pushes their bytes
 * through a FrameReader in pieces of a chosen size, and the decoders turn the resulting frames
 * back into structs. Two layers refuse input separately: the reader judges the kind and length in
 * a frame's header, while a decoder judges whether the body fits its message. Input that merely
 * stops early is not refused; it shows as NeedMore together with MidFrame.
 */
#include "platform/scan/protocol/ScanProtocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Every frame of the bytes, fed in pieces of the given size; the last result is kept.
std::vector<scan::Frame> ReadAll(const Bytes& bytes, std::size_t piece, scan::FrameReader::Result& last,
                                 bool& midFrame) {
    scan::FrameReader reader;
    std::vector<scan::Frame> frames;
    last = scan::FrameReader::Result::NeedMore;
    // The piece must not be zero, or the loop would not advance. With no bytes at all the loop is
    // skipped and the last result stays NeedMore.
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        // The final piece is cut to what is left: 10 bytes in pieces of 7 are fed as 7 and then 3.
        reader.Feed(bytes.data() + at, std::min(piece, bytes.size() - at));
        scan::Frame frame;
        // One piece can complete several frames, so the reader is emptied before it is fed again.
        while ((last = reader.Next(frame)) == scan::FrameReader::Result::Frame) {
            frames.push_back(frame);
        }
        if (last == scan::FrameReader::Result::Bad) {
            break;
        }
    }
    midFrame = reader.MidFrame();
    return frames;
}

TEST(ScanProtocol, AStatusFrameHasItsDocumentedBytes) {
    // The body is two numbers of four bytes, a text length of four bytes and the two bytes of the
    // text: 4 + 4 + 4 + 2 = 14. Numbers go low byte first.
    const Bytes expected{'S', 14, 0, 0, 0,         // kind, body length
                         7,   0,  0, 0,            // the read
                         9,   0,  0, 0,            // SANE_STATUS_IO_ERROR
                         2,   0,  0, 0, 'o', 'k'}; // subject
    EXPECT_EQ(scan::EncodeStatus({scan::SaneCall::Read, 9, "ok"}), expected);
    // A message without a body still carries its four length bytes, so the shortest frame is five
    // bytes long.
    EXPECT_EQ(scan::EncodeFrame(scan::Message::Start, {}), (Bytes{'s', 0, 0, 0, 0}));
    // Numbers are two's complement.
    EXPECT_EQ(scan::BodyWriter().Number(-2).Bytes(), (Bytes{0xFE, 0xFF, 0xFF, 0xFF}));
}

TEST(ScanProtocol, EveryMessageReadsBackAsWrittenWhateverPiecesTheStreamArrivesIn) {
    // The second device has a name outside ASCII and three empty texts, so texts of length zero
    // have to keep their place in the entry.
    const std::vector<scan::Device> devices{{"test:0", "Noname", "frontend-tester", "virtual device"},
                                            {"net:host:ä", "", "", ""}};
    const scan::ConfigureMessage configure{false, 300, {{"read-return-value", "SANE_STATUS_IO_ERROR"}, {"x", ""}}};
    const scan::ParametersMessage parameters{1, 0, 301, 100, -1, 16};
    // Longer than the 4096-byte piece below, so the body spans many feeds, and above 65535, so its
    // length needs a third byte: 70000 is 0x11170.
    const Bytes image(70000, 0xA5);
    Bytes stream;
    for (const Bytes& frame :
         {scan::EncodeStatus({scan::SaneCall::Init, 0, ""}), scan::EncodeDevices(devices), scan::EncodeOpen("test:0"),
          scan::EncodeConfigure(configure), scan::EncodeParameters(parameters),
          scan::EncodeFrame(scan::Message::Bytes, image), scan::EncodeStatus({scan::SaneCall::Read, 5, ""})}) {
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    // Pieces of 1 split the headers, 7 drifts against the frame borders, 4096 cuts the image body,
    // and the full size delivers all seven frames in one feed.
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, stream.size()}) {
        scan::FrameReader::Result last;
        // Starts as the opposite of what is expected, so the check below also proves that ReadAll
        // has set it.
        bool midFrame = true;
        const auto frames = ReadAll(stream, piece, last, midFrame);
        // Has to stop the test on failure, because the checks below index up to frames[6].
        ASSERT_EQ(frames.size(), 7u) << piece;
        EXPECT_EQ(last, scan::FrameReader::Result::NeedMore);
        EXPECT_FALSE(midFrame);

        scan::StatusMessage status;
        ASSERT_TRUE(scan::DecodeStatus(frames[0], status));
        EXPECT_EQ(status.call, scan::SaneCall::Init);
        std::vector<scan::Device> readDevices;
        ASSERT_TRUE(scan::DecodeDevices(frames[1], readDevices));
        ASSERT_EQ(readDevices.size(), 2u);
        EXPECT_EQ(readDevices[0].model, "frontend-tester");
        EXPECT_EQ(readDevices[1].name, "net:host:ä");
        std::string name;
        ASSERT_TRUE(scan::DecodeOpen(frames[2], name));
        EXPECT_EQ(name, "test:0");
        scan::ConfigureMessage readConfigure;
        ASSERT_TRUE(scan::DecodeConfigure(frames[3], readConfigure));
        EXPECT_FALSE(readConfigure.colour);
        EXPECT_EQ(readConfigure.dotsPerInch, 300);
        EXPECT_EQ(readConfigure.extraOptions, configure.extraOptions);
        scan::ParametersMessage readParameters;
        ASSERT_TRUE(scan::DecodeParameters(frames[4], readParameters));
        EXPECT_EQ(readParameters.lastFrame, 0);
        EXPECT_EQ(readParameters.bytesPerLine, 301);
        EXPECT_EQ(readParameters.lines, -1);
        EXPECT_EQ(readParameters.depth, 16);
        EXPECT_EQ(frames[5].kind, scan::Message::Bytes);
        EXPECT_EQ(frames[5].body, image);
        ASSERT_TRUE(scan::DecodeStatus(frames[6], status));
        EXPECT_EQ(status.call, scan::SaneCall::Read);
        EXPECT_EQ(status.status, 5);
    }
}

TEST(ScanProtocol, ATruncatedFrameIsNeverTakenAndShowsAsCutShort) {
    const Bytes whole = scan::EncodeStatus({scan::SaneCall::Open, 4, "test:0"});
    // The cuts leave the kind alone, a header one byte short, a whole header without its body, and
    // a frame lacking its last byte. The whole is 5 + 4 + 4 + 4 + 6 = 23 bytes, so the last cut is
    // at 22.
    for (std::size_t length : {std::size_t{1}, std::size_t{4}, std::size_t{5}, whole.size() - 1}) {
        scan::FrameReader::Result last;
        bool midFrame = false;
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_TRUE(ReadAll(cut, 3, last, midFrame).empty()) << length;
        EXPECT_EQ(last, scan::FrameReader::Result::NeedMore) << length;
        EXPECT_TRUE(midFrame) << length;
    }
}

TEST(ScanProtocol, BytesThatAreNoFrameAreRefused) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // The second case is a well-formed empty frame followed by a zero where a kind belongs. The
    // third announces 0x00400001 = 4194305 bytes but sends none of them, so it has to be refused
    // from the header alone, before the body is awaited. The last length reads as -1.
    const Case cases[] = {
        {"unknown kind", {'Z', 0, 0, 0, 0}},
        {"unknown kind after a frame", {'s', 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"body over the limit", {'B', 0x01, 0x00, 0x40, 0x00}},
        {"negative length", {'B', 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        scan::FrameReader::Result last;
        bool midFrame = false;
        // The returned frames are ignored, since the second case begins with a good one.
        ReadAll(c.bytes, c.bytes.size(), last, midFrame);
        EXPECT_EQ(last, scan::FrameReader::Result::Bad) << c.name;
    }
}

TEST(ScanProtocol, ABodyThatIsNotItsMessageIsRefused) {
    // Builds the frame directly, past the reader, so what is tested is the decoder's own check of
    // the body.
    const auto frame = [](scan::Message kind, const Bytes& body) { return scan::Frame{kind, body}; };
    const Bytes status = scan::BodyWriter().Number(7).Number(9).Text("ok").Bytes();
    // The 100 stands where the text's length belongs, and no text bytes follow it.
    const Bytes textPastEnd = scan::BodyWriter().Number(7).Number(9).Number(100).Bytes();
    const Bytes negativeText = scan::BodyWriter().Number(7).Number(9).Number(-1).Bytes();
    Bytes trailing = status;
    trailing.push_back(0);
    scan::StatusMessage message;
    // The intact body is accepted first, which shows that the refusals below come from the one
    // thing changed in each.
    EXPECT_TRUE(scan::DecodeStatus(frame(scan::Message::Status, status), message));
    EXPECT_FALSE(scan::DecodeStatus(frame(scan::Message::Parameters, status), message)) << "another kind";
    EXPECT_FALSE(scan::DecodeStatus(frame(scan::Message::Status, textPastEnd), message)) << "text past the end";
    EXPECT_FALSE(scan::DecodeStatus(frame(scan::Message::Status, negativeText), message)) << "negative length";
    EXPECT_FALSE(scan::DecodeStatus(frame(scan::Message::Status, trailing), message)) << "bytes left over";
    EXPECT_FALSE(scan::DecodeStatus(frame(scan::Message::Status, {7, 0, 0}), message)) << "short number";

    // A device count larger than the entries that follow.
    std::vector<scan::Device> devices;
    // The count says two, but four texts make up just one device: name, vendor, model and type.
    const Bytes twoClaimed = scan::BodyWriter().Number(2).Text("a").Text("b").Text("c").Text("d").Bytes();
    EXPECT_FALSE(scan::DecodeDevices(frame(scan::Message::Devices, twoClaimed), devices));
    // The one complete entry is not handed out either: a refused list leaves the caller with
    // nothing.
    EXPECT_TRUE(devices.empty());
    scan::ConfigureMessage configure;
    // Colour on, 200 dots per inch and one extra option, whose name is there but whose value is
    // not.
    const Bytes optionWithoutValue = scan::BodyWriter().Number(1).Number(200).Number(1).Text("mode").Bytes();
    EXPECT_FALSE(scan::DecodeConfigure(frame(scan::Message::Configure, optionWithoutValue), configure));
}

} // namespace
