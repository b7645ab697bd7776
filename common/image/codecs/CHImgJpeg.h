#pragma once

#include "common/image/CHImg.h"
#include "common/image/ImageFileIo.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Pixel rows for the encoder, asked for from the top of the picture down; a row is width pixels of three
// samples (in the order given) or of one grey sample, 8 bits each.
struct JpegRows {
    int width = 0;
    int height = 0;
    bool grey = false;
    bool blueFirst = false; // blue, green, red; else red, green, blue
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
    std::function<const std::uint8_t*(int y)> row;
};

// JPEG files through libjpeg-turbo: grey and colour files decode into 24-bit bottom-up rows in blue,
// green, red order; four-channel files are refused. Writing takes a 24-bit or 8-bit grey bitmap and the
// JPEG options.
class CHImgJpeg : public CHImg {
public:
    static DibHandle Read(std::string_view path, std::string& reason);
    static DibHandle ReadMemory(const std::uint8_t* data, std::size_t size, std::string& reason);
    // The same picture as an opaque 32-bit image, rows from the top, decoded straight into it (what the
    // screen draws and the scaler takes); a null image with the reason.
    static QImage ReadMemoryImage(const std::uint8_t* data, std::size_t size, std::string& reason);
    // The same decoded into the picture `make` gives for the size (a null one: too large to decode).
    using ImageMaker = std::function<QImage(int width, int height, QImage::Format format)>;
    static QImage ReadMemoryImage(const std::uint8_t* data, std::size_t size, std::string& reason,
                                  const ImageMaker& make);
    // The JPEG bytes of a 24-bit bitmap, or of an 8-bit one as one grey channel; false with the reason.
    static bool Encode(const DibHandle& dib, const JpegOptions& options, std::string& out, std::string& reason);
    // The same bytes handed to the sink in pieces as the encoder makes them; a piece the sink refuses ends
    // the encoding with "不能写入图象文件！".
    static bool EncodeTo(const DibHandle& dib, const JpegOptions& options, const image::ByteSink& sink,
                         std::string& reason);
    // The JPEG bytes of the rows, handed to the sink as EncodeTo hands them.
    static bool EncodeRowsTo(const JpegRows& rows, const JpegOptions& options, const image::ByteSink& sink,
                             std::string& reason);
    // Any bitmap, converted to 24 bits first where needed, with the options.
    static bool Write(const DibHandle& dib, std::string_view path, const JpegOptions& options, std::string& reason);
};
