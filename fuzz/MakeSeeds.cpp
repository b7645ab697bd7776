// Writes the small real seeds of the fuzz targets whose inputs are made by the system's own writers
// (pictures, encrypted files and texts, recordset images, wire frames, signed programs, installer
// archives, clipboard documents, workbooks) into fuzz/corpus/<target>/. The seeds are kept in the
// repository; run this again only to remake them:
//   build-fuzz/fuzz/velm_fuzz_seeds fuzz/corpus
#include "StoredZip.h"
#include "common/crypto/CFileEncryptor.h"
#include "common/crypto/BlowfishText.h"
#include "common/crypto/CFuncCrypt.h"
#include "common/crypto/CRc4.h"
#include "common/db/RequestFields.h"
#include "common/file/VersionStamp.h"
#include "common/image/CHImg.h"
#include "common/image/Dib.h"
#include "common/image/JpegOptions.h"
#include "common/image/codecs/CHImgBmp.h"
#include "common/image/codecs/CHImgGif.h"
#include "common/image/codecs/CHImgIco.h"
#include "common/image/codecs/CHImgJpeg.h"
#include "common/image/codecs/CHImgPcx.h"
#include "common/image/codecs/CHImgPng.h"
#include "common/image/codecs/CHImgTga.h"
#include "common/image/codecs/CHImgTiff.h"
#include "crypt/CFileCipher.h"
#include "crypt/CTextCipher.h"
#include "net/update/UpdateImage.h"
#include "net/wire/Message.h"
#include "net/wire/RecordRequest.h"
#include "org/persons/TransferDocument.h"
#include "platform/ado/Ado.h"
#include "platform/office/XlsxWriter.h"
#include "platform/scan/protocol/ScanProtocol.h"
#include "platform/text/Gbk.h"
#include "platform/ui/core/MessageBox.h"
#include "setup/pakra/PayloadTrailer.h"
#include "setup/pakra/PakraWriter.h"

#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Folder that receives one subfolder per target; main sets it from the command line before the
// first maker runs.
fs::path g_root;
// Scratch folder for the makers that need a real file on disk (ciphers, the database, the written
// workbook); main creates it and removes it at the end.
fs::path g_work;
// Counts seeds that could not be made. Work goes on after a failure, and main turns a count above
// 0 into exit code 1.
int g_failures = 0;

// Writes one corpus file, replacing a file of the same name and creating the target's folder when
// needed. Empty bytes mean that the writer before it produced nothing, so they are reported and
// counted instead of leaving an empty seed.
void Seed(const std::string& target, const std::string& name, const std::string& bytes) {
    if (bytes.empty()) {
        std::fprintf(stderr, "no bytes for %s/%s\n", target.c_str(), name.c_str());
        ++g_failures;
        return;
    }
    fs::create_directories(g_root / target);
    std::ofstream(g_root / target / name, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Reads the whole file without newline translation; a file that cannot be opened gives an empty
// string.
std::string FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the file's content completely. Ciphers relies on this to put the plain text back after
// a cipher has changed the file in place.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Copies any container of bytes into a string, because Seed takes strings while the writers return
// vectors; zero bytes are kept since the length comes from the iterators.
template <class Container>
std::string Text(const Container& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// A small picture of the depth: indexes at 8 bits or fewer (grey ramp), colours above.
DibHandle Picture(int w, int h, int bits) {
    CHImg img;
    // Without a bitmap the result is an empty handle, not a partly filled one.
    if (!img.Create(w, h, bits, nullptr)) {
        return {};
    }
    DibHandle dib = img.Detach();
    std::uint8_t* p = dib.Lock();
    // The palette loop runs over this count, so a depth without a colour table skips it.
    const std::uint32_t colours = DIBNumColors(p);
    for (std::uint32_t i = 0; i < colours; ++i) {
        // Spreads the entries evenly over 0 to 255: with 16 colours entry 1 is 1 * 255 / 15 = 17
        // and entry 15 is 255. The test for more than one colour keeps the divisor from being 0.
        const auto v = static_cast<std::uint8_t>(colours > 1 ? i * 255 / (colours - 1) : 0);
        // Palette entries are four bytes in the order blue, green, red, reserved. Green runs
        // against the other two, so entry 0 is (0, 255, 0) and the last one (255, 0, 255); the
        // reserved byte is left alone.
        p[image::kInfoHeaderSize + i * 4] = v;
        p[image::kInfoHeaderSize + i * 4 + 1] = static_cast<std::uint8_t>(255 - v);
        p[image::kInfoHeaderSize + i * 4 + 2] = v;
    }
    std::uint8_t* rows = FindDIBBits(p);
    // The depth comes from the header of the bitmap that was really created, so the stride agrees
    // with its rows and the fill below stays inside them.
    const std::int64_t stride = image::DibStride(w, image::ReadInfoHeader(p).biBitCount);
    const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(h);
    for (std::size_t i = 0; i < bytes; ++i) {
        // A fixed pattern, so that the pixels are the same on each run: byte 7 is 7 * 37 + 1 =
        // 260, cut to 4. The fill also covers the padding at the end of the rows.
        rows[i] = static_cast<std::uint8_t>((i * 37 + i / 7) & 0xFF);
    }
    return dib;
}

std::string Dib(const DibHandle& dib) {
    return std::string(dib.Bytes());
}

// A packed bitmap of 8 bits with run lengths: two rows of runs and literals, then the end.
std::string RleDib() {
    BITMAPINFOHEADER h;
    h.biWidth = 6;
    h.biHeight = 2;
    h.biBitCount = 8;
    h.biCompression = image::BI_RLE8;
    h.biClrUsed = 4;
    // The explicit length is needed because the data holds zero bytes, at which a plain literal
    // would end. The first row is a run of three and three literals, the second a run of six, so
    // both fill the width of 6, and the indexes stay below the four colours.
    const std::string rle("\x03\x01\x00\x03\x02\x03\x01\x00\x00\x00\x06\x02\x00\x01", 14);
    h.biSizeImage = static_cast<std::uint32_t>(rle.size());
    std::string out(40, '\0');
    image::WriteInfoHeader(reinterpret_cast<std::uint8_t*>(out.data()), h);
    // Four colours of four bytes, matching biClrUsed. The coded pixels therefore start at 40 + 16
    // = 56, the offset Pictures hands to BmpFile.
    out += std::string("\x00\x00\x00\x00\xFF\x00\x00\x00\x00\xFF\x00\x00\x00\x00\xFF\x00", 16);
    return out + rle;
}

// A 16-bit bitmap with 5-6-5 bit fields.
std::string BitFieldDib() {
    BITMAPINFOHEADER h;
    h.biWidth = 3;
    h.biHeight = 2;
    h.biBitCount = 16;
    h.biCompression = image::BI_BITFIELDS;
    // Three pixels of two bytes are 6, padded to 8 a row, and two rows make 16. The loop below
    // writes the same amount as eight 16-bit words, the fourth and eighth being row padding.
    h.biSizeImage = 16;
    std::string out(40, '\0');
    image::WriteInfoHeader(reinterpret_cast<std::uint8_t*>(out.data()), h);
    // The red, green and blue masks stand directly after the 40-byte header, so the pixels start
    // at 40 + 12 = 52. The order of the three is part of the format.
    image::AppendLe32(out, 0xF800);
    image::AppendLe32(out, 0x07E0);
    image::AppendLe32(out, 0x001F);
    for (int i = 0; i < 8; ++i) {
        // The largest value is 0x1234 * 8 = 0x91A0, so the cast to 16 bits loses nothing.
        image::AppendLe16(out, static_cast<std::uint16_t>(0x1234 * (i + 1)));
    }
    return out;
}

// The 14-byte file header before a packed bitmap.
std::string BmpFile(const std::string& dib, std::uint32_t bitsOffset) {
    // The header is 2 + 4 + 4 + 4 = 14 bytes: the mark, the size of the whole file, a reserved
    // field and the place of the pixels. bitsOffset counts from the start of the packed bitmap,
    // hence the 14 added to it: 56 becomes 70.
    std::string out = "BM";
    image::AppendLe32(out, static_cast<std::uint32_t>(14 + dib.size()));
    image::AppendLe32(out, 0);
    image::AppendLe32(out, 14 + bitsOffset);
    return out + dib;
}

// An OS/2 bitmap: the 12-byte core header and three-byte colours.
std::string CoreBmp() {
    std::string dib;
    // Header size, width 4, height 2, one plane, one bit a pixel. Two colours of three bytes
    // follow, so the pixels start at 12 + 6 = 18, and each row of 4 bits is padded to four bytes,
    // which gives the 8 bytes of pixels.
    image::AppendLe32(dib, 12);
    image::AppendLe16(dib, 4);
    image::AppendLe16(dib, 2);
    image::AppendLe16(dib, 1);
    image::AppendLe16(dib, 1);
    dib += std::string("\x00\x00\x00\xFF\xFF\xFF", 6);
    dib += std::string("\xA0\x00\x00\x00\x50\x00\x00\x00", 8);
    return BmpFile(dib, 18);
}

void Pictures() {
    // Widths 7 and 9 leave padding in the rows: 7 * 3 = 21 bytes become 24, and 9 become 12. An
    // encoder or reader that takes rows as packed would go wrong on them.
    const DibHandle rgb = Picture(7, 5, 24);
    const DibHandle pal8 = Picture(9, 6, 8);
    const DibHandle pal4 = Picture(16, 16, 4);
    const DibHandle mono = Picture(16, 16, 1);
    const DibHandle icon = Picture(16, 16, 8);
    std::string out;
    std::string reason;

    CHImgBmp::Encode(rgb, out);
    Seed("fuzz_bmp", "rgb24.bmp", out);
    CHImgBmp::Encode(pal8, out);
    Seed("fuzz_bmp", "pal8.bmp", out);
    CHImgBmp::Encode(mono, out);
    Seed("fuzz_bmp", "mono.bmp", out);
    Seed("fuzz_bmp", "rle8.bmp", BmpFile(RleDib(), 40 + 16));
    Seed("fuzz_bmp", "bitfields16.bmp", BmpFile(BitFieldDib(), 52));
    Seed("fuzz_bmp", "core.bmp", CoreBmp());

    // These are the same pictures as packed bitmaps, without the 14-byte file header that the BMP
    // seeds carry.
    Seed("fuzz_dib", "rgb24", Dib(rgb));
    Seed("fuzz_dib", "pal8", Dib(pal8));
    Seed("fuzz_dib", "pal4", Dib(pal4));
    Seed("fuzz_dib", "mono", Dib(mono));
    Seed("fuzz_dib", "rle8", RleDib());
    Seed("fuzz_dib", "bitfields16", BitFieldDib());

    CHImgGif::Encode(pal8, out);
    Seed("fuzz_gif", "pal8.gif", out);
    CHImgGif::Encode(pal4, out, true);
    Seed("fuzz_gif", "pal4-interlaced.gif", out);
    CHImgGif::Encode(mono, out);
    Seed("fuzz_gif", "mono.gif", out);

    CHImgIco::Encode(icon, out);
    Seed("fuzz_ico", "pal8.ico", out);
    CHImgIco::Encode(pal4, out);
    Seed("fuzz_ico", "pal4.ico", out);
    CHImgIco::Encode(mono, out);
    Seed("fuzz_ico", "mono.ico", out);

    CHImgPcx::Encode(rgb, nullptr, out);
    Seed("fuzz_pcx", "rgb.pcx", out);
    // Four pixels of three bytes fill 12 bytes exactly, so this picture has no row padding, unlike
    // the 7-pixel one above.
    CHImgPcx::Encode(Picture(4, 3, 24), nullptr, out);
    Seed("fuzz_pcx", "even.pcx", out);

    CHImgTga::Encode(rgb, out);
    Seed("fuzz_tga", "rgb.tga", out);
    // Run-length coded, 16 bits a pixel, rows from the bottom, mirrored.
    Seed("fuzz_tga", "rle16.tga",
         std::string("\x00\x00\x0A\x00\x00\x00\x00\x00\x00\x00\x00\x00\x04\x00\x02\x00\x10\x10", 18) +
             std::string("\x81\x1F\x7C\x01\xE0\x03\x00\x7C\x83\xFF\x7F", 11));

    JpegOptions options;
    CHImgJpeg::Encode(rgb, options, out, reason);
    Seed("fuzz_jpeg_png_tiff", "colour.jpg", "\x00" + out);
    Seed("fuzz_exif", "jfif.jpg", out);
    CHImgJpeg::Encode(Picture(8, 8, 8), options, out, reason);
    Seed("fuzz_jpeg_png_tiff", "grey.jpg", std::string(1, '\x00') + out);
    // The options object is shared, so this must come after the two seeds that are not
    // progressive. The size 17 by 9 reaches one pixel past the 8 by 8 blocks of JPEG in both
    // directions.
    options.progressive = 1;
    CHImgJpeg::Encode(Picture(17, 9, 24), options, out, reason);
    Seed("fuzz_jpeg_png_tiff", "progressive.jpg", std::string(1, '\x00') + out);
    CHImgPng::Encode(rgb, nullptr, out);
    // The leading byte picks the reader, which the fuzz target takes modulo 3: 1 goes to PNG, and
    // the 2 of the seeds below goes to TIFF.
    Seed("fuzz_jpeg_png_tiff", "colour.png", "\x01" + out);
    CHImgPng::Encode(pal4, nullptr, out);
    Seed("fuzz_jpeg_png_tiff", "pal4.png", "\x01" + out);
    CHImgTiff::Encode(rgb, out);
    Seed("fuzz_jpeg_png_tiff", "colour.tif", "\x02" + out);
    CHImgTiff::Encode(pal8, out);
    Seed("fuzz_jpeg_png_tiff", "pal8.tif", "\x02" + out);
    CHImgTiff::Encode(mono, out);
    Seed("fuzz_jpeg_png_tiff", "mono-g3.tif", "\x02" + out);
}

// A JPEG whose Exif block holds a camera, a sub-directory and a thumbnail, in Intel byte order.
void ExifSeed() {
    // All offsets in the block count from these two letters, not from the start of the JPEG file.
    std::string tiff = "II";
    image::AppendLe16(tiff, 42);
    image::AppendLe32(tiff, 8);
    // Appends one directory entry of 2 + 2 + 4 + 4 = 12 bytes. A value of up to four bytes stands
    // in the entry itself, a longer one is replaced by its offset.
    auto entry = [&tiff](std::uint16_t tag, std::uint16_t format, std::uint32_t count, std::uint32_t value) {
        image::AppendLe16(tiff, tag);
        image::AppendLe16(tiff, format);
        image::AppendLe32(tiff, count);
        image::AppendLe32(tiff, value);
    };
    // The first directory at 8 (six entries and the next link), its rational at 86, the camera's
    // sub-directory at 94, the thumbnail at 130.
    image::AppendLe16(tiff, 6);
    // Little-endian, the value is written as 43 41 4E 00: the three letters and the closing zero
    // that make up the count of 4.
    entry(0x010F, 2, 4, 0x004E4143); // "CAN"
    entry(0x0112, 3, 1, 6);
    entry(0x011A, 5, 1, 86);
    entry(0x0201, 4, 1, 130);
    entry(0x0202, 4, 1, 6);
    entry(0x8769, 4, 1, 94);
    image::AppendLe32(tiff, 0);
    // The rational 300/1, eight bytes, which brings the sub-directory to 86 + 8 = 94.
    image::AppendLe32(tiff, 300);
    image::AppendLe32(tiff, 1);
    image::AppendLe16(tiff, 2);
    entry(0x8827, 3, 1, 2);
    entry(0x9209, 3, 1, 0x19);
    image::AppendLe32(tiff, 0);
    // The sub-directory ends at 94 + 2 + 2 * 12 + 4 = 124; six zero bytes bring the thumbnail to
    // the offset 130 that the first directory names. Its six letters match the length given there.
    tiff.resize(130, '\0');
    tiff += "THUMB!";
    const std::string body = std::string("Exif\0\0", 6) + tiff;
    // A JPEG segment length counts its own two bytes but not the marker: 6 + 136 + 2 = 144. It is
    // written high byte first, although the block inside is in Intel order.
    const std::size_t length = body.size() + 2;
    std::string jpeg = "\xFF\xD8\xFF\xE1";
    jpeg += static_cast<char>(length >> 8);
    jpeg += static_cast<char>(length & 0xFF);
    jpeg += body;
    jpeg += std::string("\xFF\xFE\x00\x06note", 8);
    // A frame header for 640 by 480 pixels (0x0280 and 0x01E0). No quantisation or Huffman tables
    // are written and the scan data is just a word, so the seed exercises the walk over segments,
    // not the decoding of pixels.
    jpeg += std::string("\xFF\xC0\x00\x11\x08\x01\xE0\x02\x80\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 19);
    jpeg += std::string("\xFF\xDA\x00\x0C\x03\x01\x00\x02\x11\x03\x11\x00\x3F\x00", 14) + "scan";
    Seed("fuzz_exif", "camera.jpg", jpeg);
}

void Ciphers() {
    // The library's cipher takes GBK bytes, the others UTF-8 texts.
    const std::string utf8 = "张三的廉政档案，2013年";
    const std::string plain = Text(text::Utf8ToGbk(utf8).value_or("plain"));
    CTextCipher cipher;
    Seed("fuzz_text_ciphers", "library.txt", cipher.Encrypt(plain, "k"));
    Seed("fuzz_text_ciphers", "library-raw.txt", cipher.EncryptRaw(plain, "key"));
    Seed("fuzz_text_ciphers", "blowfish.txt", BlowfishEncryptText(utf8, "k"));
    Seed("fuzz_text_ciphers", "rc4.txt", Rc4EncryptText(utf8, "k"));
    Seed("fuzz_text_ciphers", "des.txt", CFuncCrypt::DesEncryptText(utf8));
    Seed("fuzz_text_ciphers", "plain.txt", plain);

    // Both encrypted-file formats, whole, and the plain file on the roads that encrypt it first.
    std::string file = "VELM data file ";
    // Grows the text to 1200 bytes by repeating the alphabet. The letter depends on the length so
    // far: the opening text has 15 characters, so the first letter added is 'p'.
    while (file.size() < 1200) {
        file += static_cast<char>('a' + file.size() % 26);
    }
    const fs::path path = g_work / "cipher.bin";
    WriteFile(path, file);
    // An empty return is taken as success here. The file is encrypted in place, so the result is
    // read back from the same path.
    if (Encrypt_FileEncrypt(path.string(), "fuzz").empty()) {
        // A leading zero byte is built by count, because a literal that starts with a zero would
        // be taken as an empty C string.
        Seed("fuzz_encrypted_file", "whole-file-cipher", std::string(1, '\x00') + FileBytes(path));
    }
    // The path now holds encrypted bytes, so the plain text is restored before the second cipher
    // gets it.
    WriteFile(path, file);
    CFileCipher library;
    if (library.Init()) {
        library.EncryptFile(path.string(), "fuzz");
        library.Close();
        Seed("fuzz_encrypted_file", "library-cipher", std::string(1, '\x00') + FileBytes(path));
    }
    // The seeds that start from a plain file have 32 bytes between the leading byte and the file.
    // The damaged one fills the same room with 6 + 26 bytes, so in all three the file starts at
    // offset 33.
    const std::string damage(32, '\0');
    Seed("fuzz_encrypted_file", "encrypt-whole-file", "\x03" + damage + file);
    Seed("fuzz_encrypted_file", "encrypt-library", "\x01" + damage + file.substr(0, 100));
    Seed("fuzz_encrypted_file", "damaged-whole-file",
         "\x07" + std::string("\x01\x10\x04\x00\x20\x08", 6) + std::string(26, '\0') + file);
}

void RecordsetImage() {
    const fs::path db = g_work / "rs.db";
    ado::ConnectionPtr conn = ado::Connection::Create();
    // The steps depend on one another and the chain stops at the first that fails: the file must
    // exist before it is opened, and the table before its rows.
    if (!ado::Connection::CreateDatabaseFile(db.string()) ||
        !conn->Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + db.string() + ";") ||
        !conn->Execute("create table T (ID varchar(40), MC varchar(50), XH int, JE double, RQ datetime, SJ image)") ||
        !conn->Execute("insert into T values ('a1', '张三', 1, 2.5, #2013-09-13#, null)") ||
        !conn->Execute("insert into T values ('a2', null, -7, 1e300, '2013-09-13 10:20:30', null)")) {
        ++g_failures;
        return;
    }
    ado::RecordsetPtr rs = ado::Recordset::Create();
    // The binary column was inserted as null in both rows and is filled through the recordset. The
    // query selects a2 alone, so a1 keeps its null and the saved image holds both cases. The chunk
    // contains a zero byte, so its length cannot be found by looking for an end mark.
    if (rs->Open("select * from T where ID='a2'", conn)) {
        rs->GetField("SJ").AppendChunk(ado::Variant(ado::Bytes{'J', 'P', 'G', 0, 1, 2}));
        if (!rs->Update()) {
            ++g_failures;
        }
        rs->Close();
    }
    rs = ado::Recordset::Create();
    ado::Bytes image;
    if (rs->Open("select * from T order by ID", conn) && rs->Save(image)) {
        Seed("fuzz_recordset_image", "two-rows", Text(image));
    }
    rs = ado::Recordset::Create();
    // The condition matches nothing, so the image describes two columns and holds no row.
    if (rs->Open("select ID, MC from T where 1=0", conn) && rs->Save(image)) {
        Seed("fuzz_recordset_image", "no-rows", Text(image));
    }
}

// The blob store of one attachment row of AD03.
BlobRequest Blob(const std::string& pre, std::vector<std::pair<std::string, std::string>> values) {
    BlobRequest request;
    request.strPreStatement = pre;
    // The condition is false for each row, so the query names the table without selecting anything
    // from it.
    request.strRowQuery = "select * from ad03 where 1=0";
    request.arrValues = std::move(values);
    request.strBlobColumn = "SJ";
    return request;
}

void Frames() {
    std::string error;
    std::string stream;
    const wire::Message messages[] = {
        {1, "select ID,MC from AD01 where LX=1", {}},
        {3, BuildBlobRequest(Blob("", {{"ID", "x1"}, {"WJM", "页.jpg"}})), wire::Bytes{0xFF, 0xD8, 0xFF, 0xD9}},
        {2, BuildBatchRequest({"delete from AD04 where ID='a'", "update AD01 set XH=2 where ID='b'"}), {}},
    };
    for (const wire::Message& m : messages) {
        // A message that cannot be encoded is left out of the stream, and the frames that were
        // made still go into it one after another.
        if (auto frame = wire::EncodeMessage(m, error)) {
            stream += Text(*frame);
        }
    }
    Seed("fuzz_wire_stream", "three-frames", "\x05" + stream);
    Seed("fuzz_wire_stream", "byte-by-byte", std::string(1, '\x00') + stream);
    std::string helperStream;
    // The encoders return temporaries; the braced list that holds them lives until the loop ends,
    // so the reference to each frame stays valid.
    for (const std::vector<std::uint8_t>& frame :
         {scan::EncodeStatus({scan::SaneCall::Init, 0, ""}),
          scan::EncodeDevices({{"test:0", "Noname", "frontend-tester", "virtual device"}}),
          scan::EncodeParameters({1, 1, 300, 100, 2, 8}),
          scan::EncodeFrame(scan::Message::Bytes, std::vector<std::uint8_t>(600, 0x80)),
          scan::EncodeStatus({scan::SaneCall::Read, 5, ""}),
          scan::EncodeStatus({scan::SaneCall::ControlOption, 4, "mode"})}) {
        helperStream.append(frame.begin(), frame.end());
    }
    Seed("fuzz_scan_frames", "a-page", "\x07" + helperStream);
    Seed("fuzz_scan_frames", "byte-by-byte", std::string(1, '\x00') + helperStream);
    // One file name here holds '|', '#' and '%', and the batch below a literal %7C, so that
    // characters which could be mistaken for separators or escapes occur inside values.
    Seed("fuzz_blob_request", "attachment",
         BuildBlobRequest(
             Blob("delete from ad03 where 1=0",
                  {{"RID", "r1"}, {"WID", "w1"}, {"ID", "i1"}, {"WJM", "a|b#c%.doc"}, {"RQ", "2013-09-13"}})));
    Seed("fuzz_blob_request", "batch", BuildBatchRequest({"delete from AD01 where ID='%7C'", "select 1"}));
}

std::shared_ptr<const std::vector<std::uint8_t>> SharedBytes(const std::string& text) {
    // Makes an immutable copy with shared ownership, so the rows built from it do not depend on
    // the text passed in.
    return std::make_shared<const std::vector<std::uint8_t>>(text.begin(), text.end());
}

void RecordRequests() {
    RecordRows rows;
    rows.arrStatements = {"update ad02 set zt=2 where rid='r1'"};
    // The file name mixes Chinese text with '|', '#' and '%', and one field is empty.
    rows.record = {{{"rid", "r1"}, {"wid", "w1"}, {"wjm", "扫描件|#%"}, {"qsrq", ""}}, SharedBytes("document")};
    for (const char* id : {"p1", "p2"}) {
        rows.arrFiles.push_back({{{"RID", "r1"}, {"WID", "w1"}, {"ID", id}, {"WJM", std::string(id) + ".jpg"}},
                                 SharedBytes(std::string("\xFF\xD8\xFF\xD9", 4))});
    }
    if (const auto binary = wire::EncodeRecordRows(rows)) {
        Seed("fuzz_record_request", "record-with-pages-and-mark", Text(*binary));
    }
    // The smallest case beside the full one: no statements and no page files, just the record with
    // its document.
    RecordRows bare;
    bare.record = {{{"wid", "w2"}}, SharedBytes("d")};
    if (const auto binary = wire::EncodeRecordRows(bare)) {
        Seed("fuzz_record_request", "record-alone", Text(*binary));
    }
}

void SignedProgram() {
    // The key pair is made for this run and is not written out here; the signed seed keeps what
    // SignImage puts into the image.
    const auto keys = update::GenerateKeyPair();
    if (!keys) {
        ++g_failures;
        return;
    }
    constexpr auto stamp = version_stamp::MakeRecord(1, 0, 3, 7);
    // The literal is split because E is a hexadecimal digit: written in one piece, the escape
    // would go on past 7F and swallow it.
    std::string program = "\x7F"
                          "ELF program bytes ";
    // The version record goes in as raw bytes between two texts, so it has to be found in the
    // middle of the program and not at an end.
    program.append(reinterpret_cast<const char*>(&stamp), sizeof stamp);
    program += " end";
    const update::Bytes bytes(program.begin(), program.end());
    if (auto image = update::SignImage(bytes, keys->privateKey)) {
        Seed("fuzz_update_trailer", "signed", Text(*image));
    }
    Seed("fuzz_update_trailer", "unsigned", program);
}

void Archives() {
    std::string error;
    std::string archive;
    // A text file, a file in a folder with a Chinese name, and a path that ends in a slash and has
    // no content.
    for (const auto& [path, content] : std::vector<std::pair<std::string, std::string>>{
             {"VELM.ini", "[Settings]\r\nDbType=Access\r\n"}, {"Templates/表一.tpl", "form"}, {"data/", ""}}) {
        if (auto entry = pakra::EncodeEntry(path, content, error)) {
            archive += *entry;
        }
    }
    Seed("fuzz_pakra", "archive", archive);
    const std::string program = "\x7F"
                                "ELF setup program";
    // The trailer is made from the length of the program, 1 + 17 = 18 bytes, which is where the
    // archive starts. The order program, archive, trailer must therefore stay as it is.
    Seed("fuzz_pakra", "program-with-payload", program + archive + setup::EncodeTrailer(program.size()));

    if (auto document = transfer::MakeTransferDocument("{6F9619FF-8B86-D011-B42D-00C04FC964FF}")) {
        Seed("fuzz_transfer_clipboard", "transfer", Text(*document));
    }
    Seed("fuzz_transfer_clipboard", "archive-string", Text(transfer::ArchiveString("4F2A")));
}

// A package of the parts, deflated as the spreadsheet programs write them: a part of megabytes of one
// repeated text takes a few kilobytes.
std::string DeflatedZip(const std::vector<std::pair<std::string, std::string>>& parts) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    // Closing the archive releases its reference to the buffer. This extra one keeps the buffer
    // alive so that the finished package can be read from it, and the zip_source_free near the end
    // gives it back.
    zip_source_keep(buffer);
    zip_t* zip = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    for (const auto& [name, bytes] : parts) {
        // The last argument 0 leaves ownership with the caller: libzip neither copies nor frees
        // the bytes. They are read when the archive is closed, so parts must stay unchanged until
        // then.
        zip_source_t* part = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
        zip_file_add(zip, name.c_str(), part, ZIP_FL_OVERWRITE);
    }
    std::string out;
    // The compression and writing happen in zip_close. If it or the reopening fails, the result
    // stays empty.
    if (zip_close(zip) == 0 && zip_source_open(buffer) == 0) {
        // The position at the end gives the size; the second seek goes back to the start before
        // the read.
        zip_source_seek(buffer, 0, SEEK_END);
        out.resize(static_cast<std::size_t>(zip_source_tell(buffer)));
        zip_source_seek(buffer, 0, SEEK_SET);
        zip_source_read(buffer, out.data(), out.size());
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    zip_error_fini(&error);
    return out;
}

// Small workbooks that expand to gigabytes: one 4 MiB shared string named by 16,000 cells, and one 4 MiB
// sheet part listed as 40 sheets.
void ExpandingWorkbooks() {
    const std::string ns = R"( xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")"
                           R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";
    const std::string rels =
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet")"
        R"( Target="worksheets/sheet1.xml"/></Relationships>)";
    std::string cells;
    for (int r = 1; r <= 16000; ++r) {
        const std::string n = std::to_string(r);
        // Each cell is of the shared-string type and names string 0, the 4 MiB one, so copying the
        // text into the cells would take 16,000 * 4 MiB = 62.5 GiB.
        cells += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"s\"><v>0</v></c></row>";
    }
    Seed(
        "fuzz_xlsx_reader", "shared-string-in-every-cell",
        std::string(1, '\x00') +
            DeflatedZip(
                {{"xl/workbook.xml",
                  "<workbook" + ns + R"(><sheets><sheet name="S" r:id="rId1"/></sheets></workbook>)"},
                 {"xl/_rels/workbook.xml.rels", rels},
                 {"xl/worksheets/sheet1.xml", "<worksheet" + ns + "><sheetData>" + cells + "</sheetData></worksheet>"},
                 {"xl/sharedStrings.xml", "<sst" + ns + "><si><t>" + std::string(4u << 20, 'x') + "</t></si></sst>"}}));
    std::string sheets;
    for (int i = 1; i <= 40; ++i) {
        // The sheets have different names but the same relationship, so a reader that parses the
        // part anew for each sheet goes through 40 * 4 MiB = 160 MiB.
        sheets += "<sheet name=\"S" + std::to_string(i) + "\" r:id=\"rId1\"/>";
    }
    Seed("fuzz_xlsx_reader", "one-part-as-40-sheets",
         std::string(1, '\x00') +
             DeflatedZip({{"xl/workbook.xml", "<workbook" + ns + "><sheets>" + sheets + "</sheets></workbook>"},
                          {"xl/_rels/workbook.xml.rels", rels},
                          {"xl/worksheets/sheet1.xml",
                           "<worksheet" + ns + R"(><sheetData><row r="1"><c r="A1"><v>1</v></c></row></sheetData>)" +
                               std::string(4u << 20, ' ') + "</worksheet>"}}));
}

void Workbooks(const fs::path& fixtures) {
    ExpandingWorkbooks();
    Seed("fuzz_xlsx_reader", "persons-libxlsxwriter",
         std::string(1, '\x00') + FileBytes(fixtures / "import/persons_libxlsxwriter.xlsx"));
    const fs::path path = g_work / "rows.xlsx";
    std::string error;
    if (office::WriteXlsx(path.string(), "基本情况表", {{"部门", "姓名"}, {"一室", ""}, {"", "张三"}}, error)) {
        Seed("fuzz_xlsx_reader", "written", std::string(1, '\x00') + FileBytes(path));
    }
    // The order is workbook, relationships, sheet, shared strings, styles. Cell C1 has style 1,
    // the second xf, which uses format 176, so its number is a date shown as year and month. One
    // cell has no reference of its own, and row 2 is missing.
    const std::string parts[] = {
        R"(<workbook xmlns:r="r"><workbookPr date1904="0"/><sheets><sheet name="S" r:id="rId1"/></sheets></workbook>)",
        R"(<Relationships><Relationship Id="rId1" Type="/worksheet" Target="worksheets/sheet1.xml"/>)"
        R"(<Relationship Id="rId2" Type="/sharedStrings" Target="sharedStrings.xml"/>)"
        R"(<Relationship Id="rId3" Type="/styles" Target="/xl/styles.xml"/></Relationships>)",
        R"(<worksheet><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="inlineStr"><is><t>in</t></is></c>)"
        R"(<c r="C1" s="1"><v>23113</v></c><c r="D1" t="b"><v>1</v></c></row>)"
        R"(<row r="3"><c r="B3"><v>1.5E-7</v></c><c t="e"><v>#N/A</v></c></row></sheetData></worksheet>)",
        R"(<sst><si><t>部门</t></si><si><r><t>a</t></r><r><t>b</t></r></si></sst>)",
        R"(<styleSheet><numFmts><numFmt numFmtId="176" formatCode="yyyy&quot;年&quot;m"/></numFmts>)"
        R"(<cellXfs><xf numFmtId="0"/><xf numFmtId="176"/></cellXfs></styleSheet>)",
    };
    // Here the leading byte is 1 and the bare XML texts follow, while the seeds that start with 0
    // carry a whole zip package.
    std::string joined(1, '\x01');
    for (const std::string& p : parts) {
        // A zero byte separates the parts, since it cannot occur in XML text. The one after the
        // last part is dropped below, so that no empty part follows.
        joined += p + std::string(1, '\0');
    }
    joined.pop_back();
    Seed("fuzz_xlsx_reader", "parts", joined);
    // Hidden columns and rows, the sheet the workbook opens on, formulas left to be calculated on load.
    const std::string calculated[] = {
        R"(<workbook xmlns:r="r"><bookViews><workbookView activeTab="0"/></bookViews>)"
        R"(<sheets><sheet name="S" r:id="rId1"/></sheets><calcPr fullCalcOnLoad="1"/></workbook>)",
        R"(<Relationships><Relationship Id="rId1" Type="/worksheet" Target="worksheets/sheet1.xml"/></Relationships>)",
        R"(<worksheet><cols><col min="2" max="3" hidden="1"/><col min="5" max="16384" hidden="1"/></cols><sheetData>)"
        R"(<row r="1" hidden="1"><c r="A1"><f>B1*2</f><v>0</v></c><c r="B1" t="str"><f>#N/A</f><v>#N/A</v></c></row>)"
        R"(<row r="70000"><c r="C70000" t="inlineStr"><is><t>x</t></is></c></row></sheetData></worksheet>)",
    };
    joined.assign(1, '\x01');
    for (const std::string& p : calculated) {
        joined += p + std::string(1, '\0');
    }
    joined.pop_back();
    Seed("fuzz_xlsx_reader", "parts-hidden-calculated", joined);
    // Merged blocks (one down a column, one across a row, one past the format's last row) and a table part
    // with its totals row, named by the sheet's relationships.
    const std::string mergedAndTable[] = {
        R"(<workbook xmlns:r="r"><sheets><sheet name="S" r:id="rId1"/></sheets></workbook>)",
        R"(<Relationships><Relationship Id="rId1" Type="/worksheet" Target="worksheets/sheet1.xml"/></Relationships>)",
        R"(<worksheet xmlns:r="r"><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>部门</t></is></c>)"
        R"(<c r="B1" t="inlineStr"><is><t>姓名</t></is></c></row><row r="2"><c r="A2" t="inlineStr"><is><t>一室)"
        R"(</t></is></c><c r="B2" t="inlineStr"><is><t>张三</t></is></c></row><row r="4"><c r="A4" t="inlineStr">)"
        R"(<is><t>汇总</t></is></c><c r="B4"><f>SUBTOTAL(103,B2:B3)</f><v>1</v></c></row></sheetData>)"
        R"(<mergeCells count="3"><mergeCell ref="A2:A3"/><mergeCell ref="A5:V5"/>)"
        R"(<mergeCell ref="C1:XFD1048577"/></mergeCells><tableParts count="2"><tablePart r:id="rId1"/>)"
        R"(<tablePart r:id="rId9"/></tableParts></worksheet>)",
        "<sst/>",
        "<styleSheet/>",
        R"(<Relationships><Relationship Id="rId1" Type="/table" Target="../tables/table1.xml"/></Relationships>)",
        R"(<table id="1" name="T" ref="A1:B4" totalsRowCount="1"><autoFilter ref="A1:B3"/></table>)",
    };
    joined.assign(1, '\x01');
    for (const std::string& p : mergedAndTable) {
        joined += p + std::string(1, '\0');
    }
    joined.pop_back();
    Seed("fuzz_xlsx_reader", "parts-merged-table", joined);

    // Comma-separated rosters as editors and other systems write them: UTF-8 with its mark, GBK, quoted cells.
    const std::string roster = "序号,部门,姓名,身份证,备注\r\n1,纪检一室,张三,'110101196304121234,\"调入,2010年\"\r\n"
                               "2,,李四,,\"他说\"\"好\"\"\r\n1号\"\r\n合计,2人\r\n";
    Seed("fuzz_csv_text", "roster-utf8-mark", "\xEF\xBB\xBF" + roster);
    if (const std::optional<std::string> gbk = text::Utf8ToGbk(roster)) {
        Seed("fuzz_csv_text", "roster-gbk", *gbk);
    }
    // The quote opened before the second name is never closed, so the text ends inside it, and the
    // last character is a lone carriage return.
    Seed("fuzz_csv_text", "tabs-unclosed-quote", "部门\t姓名\n一室\t\"张三\n李四,\r");

    // Cells typed here and there, a row inserted and one deleted, and two cells far apart.
    Seed("fuzz_workbook_block", "typed",
         std::string("\x00\x00\x00\x00\x00\x04\x00\x02\x00\x15\x02\x00\x01\x00\x02"
                     "\x03\x00\x05\x00\x01\x01\x00\x00\x00\x00",
                     25));
    Seed("fuzz_workbook_block", "far-apart", std::string("\x00\x00\x00\x00\x00\x00\xFF\xFF\x3F\xFF", 10));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    // Lives until main returns, so it is in place while all the makers run.
    ui::MessageCollector quiet;
    g_root = argv[1];
    // mkdtemp replaces the six X in place, so the pattern has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/velm-seeds-XXXXXX";
    g_work = ::mkdtemp(pattern);
    // The makers do not use one another's results, but both folders must be set before the first
    // of them.
    Pictures();
    ExifSeed();
    Ciphers();
    RecordsetImage();
    Frames();
    RecordRequests();
    SignedProgram();
    Archives();
    Workbooks(fs::path(VELM_FIXTURES_DIR));
    // With an error code the removal does not throw, and a scratch folder left behind does not
    // change the exit code.
    std::error_code ec;
    fs::remove_all(g_work, ec);
    return g_failures == 0 ? 0 : 1;
}
