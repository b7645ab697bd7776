#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

// What the header sections of a JPEG file tell about its picture and the camera that took it.
struct ExifImageInfo {
    char version[5];
    char cameraMake[32];
    char cameraModel[40];
    char dateTime[20];
    std::int32_t height;
    std::int32_t width;
    std::int32_t orientation;
    std::int32_t isColor;
    std::int32_t process;
    std::int32_t flashUsed;
    float focalLength;
    float exposureTime;
    float apertureFNumber;
    float distance;
    float ccdWidth;
    float exposureBias;
    std::int32_t whiteBalance;
    std::int32_t meteringMode;
    std::int32_t exposureProgram;
    std::int32_t isoEquivalent;
    std::int32_t compressionLevel;
    float focalplaneXRes;
    float focalplaneYRes;
    float focalplaneUnits;
    float xResolution;
    float yResolution;
    float resolutionUnit;
    float brightness;
    char comments[1000];
    const std::uint8_t* thumbnailPointer;
    std::uint32_t thumbnailSize;
    bool isExif;
};

// Reads the marker sections of a JPEG file up to the start of its compressed scan: the frame header (size
// and colour), the first comment, and the camera data of an Exif block. It only reads. Every length is
// checked before the bytes it names are read; directory links are followed at most 8 deep and never to a
// directory already read.
class CExifReader {
public:
    static constexpr int kMaxSections = 20;
    static constexpr int kMaxDirectoryDepth = 8;

    // Fills the caller's record (zeroed by the caller), or a zeroed record of its own.
    explicit CExifReader(ExifImageInfo* info = nullptr);
    ~CExifReader();
    CExifReader(const CExifReader&) = delete;
    CExifReader& operator=(const CExifReader&) = delete;

    // From a file opened for reading bytes, positioned at its start; true when the scan was reached.
    bool ReadJpegSections(std::FILE* file);
    bool ReadJpegSections(const std::uint8_t* data, std::size_t size);

    bool ProcessExif(const std::uint8_t* block, std::size_t length);
    bool ProcessExifDir(const std::uint8_t* dir, const std::uint8_t* base, std::size_t length, ExifImageInfo* info);
    void ProcessComment(const std::uint8_t* section, std::size_t length);
    void ProcessFrameHeader(const std::uint8_t* section, int marker);
    double ValueAsNumber(const std::uint8_t* value, int format) const;

    const ExifImageInfo& Info() const { return *m_info; }
    const char* GetLastError() const { return m_lastError; }
    int SectionCount() const { return static_cast<int>(m_sections.size()); }

    // Where the sections are read from.
    class Source;

private:
    bool ReadSections(Source& source);
    bool ReadDirectory(const std::uint8_t* dir, const std::uint8_t* base, std::size_t length, ExifImageInfo* info,
                       int depth);
    std::uint16_t Get16(const std::uint8_t* p) const;
    std::uint32_t Get32(const std::uint8_t* p) const;
    void SetError(const char* text);

    struct Section {
        std::vector<std::uint8_t> data;
        int marker = 0;
        std::size_t length = 0;
    };

    ExifImageInfo* m_info;
    char m_lastError[256] = {};
    std::int32_t m_exifImageWidth = 0;
    int m_motorolaOrder = 0;
    std::vector<Section> m_sections;
    bool m_ownsInfo = false;
    std::set<std::size_t> m_visited;
};
