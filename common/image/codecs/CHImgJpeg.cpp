/*
 * Decodes JPEG bytes into a bottom-up 24-bit bitmap or a top-down 32-bit QImage, and encodes pixel
 * rows into JPEG bytes that leave through a sink. Both directions drive libjpeg in its required
 * order, with a state object owned by the caller of the function that sets the jump point. An
 * error inside the library jumps back to that point, the function returns false, and the state
 * object's destructor releases the codec. The encoding entry points meet in EncodeRows, whether
 * the rows come from a bitmap or from a caller's function.
 */
#include "common/image/codecs/CHImgJpeg.h"

#include "common/image/ImageFileIo.h"
#include "common/image/codecs/TrueColour.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <jerror.h>

#include <vector>

namespace {

// Decoding needs the coefficients of a whole progressive picture at most; more is a hostile file.
constexpr long kMaxDecoderMemory = 1024L << 20;
// The largest side the format holds.
constexpr int kMaxJpegSide = 65500;

// libjpeg's errors come back here instead of ending the program; a warning that the data ended early
// counts as an error, so a cut file is refused rather than shown half grey.
struct ErrorManager {
    // Must stay the first member: libjpeg hands back a pointer to this part, and the callbacks
    // cast it to the whole ErrorManager.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// libjpeg does not expect error_exit to return. The jump lands in the setjmp of Decode,
// DecodeImage or Compress, whichever is running, which then sees the value 1.
void OnError(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// The message code is still that of the error that caused the jump, so it can be read afterwards.
std::string_view ReasonOf(const ErrorManager& err) {
    return err.base.msg_code == JERR_IMAGE_TOO_BIG ? image::kReasonTooLarge : image::kReasonDamaged;
}

// A negative level is a warning, the others are trace messages. Warnings other than the early end
// are passed over and decoding goes on.
void OnMessage(j_common_ptr cinfo, int level) {
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) {
        std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
    }
}

// Replaces the standard output of messages, which would print to stderr.
void Quiet(j_common_ptr) {}

// jpeg_std_error fills in the whole table, so the replacements have to come after it. This runs
// before the codec is created, because creation can already report an error.
void SetUp(ErrorManager& err) {
    jpeg_std_error(&err.base);
    err.base.error_exit = OnError;
    err.base.emit_message = OnMessage;
    err.base.output_message = Quiet;
}

// The decoding state that must survive a jump back: kept outside the function that jumps.
struct Decoder {
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    DibHandle dib;
    // Set once creation has returned, so the destructor does not destroy a codec that was never
    // set up.
    bool created = false;
    ~Decoder() {
        if (created) {
            jpeg_destroy_decompress(&cinfo);
        }
    }
};

// Fills d.dib or returns false with a reason. Between setjmp and the last libjpeg call, no local
// object with a destructor may be alive across a library call, since a jump would skip its
// destructor; such things belong in Decoder.
bool Decode(Decoder& d, const std::uint8_t* data, std::size_t size, std::string& reason) {
    SetUp(d.err);
    d.cinfo.err = &d.err.base;
    // Returns 0 when first called and 1 after an error. By then the bitmap may be partly filled,
    // so it is freed.
    if (setjmp(d.err.jump)) {
        d.dib.Free();
        reason = std::string(ReasonOf(d.err));
        return false;
    }
    jpeg_create_decompress(&d.cinfo);
    d.created = true;
    // The memory manager exists only after creation, so the limit cannot be set earlier.
    d.cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
    jpeg_mem_src(&d.cinfo, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&d.cinfo, TRUE) != JPEG_HEADER_OK) {
        reason = std::string(image::kReasonDamaged);
        return false;
    }
    // One component is grey and three are colour; both can be turned into blue, green, red below.
    if (d.cinfo.num_components != 1 && d.cinfo.num_components != 3) {
        reason = std::string(image::kReasonDamaged);
        return false;
    }
    // Checked from the header alone, before memory for the rows is requested.
    if (auto why = image::CheckImageSize(d.cinfo.image_width, d.cinfo.image_height, 24); !why.empty()) {
        reason = std::string(why);
        return false;
    }
    // jpeg_read_header chooses a default output colour space, so this must follow it and must
    // precede jpeg_start_decompress.
    d.cinfo.out_color_space = JCS_EXT_BGR;
    // The decoder writes every pixel of every row: the rows are not cleared first.
    d.dib = CHImg::NewDIBForRows(static_cast<int>(d.cinfo.image_width), static_cast<int>(d.cinfo.image_height), 24);
    if (d.dib.IsNull()) {
        reason = std::string(image::kReasonTooLarge);
        return false;
    }
    jpeg_start_decompress(&d.cinfo);
    std::uint8_t* bits = FindDIBBits(d.dib.Lock());
    // No scaling is requested, so the output size equals the image size the bitmap was made for.
    const std::size_t stride = static_cast<std::size_t>(image::DibStride(d.cinfo.output_width, 24));
    const JDIMENSION height = d.cinfo.output_height;
    while (d.cinfo.output_scanline < height) {
        // The decoder delivers rows from the top while the bitmap stores them from the bottom:
        // with a height of 100, scanline 0 goes to row 99 and scanline 99 to row 0.
        JSAMPROW row = bits + static_cast<std::size_t>(height - 1 - d.cinfo.output_scanline) * stride;
        jpeg_read_scanlines(&d.cinfo, &row, 1);
    }
    // Reads on to the end marker, so data cut off after the last row is still noticed and refused.
    jpeg_finish_decompress(&d.cinfo);
    return true;
}

// Decoding straight into an opaque 32-bit image, rows from the top, as the screen and the scaler take it.
struct ImageDecoder {
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    QImage image;
    bool created = false;
    ~ImageDecoder() {
        if (created) {
            jpeg_destroy_decompress(&cinfo);
        }
    }
};

// Follows the same steps and the same rule about local objects as Decode, but rows go to the image
// in the order they arrive.
bool DecodeImage(ImageDecoder& d, const std::uint8_t* data, std::size_t size, std::string& reason,
                 const CHImgJpeg::ImageMaker& make) {
    SetUp(d.err);
    d.cinfo.err = &d.err.base;
    if (setjmp(d.err.jump)) {
        d.image = QImage();
        reason = std::string(ReasonOf(d.err));
        return false;
    }
    jpeg_create_decompress(&d.cinfo);
    d.created = true;
    d.cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
    jpeg_mem_src(&d.cinfo, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&d.cinfo, TRUE) != JPEG_HEADER_OK ||
        (d.cinfo.num_components != 1 && d.cinfo.num_components != 3)) {
        reason = std::string(image::kReasonDamaged);
        return false;
    }
    if (auto why = image::CheckImageSize(d.cinfo.image_width, d.cinfo.image_height, 32); !why.empty()) {
        reason = std::string(why);
        return false;
    }
    // Blue, green, red and a filler byte of 255: the memory order of an opaque 32-bit image.
    d.cinfo.out_color_space = JCS_EXT_BGRX;
    const auto width = static_cast<int>(d.cinfo.image_width);
    const auto height = static_cast<int>(d.cinfo.image_height);
    // An empty maker means a plain new QImage. An image from a maker is checked only for null, so
    // it must have the width, height and format it was asked for, or the rows would be written
    // past its end.
    d.image = make ? make(width, height, QImage::Format_RGB32) : QImage(width, height, QImage::Format_RGB32);
    if (d.image.isNull()) {
        reason = std::string(image::kReasonTooLarge);
        return false;
    }
    jpeg_start_decompress(&d.cinfo);
    while (d.cinfo.output_scanline < d.cinfo.output_height) {
        // scanLine gives a writable row and detaches the image first if its data are shared.
        JSAMPROW row = d.image.scanLine(static_cast<int>(d.cinfo.output_scanline));
        jpeg_read_scanlines(&d.cinfo, &row, 1);
    }
    jpeg_finish_decompress(&d.cinfo);
    return true;
}

// How far ahead of the encoder the bitmap's rows are fetched into the cache, and the cache's line.
constexpr std::size_t kRowsFetchedAhead = 4;
constexpr std::size_t kCacheLine = 64;

// The encoder's output goes out in pieces of this size: into the file as it is written, or onto a string.
constexpr std::size_t kOutputPiece = 64 * 1024;

// libjpeg's destination: a buffer of our own, handed to the sink whenever it is full and at the end. A
// sink that cannot take a piece ends the compression through the error manager.
struct SinkDestination {
    // Must stay first, because DestinationOf casts libjpeg's pointer to this part back to the
    // whole.
    jpeg_destination_mgr base{};
    // Not owned: it points at the caller's sink, which has to live until the compression ends.
    const image::ByteSink* sink = nullptr;
    std::vector<JOCTET> buffer;
    // Tells a refused piece from an error inside libjpeg, since both come back through the same
    // jump.
    bool failed = false;
};

SinkDestination& DestinationOf(j_compress_ptr cinfo) {
    return *reinterpret_cast<SinkDestination*>(cinfo->dest);
}

// Makes the whole buffer free again. libjpeg calls it at the start, and EmptyOutputBuffer calls it
// after each full piece.
void InitDestination(j_compress_ptr cinfo) {
    SinkDestination& d = DestinationOf(cinfo);
    d.base.next_output_byte = d.buffer.data();
    d.base.free_in_buffer = d.buffer.size();
}

// The flag is set before ERREXIT because that does not return. A length of zero is not passed to
// the sink.
void HandOn(j_compress_ptr cinfo, std::size_t length) {
    SinkDestination& d = DestinationOf(cinfo);
    if (length > 0 && !(*d.sink)(d.buffer.data(), length)) {
        d.failed = true;
        ERREXIT(cinfo, JERR_FILE_WRITE);
    }
}

// libjpeg's contract is that the entire buffer is full at this call, whatever free_in_buffer says,
// so its full size is handed on.
boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
    HandOn(cinfo, DestinationOf(cinfo).buffer.size());
    InitDestination(cinfo);
    return TRUE;
}

// Hands on only the part in use: with 60000 of 65536 bytes free, the last piece is 5536 bytes. It
// runs when compression finishes, not after an error, so a sink may be left with an incomplete
// file.
void TermDestination(j_compress_ptr cinfo) {
    const SinkDestination& d = DestinationOf(cinfo);
    HandOn(cinfo, d.buffer.size() - d.base.free_in_buffer);
}

// Holds what must outlive a jump out of Compress: the codec, its error manager and the output
// buffer. The destructor releases the codec on success and failure alike.
struct Encoder {
    jpeg_compress_struct cinfo{};
    ErrorManager err{};
    SinkDestination dest;
    bool created = false;
    ~Encoder() {
        if (created) {
            jpeg_destroy_compress(&cinfo);
        }
    }
};

// Runs one compression from start to end. It returns false without a reason; EncodeRows works that
// out from the destination's failed flag.
bool Compress(Encoder& e, const JpegRows& rows, const JpegOptions& options) {
    SetUp(e.err);
    e.cinfo.err = &e.err.base;
    if (setjmp(e.err.jump)) {
        return false;
    }
    jpeg_create_compress(&e.cinfo);
    e.created = true;
    e.dest.base.init_destination = InitDestination;
    e.dest.base.empty_output_buffer = EmptyOutputBuffer;
    e.dest.base.term_destination = TermDestination;
    e.cinfo.dest = &e.dest.base;
    const bool grey = rows.grey;
    e.cinfo.image_width = static_cast<JDIMENSION>(rows.width);
    e.cinfo.image_height = static_cast<JDIMENSION>(rows.height);
    e.cinfo.input_components = grey ? 1 : 3;
    // The input layout has to be known before jpeg_set_defaults, which derives the file's
    // components from it. The settings after that call replace its defaults and would be lost if
    // made earlier.
    e.cinfo.in_color_space = grey ? JCS_GRAYSCALE : rows.blueFirst ? JCS_EXT_BGR : JCS_RGB;
    jpeg_set_defaults(&e.cinfo);
    // TRUE keeps the quantisation values within the 8 bits that baseline files allow.
    jpeg_set_quality(&e.cinfo, options.quality, TRUE);
    e.cinfo.density_unit = 1;
    // Unit 1 is dots per inch, so pixels per metre are scaled and rounded: 3780 gives 96.01 and is
    // stored as 96, 2835 gives 72.
    e.cinfo.X_density = static_cast<UINT16>(static_cast<int>(rows.xPelsPerMeter * 0.0254000508 + 0.5));
    e.cinfo.Y_density = static_cast<UINT16>(static_cast<int>(rows.yPelsPerMeter * 0.0254000508 + 0.5));
    e.cinfo.smoothing_factor = options.smoothing;
    // Factors of 1 by 1 for all three components keep the colour channels at full resolution;
    // otherwise the library's default factors stay. Grey is left out as it has one component. The
    // first component uses tables 0, the two colour channels share tables 1.
    if (!grey && options.sampling == JpegOptions::kSampling422) {
        for (int c = 0; c < 3; ++c) {
            jpeg_component_info& comp = e.cinfo.comp_info[c];
            comp.component_id = c + 1;
            comp.h_samp_factor = 1;
            comp.v_samp_factor = 1;
            comp.quant_tbl_no = c == 0 ? 0 : 1;
            comp.dc_tbl_no = c == 0 ? 0 : 1;
            comp.ac_tbl_no = c == 0 ? 0 : 1;
        }
    }
    if (options.progressive) {
        // Builds the scan list from the components, so it comes after they are settled.
        jpeg_simple_progression(&e.cinfo);
    }
    // TRUE writes all tables, which makes the output a complete file by itself.
    jpeg_start_compress(&e.cinfo, TRUE);
    while (e.cinfo.next_scanline < e.cinfo.image_height) {
        // libjpeg's row type lacks const, hence the cast; the encoder only reads the samples.
        auto row = const_cast<JSAMPROW>(rows.row(static_cast<int>(e.cinfo.next_scanline)));
        jpeg_write_scanlines(&e.cinfo, &row, 1);
    }
    // The last, partly filled buffer leaves through TermDestination here, so a sink can still fail
    // at this point.
    jpeg_finish_compress(&e.cinfo);
    return true;
}

// Expects a positive size and a row function; its callers see to that. A side over the limit is
// refused before the sink receives anything.
bool EncodeRows(const JpegRows& rows, const JpegOptions& options, const image::ByteSink& sink, std::string& reason) {
    if (rows.width > kMaxJpegSide || rows.height > kMaxJpegSide) {
        reason = std::string(image::kReasonTooLarge);
        return false;
    }
    Encoder e;
    e.dest.sink = &sink;
    // Has to be sized before Compress, as InitDestination hands this memory to libjpeg.
    e.dest.buffer.resize(kOutputPiece);
    if (!Compress(e, rows, options)) {
        reason = std::string(e.dest.failed ? image::kReasonCannotWrite : image::kReasonDamaged);
        return false;
    }
    return true;
}

} // namespace

DibHandle CHImgJpeg::Read(std::string_view path, std::string& reason) {
    auto bytes = image::ReadImageFile(path, reason);
    if (!bytes) {
        return {};
    }
    return ReadMemory(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size(), reason);
}

DibHandle CHImgJpeg::ReadMemory(const std::uint8_t* data, std::size_t size, std::string& reason) {
    reason.clear();
    if (data == nullptr || size == 0) {
        reason = std::string(image::kReasonDamaged);
        return {};
    }
    Decoder d;
    if (!Decode(d, data, size, reason)) {
        return {};
    }
    // A member is not moved out by a plain return, so the move is spelled out; the Decoder then
    // has only the codec left to release.
    return std::move(d.dib);
}

QImage CHImgJpeg::ReadMemoryImage(const std::uint8_t* data, std::size_t size, std::string& reason) {
    // The empty braces are an empty maker, which lets DecodeImage create the image itself.
    return ReadMemoryImage(data, size, reason, {});
}

QImage CHImgJpeg::ReadMemoryImage(const std::uint8_t* data, std::size_t size, std::string& reason,
                                  const ImageMaker& make) {
    reason.clear();
    if (data == nullptr || size == 0) {
        reason = std::string(image::kReasonDamaged);
        return {};
    }
    ImageDecoder d;
    if (!DecodeImage(d, data, size, reason, make)) {
        return {};
    }
    return std::move(d.image);
}

// An 8-bit bitmap's bytes are coded directly as grey samples and its colour table is not
// consulted, so the table must be a grey ramp for the picture to look right. Write makes sure of
// this by checking the colour kind first.
bool CHImgJpeg::EncodeTo(const DibHandle& dib, const JpegOptions& options, const image::ByteSink& sink,
                         std::string& reason) {
    auto l = dib.IsNull() ? std::nullopt : image::ParseDib(dib.Lock(), dib.Size());
    if (!l || l->compression != image::BI_RGB || l->height < 0 || (l->bits != 24 && l->bits != 8)) {
        reason = std::string(image::kReasonDamaged);
        return false;
    }
    const BITMAPINFOHEADER h = image::ReadInfoHeader(dib.Lock());
    const std::uint8_t* bits = dib.Lock() + l->bitsOffset;
    const auto stride = static_cast<std::size_t>(l->stride);
    const int height = l->height;
    JpegRows rows{l->width, height, l->bits == 8, true, h.biXPelsPerMeter, h.biYPelsPerMeter, {}};
    // The captured pointer leads into the bitmap's memory, so the bitmap must stay in place until
    // EncodeRows returns.
    rows.row = [bits, stride, height](int top) {
        // From the top of the picture, the bitmap's last row, down. Memory is read backwards row by row,
        // which the processor does not foresee: the rows a few ahead are fetched while this one is coded.
        const auto y = static_cast<std::size_t>(height - 1 - top);
        // The lowest four rows in memory have nothing four rows ahead; the test also keeps the
        // unsigned subtraction from wrapping. With a height of 100, the top row is 99 and row 95
        // is fetched.
        if (y >= kRowsFetchedAhead) {
            const std::uint8_t* ahead = bits + (y - kRowsFetchedAhead) * stride;
            // One fetch per cache line: a stride of 300 bytes takes 5.
            for (std::size_t at = 0; at < stride; at += kCacheLine) {
                __builtin_prefetch(ahead + at);
            }
        }
        return bits + y * stride;
    };
    return EncodeRows(rows, options, sink, reason);
}

bool CHImgJpeg::EncodeRowsTo(const JpegRows& rows, const JpegOptions& options, const image::ByteSink& sink,
                             std::string& reason) {
    // Rows from a caller have not been through a bitmap parser, so empty sizes and a missing row
    // function are caught here.
    if (rows.width <= 0 || rows.height <= 0 || !rows.row) {
        reason = std::string(image::kReasonDamaged);
        return false;
    }
    return EncodeRows(rows, options, sink, reason);
}

bool CHImgJpeg::Encode(const DibHandle& dib, const JpegOptions& options, std::string& out, std::string& reason) {
    out.clear();
    // Appending reports success each time, so a failure seen here comes from the bitmap or from
    // libjpeg, not from the sink.
    const image::ByteSink append = [&out](const void* bytes, std::size_t length) {
        out.append(static_cast<const char*>(bytes), length);
        return true;
    };
    if (!EncodeTo(dib, options, append, reason)) {
        // Pieces may have been appended before the error; no partial JPEG is left in the output.
        out.clear();
        return false;
    }
    return true;
}

bool CHImgJpeg::Write(const DibHandle& dib, std::string_view path, const JpegOptions& options, std::string& reason) {
    // Declared outside the condition because source may point to it until the file has been
    // written.
    DibHandle converted;
    const int kind = DIBColorKind(dib);
    const DibHandle* source = &dib;
    // 24-bit and grey 8-bit bitmaps are encoded as they are. Other kinds, such as an 8-bit image
    // with a coloured table, are converted first, or their indexes would be taken for brightness.
    if (kind != image::kKind24 && kind != image::kKindGrey8) {
        converted = image::ToTwentyFourBits(dib);
        if (converted.IsNull()) {
            reason = std::string(image::kReasonDamaged);
            return false;
        }
        source = &converted;
    }
    // Saved as a picture file of the user's: it may be the only copy.
    return image::StreamImageFile(
        path, [&](const image::ByteSink& sink, std::string& why) { return EncodeTo(*source, options, sink, why); },
        sys::Durability::WaitForDisk, reason);
}
